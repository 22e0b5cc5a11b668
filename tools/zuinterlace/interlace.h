// Adding the views, each through its window of the view mask, into the
// interlaced picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ZuSdk.h>

#include "image_io.h"
#include "view_mask.h"

namespace zi {

// The picture while views are added: 16 bits a channel (RGBA, alpha unused),
// so that the sum loses nothing to rounding from one view to the next, as it
// would when an 8-bit picture were read and written again for every view.
struct Accumulator {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint16_t> rgba;

    Accumulator(unsigned w, unsigned h)
        : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
};

// Adds view (the accumulator's size, 8-bit RGBA) through the mask with the
// mask coordinates quad (ZuRastQuad's corner order, fractions of the mask).
// On failure returns false with a message.
bool AddView(Accumulator *sum, const zutool::Picture &view, const MaskImage &mask, const float quad[8],
             std::string *error);

// The sum as an 8-bit picture, each channel rounded to the nearest value.
zutool::Picture ToPicture(const Accumulator &sum);

} // namespace zi
