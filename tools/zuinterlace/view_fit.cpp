#include "view_fit.h"

#include <cmath>

namespace zi {
namespace {

// The mask coordinates at picture point (x, y), from those at the corners
// (top left, top right, bottom left, bottom right): the mapping is affine
// across the picture, so blending the corners gives it anywhere.
void MaskAt(const float corners[8], double u, double v, float *out)
{
    for (int k = 0; k < 2; ++k) {
        const double tl = corners[k], tr = corners[2 + k], bl = corners[4 + k], br = corners[6 + k];
        out[k] = static_cast<float>(tl + (tr - tl) * u + (bl - tl) * v + (br - tr - bl + tl) * u * v);
    }
}

} // namespace

double DisplayAspect(ZuHandle *display, unsigned width, unsigned height)
{
    DisplayType type;
    if (ZuDis2Type(display, &type) != 0) {
        const double w = type.activeWidth, h = type.activeHeight;
        const double seen = w / h;
        // An area within half a pixel of the grid's shape is the grid's:
        // its millimetres are rounded, its pixels square.
        if (std::isfinite(seen) && seen > 0 && std::fabs(seen * height - width) >= 0.5)
            return seen;
    }
    return double(width) / height;
}

void FitLayer(Fit fit, unsigned width, unsigned height, double pictureAspect,
              const ViewTile &tile, ViewLayer *layer)
{
    const double W = width, H = height;
    // The picture's aspect as seen is its grid's, W / H, times the shape of
    // one pixel, q (1 for square pixels); a view's own pixels are square.
    const double q = pictureAspect > 0 ? pictureAspect / (W / H) : 1;
    const double aspect = tile.aspect > 0 ? tile.aspect : double(tile.width) / tile.height;
    // The view's size contained in the picture, in whole pixels.
    const bool wider = aspect > W / H * q;
    const double fitW = wider ? W : std::floor(H * aspect / q + 0.5);
    const double fitH = wider ? std::floor(W * q / aspect + 0.5) : H;
    const bool same = fitW >= W && fitH >= H;

    // Destination rectangle and the part of the view shown, in the view's
    // own pixels.
    double x0 = 0, y0 = 0, x1 = W, y1 = H;
    double sx0 = 0, sy0 = 0, sx1 = tile.width, sy1 = tile.height;
    if (!same && fit == Fit::kContain) {
        x0 = std::floor((W - fitW) / 2);
        y0 = std::floor((H - fitH) / 2);
        x1 = x0 + fitW;
        y1 = y0 + fitH;
    } else if (!same && fit == Fit::kCover) {
        // The share of the view's width (or height) that the picture shows.
        if (wider) {
            const double shown = tile.width * (W / H) * q / aspect;
            sx0 = (tile.width - shown) / 2;
            sx1 = sx0 + shown;
        } else {
            const double shown = tile.height * aspect / (W / H * q);
            sy0 = (tile.height - shown) / 2;
            sy1 = sy0 + shown;
        }
    }
    const float corners[8] = {float(x0), float(y0), float(x1), float(y0),
                              float(x0), float(y1), float(x1), float(y1)};
    for (int i = 0; i < 8; ++i)
        layer->corners[i] = corners[i];
    if (x0 != 0 || y0 != 0 || x1 != W || y1 != H) {
        float mask[8];
        MaskAt(layer->maskQuad, x0 / W, y0 / H, mask);
        MaskAt(layer->maskQuad, x1 / W, y0 / H, mask + 2);
        MaskAt(layer->maskQuad, x0 / W, y1 / H, mask + 4);
        MaskAt(layer->maskQuad, x1 / W, y1 / H, mask + 6);
        for (int i = 0; i < 8; ++i)
            layer->maskQuad[i] = mask[i];
    }
    // A view of the picture's size, shown whole over it, is read one to one
    // (on a display whose pixels are not square, covering crops even a view
    // of the picture's pixel size). Any
    // other is scaled: the outermost pixel centres of the part shown go to
    // the destination's edges, a half-pixel inset so that no sample reaches
    // past it (bilinear when it grows, a box average when it shrinks).
    layer->scaled = tile.width != width || tile.height != height || x1 - x0 != W ||
                    y1 - y0 != H || sx0 != 0 || sy0 != 0;
    // The whole view's inset in float, as the rasterizer's own coordinates.
    float u0 = 0.5f / tile.width, u1 = 1.0f - u0;
    float v0 = 0.5f / tile.height, v1 = 1.0f - v0;
    if (sx0 != 0) {
        u0 = static_cast<float>((sx0 + 0.5) / tile.width);
        u1 = static_cast<float>((sx1 - 0.5) / tile.width);
    }
    if (sy0 != 0) {
        v0 = static_cast<float>((sy0 + 0.5) / tile.height);
        v1 = static_cast<float>((sy1 - 0.5) / tile.height);
    }
    const float source[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
    for (int i = 0; i < 8; ++i)
        layer->source[i] = source[i];
}

} // namespace zi
