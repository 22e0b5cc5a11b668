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

inline void BoxAdvance(BoxSampler *s)
{
    s->u = RoundF(s->u + s->du);
    s->v = RoundF(s->v + s->dv);
    s->hu = RoundF(s->hu + s->dhu);
    s->hv = RoundF(s->hv + s->dhv);
}

}  // namespace zu
