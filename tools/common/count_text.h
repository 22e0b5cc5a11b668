// Numbers as the tools read them from the command line.
#pragma once

#include <cerrno>
#include <cmath>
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

// A fraction of a period from 0 up to 1 (a centering), as units of 2^-32.
inline bool ParseFraction(const std::string &text, unsigned *value)
{
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= 0.0 && v < 1.0))
        return false;
    const double units = std::floor(v * 4294967296.0 + 0.5);
    *value = units >= 4294967296.0 ? 0u : static_cast<unsigned>(units);
    return true;
}

}  // namespace zutool
