// Bounded text building shared by the trace and the error report.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace zu {

// Formats into [*cursor, end). When everything including the terminating
// zero fits, advances *cursor to the terminator and returns true. Otherwise
// writes what fits, sets *cursor to end, ends the text with "'" and a zero in
// the last two bytes before end, and returns false. Once a text has overflowed
// every further piece overflows too, so the marker stays at its end.
bool BoundedAppend(char **cursor, char *end, const char *format, ...);
bool BoundedAppendV(char **cursor, char *end, const char *format, va_list args);

// Appends "(a.b.c.d)", the file version of the loaded module called module,
// or nothing when it has none.
void ModuleVersionAppend(char **cursor, char *end, const char *module);

// Position just behind the first occurrence of pattern that lies wholly in
// the first areaLength bytes of area, or null. An empty pattern matches at
// the start.
const unsigned char *ByteSearch(const unsigned char *area, size_t areaLength,
                                const unsigned char *pattern, size_t patternLength);

}  // namespace zu
