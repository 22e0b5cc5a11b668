// The walk of a repeating source 2 over its pair table for the loops that
// sample it and composite in one go. Only bits 16 to 31 of a 16.16 position
// reach a column or row below 2^16 once it is masked, so the walk keeps the
// positions' low 32 bits, which wrap like those of the record's 64-bit
// positions: the same taps as the reference.
#pragma once

#include <cstdint>

#include "raster/sampler.h"
#include "raster/sampler_grid_taps.h"

namespace zu {

struct PatternWalk {
    const WidePixel *entries;
    const WidePixel *row;   // the one row read while v stands still
    uint32_t u, v, du, dv, vMask;
    // A column's entry lies (u >> columnShift) & columnMask WidePixels into
    // its row, a row's entry rowShift bits up: the entry index shifted in
    // the same instructions that mask it.
    uint32_t columnMask;
    int columnShift, rowShift;
    int lower;              // WidePixels from an entry to its lower row's pair
    bool still;

    explicit PatternWalk(const GridSampler *s)
        : entries(s->pairs->entries), u(static_cast<uint32_t>(s->tapU[0])),
          v(static_cast<uint32_t>(s->tapV[0])), du(static_cast<uint32_t>(s->du)),
          dv(static_cast<uint32_t>(s->dv)), vMask(s->vMask),
          columnMask(s->uMask << s->pairs->entryShift), columnShift(16 - s->pairs->entryShift),
          rowShift(s->pairs->entryShift), lower(s->pairs->entryShift == 2 ? 2 : 0)
    {
        while ((1u << (rowShift - s->pairs->entryShift)) < s->pairs->width)
            ++rowShift;
        still = dv == 0 || vMask == 0;
        row = entries + (((v >> 16) & vMask) << rowShift);
    }

    // The entry of the next sample: the pair of its pixel (halved) and the
    // next column's, then, in blocks, the lower row's pair.
    const WidePixel *Next()
    {
        u += du;
        const uint32_t column = (u >> columnShift) & columnMask;
        if (still)
            return row + column;
        v += dv;
        return entries + (((v >> 16) & vMask) << rowShift) + column;
    }
};

// Leaves the record as n reference samples would.
inline void PatternWalkSettle(GridSampler *s, int n)
{
    if (s->variant == kGridBilinear) {
        s->fracU = static_cast<uint16_t>(s->fracU + static_cast<uint32_t>(n) * s->fracStepU);
        s->fracV = static_cast<uint16_t>(s->fracV + static_cast<uint32_t>(n) * s->fracStepV);
        GridSettle(s, 4, n);
    } else if (s->variant == kGridLinearU) {
        s->fracU = static_cast<uint16_t>(s->fracU + static_cast<uint32_t>(n) * s->fracStepU);
        GridSettle(s, 2, n);
    } else {
        GridSettle(s, 1, n);
    }
}

}  // namespace zu
