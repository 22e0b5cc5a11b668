// Internals of ZuRastViews: one destination row of many views that add
// through windows of one view mask, each sub-pixel reading only the views
// whose windows reach it.
#pragma once

#include <cstdint>

#include "platform/bits.h"
#include "raster/rast_quad.h"

namespace zu {

// The most views one row composites together; calls with more draw the
// views one after the other.
constexpr int kRastViewsMax = 64;

// One view of a row.
struct RastViewsLane {
    const unsigned char *src;      // the view's pixel under the row's first pixel
    PixelLoadRoutine load;
    int32_t bytes;                 // the view's bytes per pixel
    int32_t linear;                // 1: the mask sampled linearly along u, 0: nearest
    uint64_t delta;                // its mask position less view 0's, 16.16
    const WidePixel *pairs;        // its mask row: texel c halved at 2c, texel c + 1 at 2c + 1
    const WidePixel *texels;       // its mask row's texels as loaded
};

// A row: at pixel i view 0's first mask tap lies at start + i * step (16.16);
// view k's at that plus lanes[k].delta, both wrapped by the mask's width.
// reach[c] has bit k set when view k's taps may read a texel other than 0
// (in a colour lane) while view 0's first tap lies in column c; any view
// whose bit is clear adds nothing there but the clearing of each colour
// lane's lowest bit.
struct RastViewsRow {
    unsigned char *dst;            // the row's first pixel (64-bit, read and written whole)
    const PixelLayout *dstLayout;
    int count;                     // pixels
    int views;                     // 1 to kRastViewsMax
    const RastViewsLane *lanes;
    const uint64_t *reach;
    uint64_t start, step;
    uint32_t mask;                 // mask width - 1
    RastCompositor comp;           // an add
};

typedef void (*RastViewsRowFunction)(const RastViewsRow &row);

// The linear sample along u of a halved pair of texels with the fraction f.
inline WidePixel RastViewsLinear(const WidePixel *pair, uint16_t f)
{
    const uint32_t fu = f >> 1, gu = 0x7FFFu - fu;
    WidePixel out;
    for (int l = 0; l < 4; ++l) {
        const uint32_t r = (((gu * pair[0].lane[l]) >> 16) << 2) +
                           (((fu * pair[1].lane[l]) >> 16) << 2);
        out.lane[l] = static_cast<uint16_t>(r > 0xFFFFu ? 0xFFFFu : r);
    }
    return out;
}

// The lowest set bit of a non-zero word.
inline int RastViewsLowest(uint64_t bits)
{
    const uint32_t low = static_cast<uint32_t>(bits);
    return low ? PlatTrailingZeros(low) : 32 + PlatTrailingZeros(static_cast<uint32_t>(bits >> 32));
}

void RastViewsRowReference(const RastViewsRow &row);
void RastViewsRowSse2(const RastViewsRow &row);
void RastViewsRowAvx2(const RastViewsRow &row);

// For tests: every call whose views allow it takes the row loops, also
// where one call per view would be faster.
void RastViewsAlwaysTogether(bool on);

// The row through the fastest variant the processor allows.
void RastViewsRowRun(const RastViewsRow &row);

}  // namespace zu
