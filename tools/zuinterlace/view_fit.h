// Where a view goes in the picture when its aspect differs from the
// display's: stretched over the whole picture, contained in it (whole, with
// black bars) or covering it (cropped).
#pragma once

#include "interlace.h"
#include "options.h"
#include "view_source.h"

namespace zi {

// Sets layer's destination corners and source coordinates for tile in a
// picture of width x height pixels, and moves its mask coordinates (given
// at the picture's corners) to the destination's corners. A view whose
// aspect rounds to the picture's size either way is stretched under every
// fit, so such views give the same picture whatever the fit.
void FitLayer(Fit fit, unsigned width, unsigned height, const ViewTile &tile, ViewLayer *layer);

} // namespace zi
