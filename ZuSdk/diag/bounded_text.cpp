/*
 * Builds zero-terminated text piece by piece in a fixed buffer, where each call continues at the
 * cursor the last one left, and separately finds byte patterns in raw memory.
 */
#include "diag/bounded_text.h"

#include <cstdio>
#include <cstring>

namespace zu {

bool BoundedAppendV(char **cursor, char *end, const char *format, va_list args)
{
    char *at = *cursor;
    if (at < end) {
        size_t room = static_cast<size_t>(end - at);
        int written = vsnprintf(at, room, format, args);
        // vsnprintf returns the full length without the terminator, so with room 5 a result of 4
        // fits and 5 does not.
        if (written >= 0 && static_cast<size_t>(written) < room) {
            *cursor = at + written;
            return true;
        }
    }
    *cursor = end;
    // Relies on at least two bytes of buffer before end.
    end[-2] = '\'';
    end[-1] = '\0';
    return false;
}

bool BoundedAppend(char **cursor, char *end, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    bool fits = BoundedAppendV(cursor, end, format, args);
    va_end(args);
    return fits;
}

const unsigned char *ByteSearch(const unsigned char *area, size_t areaLength,
                                const unsigned char *pattern, size_t patternLength)
{
    if (patternLength > areaLength)
        return nullptr;
    for (size_t at = 0; at + patternLength <= areaLength; ++at) {
        if (std::memcmp(area + at, pattern, patternLength) == 0)
            return area + at + patternLength;
    }
    return nullptr;
}

}  // namespace zu
