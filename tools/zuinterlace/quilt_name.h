// The grid of a quilt as renderers write it into the file name:
// "..._qsCOLSxROWSaASPECT.png" (for example scene_qs5x9a0.75.png: 5
// columns, 9 rows, each view 0.75 as wide as it is tall), view 1 at the
// bottom left.
#pragma once

#include <string>

namespace zi {

struct QuiltName {
    unsigned columns = 0, rows = 0;
    double aspect = 0;   // width over height of one view; 0: not given
};

// Reads the grid from the last "_qsCxR" (optionally followed by "aA") in
// the file name part of path. Returns false when the name holds none, or
// its numbers are out of range (columns and rows 1 to 256, aspect above 0
// and at most 100).
bool ReadQuiltName(const std::string &path, QuiltName *name);

} // namespace zi
