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

// True when every tap of the next n samples along one non-wrapping axis lies
// inside 0..last, so that clamping would change nothing. Positions move
// linearly, so the first and the last sample bound them; far-off positions
// are left to the clamping loops.
inline bool GridAxisStaysInside(uint64_t start, uint64_t step, uint32_t mask, int64_t last, int n)
{
    const int64_t kNear = INT64_C(1) << 50;
    int64_t p = static_cast<int64_t>(start), d = static_cast<int64_t>(step);
    if (mask != kNoWrap || n > 65536 || p <= -kNear || p >= kNear || d <= -kNear / 65536 ||
        d >= kNear / 65536)
        return false;
    int64_t first = p + d, end = p + d * n;
    int64_t lo = first < end ? first : end;
    int64_t hi = first < end ? end : first;
    return (lo >> 16) >= 0 && ((hi + 0xFFFF) >> 16) <= last;
}

// True when, for a run known to stay inside the image, the column after
// every tap-0 column of the next n samples lies inside too, so that a pair
// of neighbouring pixels can be read from each tap-0 column.
inline bool GridNextColumnsInside(const GridSampler &s, int n)
{
    const int64_t first = static_cast<int64_t>(s.tapU[0] + s.du);
    const int64_t end = static_cast<int64_t>(s.tapU[0] + s.du * static_cast<uint64_t>(n));
    return ((first > end ? first : end) >> 16) + 1 <= s.uLast;
}

// True when the sampler's pair table covers its wrap masks.
inline bool GridPairTableCovers(const GridSampler &s)
{
    return s.pairs && s.pairs->width == s.uMask + 1 && s.pairs->height == s.vMask + 1;
}

// Leaves the record as n reference samples would: the first taps advanced n
// steps.
inline void GridSettle(GridSampler *s, int taps, int n)
{
    uint64_t nn = static_cast<uint64_t>(n);
    for (int k = 0; k < taps; ++k) {
        s->tapU[k] += s->du * nn;
        s->tapV[k] += s->dv * nn;
    }
}

}  // namespace zu
