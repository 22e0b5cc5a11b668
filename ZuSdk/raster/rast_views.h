// Internals of ZuRastViews: one destination row of many views that add
// through windows of one view mask, each block of pixels reading only the
// views whose windows reach it.
#pragma once

#include <cstdint>

#include "platform/bits.h"
#include "raster/rast_quad.h"

namespace zu {

// Adds through one mask are order-free but for one rule: with every product
// P_k of view k at a lane (a multiple of 4, at least 0), the N adds give
// min(0xFFFF, (d & ~1) + sum of P_k), its lowest bit cleared when the last
// view's P is 0 (a saturated sum keeps 0xFFFF only when the last view adds
// something). So the row loops add the views one at a time over the whole
// row, each only where its window may reach, with saturating adds, and
// clear the lowest bits once more before the last view.

// The pixels the row loops take together: a view is added to a block of
// them where its taps at any of them may meet a mask texel other than 0.
constexpr int kRastViewsBlock = 8;
// The pixels of a row summed at once in the row loops' buffer.
constexpr int kRastViewsChunk = 1024;

// One view of a row.
struct RastViewsLane {
    const unsigned char *src;      // the view's pixel under the row's first pixel
    PixelFormat format;            // the view's layout code
    PixelLoadRoutine load;
    int32_t bytes;                 // the view's bytes per pixel
    int32_t stride;                // from its row to the next (fetched ahead)
    int32_t linear;                // 1: the mask sampled linearly along u, 0: nearest
    uint64_t start, step;          // its mask position at the first pixel and per pixel (16.16)
    const WidePixel *pairs;        // its mask row: texel c halved at 2c, texel c + 1 at 2c + 1
    const WidePixel *texels;       // its mask row's texels as loaded
    // Per column c, 0 to twice the mask's width: how many of the columns
    // before c (counted round the row twice) hold a texel other than 0 in a
    // colour lane.
    const uint32_t *nonZero;
    // The columns past a block's lowest first tap that its taps may read;
    // at least the mask's width when every block must take the view.
    uint32_t span;
    // For the row's period: how far (16.16, wrapped to the mask's width and
    // signed) its position moves over period pixels.
    int64_t drift;
};

// A row: count pixels from dst on, each view k's mask position at pixel i
// lanes[k].start + i * lanes[k].step, wrapped by the mask's width.
struct RastViewsRow {
    unsigned char *dst;            // the row's first pixel (64-bit, read and written whole)
    const PixelLayout *dstLayout;
    int count;                     // pixels
    int views;                     // at least 1
    const RastViewsLane *lanes;
    uint32_t mask;                 // mask width - 1
    RastCompositor comp;           // an add
    WidePixel *sum;                // room for kRastViewsChunk pixels, 32-byte aligned
    // Pixels after which every view's mask position comes back to nearly
    // the same place (0: none): pixels a period apart reach the same views,
    // so loops that take four of them together skip most views.
    int period;
};

// The most pixels a period may have.
constexpr int kRastViewsPeriodMax = 32;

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

// View v's mask sample at the position u.
inline WidePixel RastViewsMaskSample(const RastViewsLane &v, uint32_t mask, uint64_t u)
{
    const uint32_t col = static_cast<uint32_t>(u >> 16) & mask;
    return v.linear ? RastViewsLinear(v.pairs + 2 * col, static_cast<uint16_t>(u)) : v.texels[col];
}

// Whether view v's taps may meet a texel other than 0 at some pixel of the
// block whose first pixel lies at u.
inline bool RastViewsSpanReaches(const RastViewsLane &v, uint32_t mask, uint32_t low,
                                 uint32_t span)
{
    const uint32_t c = (low >> 16) & mask;
    return v.nonZero[c + span + 1] != v.nonZero[c];
}

inline bool RastViewsReaches(const RastViewsLane &v, uint32_t mask, uint64_t u)
{
    if (v.span > mask)
        return true;
    // Positions fall along a block whose step is negative.
    const uint64_t low = static_cast<int64_t>(v.step) < 0 ? u + (kRastViewsBlock - 1) * v.step : u;
    return RastViewsSpanReaches(v, mask, static_cast<uint32_t>(low), v.span);
}

// The pixels r (bit r) of a period, 0 to period - 1, at which or at some
// multiple of period pixels further, up to 4 * tiles periods, view v's taps
// may meet a texel other than 0, with the mask position u at pixel 0.
inline uint32_t RastViewsPeriodReach(const RastViewsLane &v, uint32_t mask, int period,
                                     int tiles, uint32_t u)
{
    const uint64_t drift = v.drift < 0 ? 0 - static_cast<uint64_t>(v.drift)
                                       : static_cast<uint64_t>(v.drift);
    const uint64_t along = static_cast<uint64_t>(4 * tiles - 1) * drift;
    const uint64_t span = ((0xFFFF + along) >> 16) + 1;
    if (span > mask)
        return period >= 32 ? ~0u : (1u << period) - 1;
    const uint32_t back = v.drift < 0 ? static_cast<uint32_t>(0 - along) : 0;
    uint32_t bits = 0;
    for (int r = 0; r < period; ++r, u += static_cast<uint32_t>(v.step))
        if (RastViewsSpanReaches(v, mask, u + back, static_cast<uint32_t>(span)))
            bits |= 1u << r;
    return bits;
}

void RastViewsRowReference(const RastViewsRow &row);
void RastViewsRowSse2(const RastViewsRow &row);
void RastViewsRowAvx2(const RastViewsRow &row);

// For tests: every call whose views allow it takes the row loops, also
// where one call per view would be chosen.
void RastViewsAlwaysTogether(bool on);

// The row through the fastest variant the processor allows.
void RastViewsRowRun(const RastViewsRow &row);

}  // namespace zu
