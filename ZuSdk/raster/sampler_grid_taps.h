// Tap addressing shared by every grid sampler variant, so that all of them
// read exactly the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/sampler.h"
#include "raster/sampler_math.h"

namespace zu {

// Column or row of a 16.16 position, inside the image: wrapped by the mask
// when the axis repeats, else clamped. Clamping only moves taps that carry
// no weight (or a few units at most) back onto the outermost pixel.
inline int64_t GridIndex(uint64_t pos, uint32_t mask, int64_t last)
{
    int64_t i = static_cast<int64_t>(pos) >> 16;
    if (mask != kNoWrap)
        i &= static_cast<int64_t>(mask);
    return ClampI64(i, 0, last);
}

inline const unsigned char *GridTapAddress(const GridSampler *s, int k)
{
    int64_t col = GridIndex(s->tapU[k], s->uMask, s->uLast);
    int64_t row = GridIndex(s->tapV[k], s->vMask, s->vLast);
    return s->pixels + static_cast<ptrdiff_t>(col) * s->bytes +
           static_cast<ptrdiff_t>(row) * s->stride;
}

inline void GridAdvance(GridSampler *s, int taps)
{
    for (int k = 0; k < taps; ++k) {
        s->tapU[k] += s->du;
        s->tapV[k] += s->dv;
    }
}

}  // namespace zu
