// Parser and writer of the configured-display text.
#include "display/display_entry.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "diag/bounded_text.h"
#include "display/display_type.h"

namespace zu {

namespace {

const char *SkipSpace(const char *at)
{
    // The cast is needed because isspace is undefined for the negative values that a signed char
    // can hold.
    while (*at != '\0' && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    return at;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Name equality over the whole 61-byte field, so a name without terminator
// never matches.
bool SameName(const char *parsed, const DisplayType &type)
{
    return std::strncmp(parsed, type.name, sizeof type.name) == 0;
}

// Whether the entry text of type number would be parsed back into the same
// type: its name has a terminator within the field (the list holds at most
// 60 characters), holds no double quote (the list has no escape), and no
// other installed type carries it (a name shared by several ends parsing).
bool NameReadsBack(uint32_t number, const DisplayType *types, uint32_t typeCount)
{
    const char *name = types[number].name;
    const void *end = std::memchr(name, '\0', sizeof types[number].name);
    if (end == nullptr || std::memchr(name, '"', static_cast<const char *>(end) - name) != nullptr)
        return false;
    for (uint32_t t = 1; t <= typeCount; ++t)
        if (t != number && SameName(name, types[t]))
            return false;
    return true;
}

}  // namespace

// The first quote after the opening one ends the text, as there is no escape. The length test
// keeps room for the terminator: with size 61, 60 characters pass and 61 fail. An empty pair of
// quotes is accepted and gives an empty string.
bool ParseQuoted(const char **cursor, char *destination, size_t size)
{
    const char *at = SkipSpace(*cursor);
    if (*at != '"')
        return false;
    const char *close = std::strchr(at + 1, '"');
    if (close == nullptr)
        return false;
    size_t length = static_cast<size_t>(close - (at + 1));
    if (length >= size)
        return false;
    std::memcpy(destination, at + 1, length);
    destination[length] = '\0';
    *cursor = close + 1;
    return true;
}

// strtoul and strtol work on long, which has 64 bits on some systems: the
// results are saturated to 32 bits so every system reads the same value.
bool ParseUnsigned(const char **cursor, uint32_t *value)
{
    const char *at = SkipSpace(*cursor);
    // strtoul itself would take a minus sign and wrap the value, turning -1 into a huge number, so
    // the sign is refused beforehand.
    if (!IsDigit(*at) && *at != '+')
        return false;
    char *end = nullptr;
    unsigned long parsed = std::strtoul(at, &end, 10);
    *value = parsed > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(parsed);
    *cursor = end;
    return true;
}

bool ParseSigned(const char **cursor, int32_t *value)
{
    const char *at = SkipSpace(*cursor);
    if (!IsDigit(*at) && *at != '+' && *at != '-')
        return false;
    char *end = nullptr;
    long parsed = std::strtol(at, &end, 10);
    // Compared as long before narrowing: where long has 64 bits, 3000000000 becomes 2147483647
    // instead of a negative number. Where it has 32 bits, strtol has saturated already.
    if (parsed > long(INT32_MAX))
        parsed = INT32_MAX;
    else if (parsed < long(INT32_MIN))
        parsed = INT32_MIN;
    *value = static_cast<int32_t>(parsed);
    *cursor = end;
    return true;
}

// At the top of each round name holds the name of the entry to come: it is read once before the
// loop and again after each accepted entry. Whatever ends the loop, the entries accepted so far
// stay valid and are counted.
uint32_t ParseDisplayEntries(const char *text, const DisplayType *types, uint32_t typeCount,
                             DisplayEntry *entries)
{
    const char *cursor = text;
    char name[kEntryNameSize];
    if (!ParseQuoted(&cursor, name, sizeof name))
        return 0;
    uint32_t count = 0;
    while (count < kEntrySlots && typeCount >= 1) {
        uint32_t match = 0;
        uint32_t matches = 0;
        for (uint32_t t = 1; t <= typeCount; ++t) {
            if (SameName(name, types[t])) {
                match = t;
                ++matches;
            }
        }
        // Two types of the same name leave the choice open, so parsing ends here rather than
        // picking one of them.
        if (matches != 1)
            break;
        DisplayEntry entry;
        entry.type = match;
        // The numbers are read in text order, which is not the field order of the record. They go
        // into a local entry, so a malformed one leaves the caller's array untouched.
        if (!ParseUnsigned(&cursor, &entry.viewDistance) ||
            !ParseUnsigned(&cursor, &entry.centering) ||
            !ParseSigned(&cursor, &entry.desktopX) || !ParseSigned(&cursor, &entry.desktopY))
            break;
        const DisplayType &type = types[match];
        if (entry.viewDistance == 0)
            entry.viewDistance = type.defaultDistance;
        // The default is chosen before bit 0 is cleared. An odd default is therefore made even
        // too, while a stored 1 does not count as 0 and ends up as 0, not as the default.
        if (entry.centering == 0)
            entry.centering = type.defaultCentering;
        entry.centering &= ~1u;
        entries[count++] = entry;
        if (!ParseQuoted(&cursor, name, sizeof name))
            break;
    }
    return count;
}

uint32_t FormatDisplayEntries(uint32_t count, const uint32_t *typeNumbers,
                              const DisplayUsage *usages, const DisplayType *types,
                              uint32_t typeCount, char *buffer, size_t size)
{
    if (count == 0) {
        std::strcpy(buffer, " ");
        return 0;
    }
    buffer[0] = '\0';
    char *cursor = buffer;
    char *end = buffer + size;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t number = typeNumbers[i];
        if (number == 0 || number > typeCount)
            return 1;
        const DisplayUsage &usage = usages[i];
        if (!NameReadsBack(number, types, typeCount))
            return 3;
        if (!BoundedAppend(&cursor, end, "\"%s\" %u %u %i %i ", types[number].name,
                           usage.viewDistance, usage.centering, usage.desktopX,
                           usage.desktopY))
            return 2;
    }
    cursor[-1] = '\0';   // the final space
    return 0;
}

}  // namespace zu
