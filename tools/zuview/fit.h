// Where a picture's views go on the display's picture when their aspect
// differs from it (--fit), in the terms ZuGlDraw takes: the rectangle drawn
// and the part of each view shown there. Worked out once per picture, so
// that a fitted video frame costs nothing more to draw than a stretched one.
#pragma once

#include <ZuSdk.h>

#include "options.h"

namespace zv {

struct ViewPlace {
    // The rectangle the views are drawn into, in picture pixels with rows
    // counted from the top (left, top, width, height), and the same in GL
    // window coordinates (x, y from the bottom left, width, height).
    unsigned left = 0, top = 0, width = 0, height = 0;
    int rect[4] = {0, 0, 0, 0};
    // The part of each view shown, for ZuGlViews::view (all 0: the whole view).
    float view[4] = {0, 0, 0, 0};
};

// The place of views of viewWidth x viewHeight texels, shown at aspect (width
// over height; 0: the texels' own) on a picture of width x height pixels
// seen pictureAspect as wide as high (zi::DisplayAspect): the same
// destination and crop as zuinterlace gives them.
ViewPlace PlaceViews(zi::Fit fit, unsigned width, unsigned height, double pictureAspect,
                     unsigned viewWidth, unsigned viewHeight, double aspect);

} // namespace zv
