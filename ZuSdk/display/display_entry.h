// Configured displays: the entry record and the text form they are stored in
// under "ZuSdk\DisplayDev", an entry after another:
//   "name" viewDistance centering desktopX desktopY
// with the name in double quotes (1 to 60 characters), the first two numbers
// unsigned and the last two signed decimal numbers. White space before each
// token is optional; a sign starts a new number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZuSdk.h"

namespace zu {

// One configured display; the four fields after type are a DisplayUsage.
struct DisplayEntry {
    uint32_t type;          // type number, 1 to the number of installed types
    int32_t desktopX;
    int32_t desktopY;
    uint32_t viewDistance;  // millimetres
    uint32_t centering;     // units of 2^-32, bit 0 always clear
};

constexpr uint32_t kEntrySlots = 16;
constexpr size_t kEntryTextSize = 2048;   // the setting's buffer, terminator included
constexpr size_t kEntryNameSize = 61;

// Each parser skips white space, reads one token and moves *cursor behind it,
// or returns false and leaves *cursor and the output unchanged.
// A double-quoted text shorter than size characters.
bool ParseQuoted(const char **cursor, char *destination, size_t size);
// A digit or "+" and then digits; a value above 2^32 - 1 saturates.
bool ParseUnsigned(const char **cursor, uint32_t *value);
// A digit, "+" or "-" and then digits; values outside 32 bits saturate.
bool ParseSigned(const char **cursor, int32_t *value);

// Parses text into entries (room for kEntrySlots), matching each name
// against the names of types[1] to types[typeCount]; returns how many entries
// were accepted. Parsing stops at the first name that is missing, matches no
// type or several, at a malformed number and after kEntrySlots entries. A
// viewDistance or centering of 0 becomes the type's default; bit 0 of
// centering is cleared.
uint32_t ParseDisplayEntries(const char *text, const DisplayType *types, uint32_t typeCount,
                             DisplayEntry *entries);

// Writes count entries (type numbers types[i] into types[1..typeCount], used
// as usages[i]) into buffer (size bytes) in the text form, single spaces
// between the tokens and no trailing space; count 0 gives " ". Returns 0, or
// 1 for a type number outside 1 to typeCount, 2 when the text does not fit
// and 3 for a type whose entry could not be read back as that type: its name
// fills the whole field without a terminator, holds a double quote, or is
// shared with another installed type.
uint32_t FormatDisplayEntries(uint32_t count, const uint32_t *typeNumbers,
                              const DisplayUsage *usages, const DisplayType *types,
                              uint32_t typeCount, char *buffer, size_t size);

}  // namespace zu
