// Building the path that the help viewer is asked to show: a help file,
// possibly relative to the host's executable, followed by a topic.
#pragma once

#include <cstddef>

#include "ZuSdk.h"

namespace zu {

// The path buffer in UTF-16 units, terminator included.
constexpr size_t kHelpPathUnits = 2048;

// Writes file (null counts as empty) and then topic (may be null) into path.
// A file that starts with ".\" or "..\" is relative to the directory of the
// executable whose full path is exePath; exePath is only read then, and null
// means it could not be found. Each leading "..\" climbs one directory.
// Returns false, leaving nothing to show, when the path would not fit with
// its terminator into kHelpPathUnits units, when the executable's path is
// missing or has too few directory levels, or when the result is empty.
bool HelpPathBuild(ZuWChar path[kHelpPathUnits], const ZuWChar *file, const ZuWChar *topic,
                   const ZuWChar *exePath);

}  // namespace zu
