#include "settings/help_path.h"

namespace zu {

namespace {

size_t Length(const ZuWChar *text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

bool StartsWith(const ZuWChar *text, const char *prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != ZuWChar(*prefix))
            return false;
    }
    return true;
}

// Cuts path at its last backslash; false when it has none.
bool CutAtLastBackslash(ZuWChar *path, size_t *length)
{
    for (size_t at = *length; at > 0; --at) {
        if (path[at - 1] == ZuWChar('\\')) {
            path[at - 1] = 0;
            *length = at - 1;
            return true;
        }
    }
    return false;
}

// Appends piece; false when the result and its terminator would not fit.
bool Append(ZuWChar *path, size_t *length, const ZuWChar *piece)
{
    size_t add = Length(piece);
    if (*length + add >= kHelpPathUnits)
        return false;
    for (size_t i = 0; i <= add; ++i)
        path[*length + i] = piece[i];
    *length += add;
    return true;
}

}  // namespace

bool HelpPathBuild(ZuWChar path[kHelpPathUnits], const ZuWChar *file, const ZuWChar *topic,
                   const ZuWChar *exePath)
{
    static const ZuWChar kEmpty[1] = {0};
    if (file == nullptr)
        file = kEmpty;
    path[0] = 0;
    size_t length = 0;

    const bool here = StartsWith(file, ".\\");
    const bool up = StartsWith(file, "..\\");
    if (here || up) {
        // The executable's directory, then one level up per leading "..\".
        if (exePath == nullptr || !Append(path, &length, exePath) ||
            !CutAtLastBackslash(path, &length))
            return false;
        const ZuWChar *rest = file + 1;  // from the backslash of ".\"
        if (up) {
            while (StartsWith(file, "..\\")) {
                if (!CutAtLastBackslash(path, &length))
                    return false;
                rest = file + 2;  // the backslash of this "..\"
                file += 3;
            }
        }
        if (!Append(path, &length, rest))
            return false;
    } else if (!Append(path, &length, file)) {
        return false;
    }

    if (topic != nullptr && !Append(path, &length, topic))
        return false;
    return length > 0;
}

}  // namespace zu
