// The overlay's text as rectangles: a dark box in the picture's top left
// corner and the lit pixels of a small 5 x 7 font, merged into runs along
// each font row, so that it can be drawn with nothing but scissored clears.
#pragma once

#include <string>
#include <vector>

namespace zv {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;   // GL window coordinates, origin bottom left
};

struct OverlayLayout {
    Box background;
    std::vector<Box> ink;
};

// Lays lines out for a picture of width x height pixels; letters are
// shown in capitals, characters the font lacks as blanks. Empty without lines.
OverlayLayout LayOutOverlay(const std::vector<std::string> &lines, int width, int height);

} // namespace zv
