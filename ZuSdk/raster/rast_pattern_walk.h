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
    const WidePixel (*quad)[4];
    const WidePixel (*row)[4];   // the one row read while v stands still
    uint32_t u, v, du, dv, uMask, vMask;
    int widthShift;
    bool still;

    explicit PatternWalk(const GridSampler *s)
        : quad(s->pairs->quad), u(static_cast<uint32_t>(s->tapU[0])),
          v(static_cast<uint32_t>(s->tapV[0])), du(static_cast<uint32_t>(s->du)),
          dv(static_cast<uint32_t>(s->dv)), uMask(s->uMask), vMask(s->vMask), widthShift(0)
    {
        while ((1u << widthShift) < s->pairs->width)
            ++widthShift;
        still = dv == 0 || vMask == 0;
        row = quad + (((v >> 16) & vMask) << widthShift);
    }

    // The pair of the next sample: its pixel (halved) and the next column's,
    // the first half of its block.
    const WidePixel *Next()
    {
        u += du;
        if (still)
            return row[(u >> 16) & uMask];
        v += dv;
        return quad[(((v >> 16) & vMask) << widthShift) + ((u >> 16) & uMask)];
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
