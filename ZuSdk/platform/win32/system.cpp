// Version query, module resources and user notification on Win32.
#include <windows.h>

#include "platform/platform.h"

namespace zu {

// Win32 answers to the version, resource and notification calls of the platform interface, with no
// state kept between calls. Both queries report failure through their result, false or null, and
// leave the caller's output untouched then, so test the result before reading it.
bool PlatQueryOsVersion(PlatOsVersion *version)
{
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    static_assert(sizeof info == 148, "OSVERSIONINFOA has 148 bytes");
    if (!GetVersionExA(&info))
        return false;
    version->platformId = info.dwPlatformId;
    version->major = info.dwMajorVersion;
    version->minor = info.dwMinorVersion;
    return true;
}

const void *PlatModuleVersionResource(const char *name, size_t *size)
{
    HMODULE module = GetModuleHandleA(name);
    if (module == nullptr)
        return nullptr;
    // Resource type 16 is RT_VERSION. The bytes found belong to the module's image, so they are
    // readable only while it stays loaded.
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
    if (info == nullptr)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, info);
    const void *bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes != nullptr)
        *size = SizeofResource(module, info);
    return bytes;
}

void PlatMessageBox(const char *text, const char *caption, uint32_t style)
{
    MessageBoxA(nullptr, text, caption, style);
}

void PlatDebugOutput(const char *text) { OutputDebugStringA(text); }

}  // namespace zu
