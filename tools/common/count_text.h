// Whole numbers as the tools read them from the command line.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <string>

namespace zutool {

// A whole decimal number without sign, within limit: "12" but not "+12",
// " 12", "12x" or an empty text.
inline bool ParseCount(const std::string &text, unsigned long limit, unsigned long *value)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v > limit)
        return false;
    *value = v;
    return true;
}

}  // namespace zutool
