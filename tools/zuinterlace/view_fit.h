// Where a view goes in the picture when its aspect differs from the
// display's: stretched over the whole picture, contained in it (whole, with
// black bars) or covering it (cropped).
#pragma once

#include "interlace.h"
#include "options.h"
#include "view_source.h"

namespace zi {

// The width over the height of the display's picture as the viewer sees
// it: its type's active area, which differs from width / height of its
// pixel grid when the pixels are not square. width / height when the type
// gives no usable area or one within half a pixel of the grid's shape.
double DisplayAspect(ZuHandle *display, unsigned width, unsigned height);

// Sets layer's destination corners and source coordinates for tile in a
// picture of width x height pixels seen aspect as wide as high (see
// DisplayAspect), and moves its mask coordinates (given at the picture's
// corners) to the destination's corners. A view whose aspect rounds to the
// picture's size either way is stretched under every fit, so such views
// give the same picture whatever the fit.
void FitLayer(Fit fit, unsigned width, unsigned height, double aspect, const ViewTile &tile,
              ViewLayer *layer);

} // namespace zi
