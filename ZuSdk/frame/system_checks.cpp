#include "frame/system_checks.h"

namespace zu {

bool CpuFeaturesSupported(uint32_t features)
{
    return (features & kCpuMmx) != 0 && (features & kCpuCmov) != 0;
}

int32_t OsClassify(uint32_t platformId, uint32_t major, uint32_t minor)
{
    switch (platformId) {
    case 1:  // Windows 95 family: 95 itself (minor 0) is too old
        return minor == 0 ? 0 : 1;
    case 2:  // NT family: only the minor version separates 2000 from XP+
        if (major <= 4)
            return 0;
        return minor == 0 ? 2 : 3;
    default:
        return 0;
    }
}

}  // namespace zu
