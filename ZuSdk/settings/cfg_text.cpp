// The terminator rule of string settings, above the platform's stores.
#include "settings/cfg_text.h"

namespace zu {

PlatCfgStatus CfgReadText(const char *keyPath, const char *valueName, char *buffer,
                          uint32_t size, PlatCfgAccess access)
{
    uint32_t count = 0;
    const PlatCfgStatus status = PlatCfgReadBytes(keyPath, valueName, buffer, size, access, &count);
    if (status != PlatCfgStatus::kOk)
        return status;
    if (count > 0 && buffer[count - 1] == '\0')
        return PlatCfgStatus::kOk;
    if (count >= size)
        return PlatCfgStatus::kTooLong;
    buffer[count] = '\0';
    return PlatCfgStatus::kOk;
}

}  // namespace zu
