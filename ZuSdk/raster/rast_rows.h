// The per-row set-up of the rasterizer's two paths, for code that must place
// its samples exactly where ZuRastQuad places them (the GPU interlacer).
#pragma once

#include <cstdint>

#include "raster/rast_quad.h"
#include "raster/rast_span_table.h"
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

// The left and right edges of the span at one row, with the attributes
// there.
struct RastRowEdges {
    float lx, rx;
    CornerAttributes la, ra;
};

// Walks the span table down the destination rows: the segment a-b is the
// pair of table rows around the current row's centre.
class RastEdgeWalk {
public:
    explicit RastEdgeWalk(const SpanTable &table) : t_(table.row), last_(table.count - 1) {}

    // The edges at the row whose centre is yc; rows come in ascending order.
    // Computed from the segment's ends, not by steps from the row before:
    // nothing piles up down the image, and a frame drawn in row bands gives
    // the bytes of one call.
    RastRowEdges At(float yc)
    {
        if (!onSegment_ || yc > t_[b_].y) {
            if (onSegment_)
                a_ = b_;
            b_ = a_ + 1;
            while (b_ < last_ && t_[b_].y < yc) {
                a_ = b_;
                ++b_;
            }
            if (b_ > last_)
                b_ = last_, a_ = last_ - 1;
            onSegment_ = true;
        }
        const SpanRow &ta = t_[a_];
        const SpanRow &tb = t_[b_];
        double len = static_cast<double>(tb.y) - ta.y;
        if (!(len > 0.001))
            len = 0.001;
        const double dy = static_cast<double>(yc) - ta.y;
        RastRowEdges e;
        e.lx = RastEdgeAt(ta.xMin, tb.xMin, len, dy);
        e.rx = RastEdgeAt(ta.xMax, tb.xMax, len, dy);
        for (int i = 0; i < 6; ++i) {
            e.la.a[i] = RastEdgeAt(ta.atMin.a[i], tb.atMin.a[i], len, dy);
            e.ra.a[i] = RastEdgeAt(ta.atMax.a[i], tb.atMax.a[i], len, dy);
        }
        return e;
    }

private:
    const SpanRow *t_;
    int last_;
    int a_ = 0, b_ = 0;
    bool onSegment_ = false;
};

// The pixels of a row whose centres lie inside the span, a destination
// width pixels wide and source 1's outermost pixel centres (srcWidth x
// srcHeight): first and count (at least 1). False when there are none.
bool RastRowPixels(const RastRowEdges &e, uint32_t width, uint32_t srcWidth, uint32_t srcHeight,
                   int64_t *first, int64_t *count);

}  // namespace zu
