// The settings store on Win32: values below HKEY_LOCAL_MACHINE.
#include <windows.h>

#include "platform/platform.h"

namespace zu {

PlatCfgStatus PlatCfgReadBytes(const char *keyPath, const char *valueName, char *buffer,
                               uint32_t size, PlatCfgAccess access, uint32_t *count)
{
    HKEY key = nullptr;
    REGSAM rights = access == PlatCfgAccess::kRead ? KEY_READ : KEY_QUERY_VALUE;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, rights, &key) != ERROR_SUCCESS)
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
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, keyPath, &key) != ERROR_SUCCESS)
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
