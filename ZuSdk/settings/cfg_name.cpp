// Splits a setting's name into a key path and a value name.
#include "settings/cfg_name.h"

#include <cstdio>
#include <cstring>

namespace zu {

bool CfgSplitName(const char *name, char *text, const char **valueName)
{
    int length = std::snprintf(text, kCfgKeyTextSize, "%s\\%s", kCfgMakerKey, name);
    if (length < 0 || size_t(length) >= kCfgKeyTextSize)
        return false;
    // The maker key holds a backslash itself, so there is always one.
    char *split = std::strrchr(text, '\\');
    *split = '\0';
    *valueName = split + 1;
    return true;
}

}  // namespace zu
