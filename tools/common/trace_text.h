// The library's error trace as text for the user.
#pragma once

#include <string>

namespace zutool {

// Empties the calling thread's trace so that a later failure shows only its
// own entries.
void ClearTrace();

// The calling thread's trace text, each line indented, without a final line
// end; empty when nothing was recorded.
std::string TraceText();

} // namespace zutool
