// The per-sample bookkeeping of the box sampler, shared by the reference and
// the SIMD runs so that every variant covers the same pixels: the box's
// clamped bounds at the current position, and the advance to the next one.
// Every float operation is rounded to single precision (RoundF), so the
// bounds agree between x87 and SSE arithmetic.
#pragma once

#include <cstdint>

#include "raster/sampler.h"
#include "raster/sampler_math.h"

namespace zu {

// Columns x0..x1 and rows y0..y1 of the box around the current position,
// each clamped into the image; x1 < x0 or y1 < y0 when the box is empty.
struct BoxBounds {
    int32_t x0, x1, y0, y1;
};

inline BoxBounds BoxBoundsAt(const BoxSampler &s)
{
    BoxBounds b;
    b.x0 = static_cast<int32_t>(ClampI64(TruncSat(RoundF(s.u - s.hu)), 0, s.maxX));
    b.x1 = static_cast<int32_t>(ClampI64(TruncSat(RoundF(s.u + s.hu)), 0, s.maxX));
    b.y0 = static_cast<int32_t>(ClampI64(TruncSat(RoundF(s.v - s.hv)), 0, s.maxY));
    b.y1 = static_cast<int32_t>(ClampI64(TruncSat(RoundF(s.v + s.hv)), 0, s.maxY));
    return b;
}

// The squared distance of row y's centre from v, and the weight of the tap
// at column x's centre for a sample at u on a row at that squared distance:
// inverse square, the distance at least half a pixel.
inline float BoxRowDistance2(int64_t y, float v)
{
    float dy = RoundF(RoundF(RoundF(static_cast<float>(y)) + 0.5f) - v);
    return RoundF(dy * dy);
}

inline float BoxTapWeight(int64_t x, float u, float dy2)
{
    float dx = RoundF(RoundF(RoundF(static_cast<float>(x)) + 0.5f) - u);
    float d2 = RoundF(RoundF(dx * dx) + dy2);
    return RoundF(1.0f / (d2 > 0.25f ? d2 : 0.25f));
}

inline void BoxAdvance(BoxSampler *s)
{
    s->u = RoundF(s->u + s->du);
    s->v = RoundF(s->v + s->dv);
    s->hu = RoundF(s->hu + s->dhu);
    s->hv = RoundF(s->hv + s->dhv);
}

}  // namespace zu
