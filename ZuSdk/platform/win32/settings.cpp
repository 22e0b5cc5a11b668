// The settings store on Win32: values below HKEY_LOCAL_MACHINE.
#include <windows.h>

#include "platform/platform.h"

namespace zu {

namespace {

// The 64-bit library works in the 32-bit registry view, as the 32-bit
// library does on every system: a display configured by a host of either
// kind (or by the dialog of either library) is the one every host finds.
#if defined(_WIN64)
constexpr REGSAM kRegistryView = KEY_WOW64_32KEY;
#else
constexpr REGSAM kRegistryView = 0;
#endif

}  // namespace

PlatCfgStatus PlatCfgReadBytes(const char *keyPath, const char *valueName, char *buffer,
                               uint32_t size, PlatCfgAccess access, uint32_t *count)
{
    HKEY key = nullptr;
    REGSAM rights = access == PlatCfgAccess::kRead ? KEY_READ : KEY_QUERY_VALUE;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, rights | kRegistryView, &key) !=
        ERROR_SUCCESS)
        return PlatCfgStatus::kNoKey;
    DWORD type = 0;
    DWORD bytes = size;
    LONG status = RegQueryValueExA(key, valueName, nullptr, &type,
                                   reinterpret_cast<BYTE *>(buffer), &bytes);
    RegCloseKey(key);
    if (status == ERROR_MORE_DATA)
        return PlatCfgStatus::kTooLong;
    if (status == ERROR_FILE_NOT_FOUND)
        return PlatCfgStatus::kNoValue;
    if (status != ERROR_SUCCESS)
        return PlatCfgStatus::kFailed;
    if (type != REG_SZ)
        return PlatCfgStatus::kNotString;
    *count = bytes;
    return PlatCfgStatus::kOk;
}

PlatCfgStatus PlatCfgWriteTyped(const char *keyPath, const char *valueName, uint32_t type,
                                const void *data, uint32_t count)
{
    HKEY key = nullptr;
#if defined(_WIN64)
    LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0,
                                   KEY_SET_VALUE | kRegistryView, nullptr, &key, nullptr);
#else
    LONG created = RegCreateKeyA(HKEY_LOCAL_MACHINE, keyPath, &key);
#endif
    if (created != ERROR_SUCCESS)
        return PlatCfgStatus::kNoKey;
    LONG status = RegSetValueExA(key, valueName, 0, type,
                                 static_cast<const BYTE *>(data), count);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? PlatCfgStatus::kOk : PlatCfgStatus::kFailed;
}

PlatCfgStatus PlatCfgWrite(const char *keyPath, const char *valueName, const char *text)
{
    return PlatCfgWriteTyped(keyPath, valueName, REG_SZ, text,
                             static_cast<uint32_t>(lstrlenA(text)) + 1);
}

}  // namespace zu
