#include "fit.h"

#include "interlace.h"
#include "view_fit.h"

namespace zv {

ViewPlace PlaceViews(zi::Fit fit, unsigned width, unsigned height, double pictureAspect,
                     unsigned viewWidth, unsigned viewHeight, double aspect)
{
    // zuinterlace's own fitting gives the destination corners and the
    // source rectangle (pixel centres, rows from the top); the mask
    // coordinates are not needed here.
    zi::ViewTile tile;
    tile.width = viewWidth;
    tile.height = viewHeight;
    tile.aspect = aspect;
    zi::ViewLayer layer;
    zi::FitLayer(fit, width, height, pictureAspect, tile, &layer);
    ViewPlace place;
    const double x0 = layer.corners[0], y0 = layer.corners[1];
    const double x1 = layer.corners[6], y1 = layer.corners[7];
    place.left = static_cast<unsigned>(x0);
    place.top = static_cast<unsigned>(y0);
    place.width = static_cast<unsigned>(x1 - x0);
    place.height = static_cast<unsigned>(y1 - y0);
    place.rect[0] = static_cast<int>(place.left);
    place.rect[1] = static_cast<int>(height - place.top - place.height);
    place.rect[2] = static_cast<int>(place.width);
    place.rect[3] = static_cast<int>(place.height);
    // The source's outermost pixel centres, back to the edges of the part
    // shown, in texels; GL counts rows from the bottom.
    const double w = viewWidth, h = viewHeight;
    const double sx0 = layer.source[0] * w - 0.5, sx1 = layer.source[6] * w + 0.5;
    const double sy0 = layer.source[1] * h - 0.5, sy1 = layer.source[7] * h + 0.5;
    const double eps = 1e-3;
    if (sx0 > eps || sy0 > eps || sx1 < w - eps || sy1 < h - eps) {
        place.view[0] = static_cast<float>(sx0 / w);
        place.view[1] = static_cast<float>(1 - sy1 / h);
        place.view[2] = static_cast<float>(sx1 / w);
        place.view[3] = static_cast<float>(1 - sy0 / h);
    }
    return place;
}

} // namespace zv
