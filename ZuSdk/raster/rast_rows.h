// The per-row set-up of the rasterizer's two paths, for code that must place
// its samples exactly where ZuRastQuad places them (the GPU interlacer).
#pragma once

#include <cstdint>

#include "raster/rast_quad.h"
#include "raster/sampler_math.h"

namespace zu {

// Destination range [first, end) along one axis and the source index of its
// first element, for an edge pair at lo..hi whose source coordinate at lo is
// s: whole pixels whose centres lie inside, dropped where the source has no
// pixel. Returns false when nothing is left. (The one-to-one path.)
bool RastAxisRange(float lo, float hi, float s, int64_t size, int64_t srcSize, int64_t *first,
                   int64_t *end, int64_t *srcFirst);

// Sets the box half-widths of every corner from the source-1 spread of the
// two edges that meet there; returns true when any exceeds 0.6, i.e. when
// the quadrilateral shrinks source 1 enough to need the box filter.
bool RastSetBoxHalfWidths(RastQuadGeometry *q);

// Narrows [xl, xr] to where the source-1 coordinate, going linearly from
// left to right over the span lx..rx, lies within the outermost pixel
// centres 0.5 .. size - 0.5. False when the row is empty.
bool RastClipToSource(float lx, float rx, float left, float right, float size, float *xl,
                      float *xr);

// The value at dy below from of a quantity going linearly from from to to
// over len, in double precision and rounded once.
inline float RastEdgeAt(float from, float to, double len, double dy)
{
    return RoundF(static_cast<float>(from + (static_cast<double>(to) - from) / len * dy));
}

// From here on every float step is rounded to single precision (RoundF).
inline CornerAttributes RastAttrStep(const CornerAttributes &from, const CornerAttributes &to, float len)
{
    CornerAttributes r;
    for (int i = 0; i < 6; ++i)
        r.a[i] = RoundF(RoundF(to.a[i] - from.a[i]) / len);
    return r;
}

inline CornerAttributes RastAttrAt(const CornerAttributes &base, const CornerAttributes &step, float t)
{
    CornerAttributes r;
    for (int i = 0; i < 6; ++i)
        r.a[i] = RoundF(base.a[i] + RoundF(step.a[i] * t));
    return r;
}

}  // namespace zu
