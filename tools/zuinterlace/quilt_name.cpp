/*
 * Finds a quilt's grid in a file name by trying the "_qs" marks from the last one backward until
 * the text after one parses. Count and Aspect each read one number and move the shared position
 * past it, so they have to be called in the order in which the name is written.
 */
#include "quilt_name.h"

#include <cstdlib>

namespace zi {
namespace {

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

// A run of at most three digits at text[*at], 1 to 256.
bool Count(const std::string &text, size_t *at, unsigned *value)
{
    // Up to four digits are read so that a run that is too long shows: "1000" has length 4 and is
    // refused instead of being read as 100.
    size_t start = *at;
    unsigned v = 0;
    while (*at < text.size() && Digit(text[*at]) && *at - start < 4)
        v = v * 10 + unsigned(text[(*at)++] - '0');
    if (*at == start || *at - start > 3 || v < 1 || v > 256)
        return false;
    *value = v;
    return true;
}

// Digits, optionally with a decimal point and more digits, at text[*at].
bool Aspect(const std::string &text, size_t *at, double *value)
{
    size_t start = *at;
    while (*at < text.size() && Digit(text[*at]))
        ++*at;
    // A point with no digit behind it is not part of the number: "0.75.png" stops before ".png".
    if (*at + 1 < text.size() && text[*at] == '.' && Digit(text[*at + 1])) {
        ++*at;
        while (*at < text.size() && Digit(text[*at]))
            ++*at;
    }
    if (*at == start)
        return false;
    double v = std::strtod(text.substr(start, *at - start).c_str(), nullptr);
    if (!(v > 0 && v <= 100))
        return false;
    *value = v;
    return true;
}

} // namespace

bool ReadQuiltName(const std::string &path, QuiltName *name)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // Each further search starts before the mark that failed; a mark at position 0 ends the loop.
    for (size_t from = file.size(); from > 0;) {
        size_t mark = file.rfind("_qs", from - 1);
        if (mark == std::string::npos)
            return false;
        from = mark;
        // Fresh for each mark, so numbers from a failed try cannot reach *name.
        QuiltName found;
        size_t at = mark + 3;
        if (!Count(file, &at, &found.columns) || at >= file.size() ||
            (file[at] != 'x' && file[at] != 'X'))
            continue;
        ++at;
        if (!Count(file, &at, &found.rows))
            continue;
        if (at < file.size() && file[at] == 'a') {
            size_t aspectAt = at + 1;
            if (!Aspect(file, &aspectAt, &found.aspect))
                continue;
            at = aspectAt;
        }
        // The grid ends the word: what follows is the extension or another part.
        if (at < file.size() && (Digit(file[at]) || file[at] == 'x'))
            continue;
        *name = found;
        return true;
    }
    return false;
}

} // namespace zi
