// Version query, the library's own version record and user notification on
// POSIX.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "version.h"

namespace zu {

// POSIX systems offer everything the library needs from the newest supported
// Windows class, so they report a version that classifies as class 3.
bool PlatQueryOsVersion(PlatOsVersion *version)
{
    version->platformId = 2;
    version->major = 5;
    version->minor = 1;
    return true;
}

namespace {

// A VS_VERSIONINFO block as the Windows resource compiler lays it out, so
// that the portable reader finds the same version on both systems.
struct VersionRecord {
    uint16_t length, valueLength, type;
    char16_t key[16];       // "VS_VERSION_INFO" and its terminator
    uint16_t padding;
    uint32_t signature, structVersion, fileVersionMS, fileVersionLS;
};

const VersionRecord kOwnVersion = {
    sizeof(VersionRecord), 16, 0, u"VS_VERSION_INFO", 0, 0xFEEF04BDu, 0x00010000u,
    (ZUSDK_VERSION_MAJOR << 16) | ZUSDK_VERSION_MINOR,
    (ZUSDK_VERSION_BUILD << 16) | ZUSDK_VERSION_REVISION,
};

}  // namespace

// Only the library's own module is known by name here: as "ZuSdk.dll", the
// name it reports its failures under, or as its file name.
const void *PlatModuleVersionResource(const char *name, size_t *size)
{
    if (std::strcmp(name, "ZuSdk.dll") != 0 && std::strcmp(name, "libZuSdk.so") != 0)
        return nullptr;
    *size = sizeof kOwnVersion;
    return &kOwnVersion;
}

void PlatMessageBox(const char *text, const char *caption, uint32_t)
{
    std::fprintf(stderr, "%s %s\n", caption, text);
}

// POSIX has no debugger output channel; the text is dropped.
void PlatDebugOutput(const char *) {}

}  // namespace zu
