// The vector row loops of ZuRastViews: the row in chunks summed in a buffer
// of lane-ordered pixels, each view added only where its window may reach
// (rast_views.h gives why the order of views may change), the lowest bits
// cleared once more before the last view. Where the row has a period, its
// pixels go in tiles of four pixels a period apart, which reach nearly the
// same views, so most views skip most tiles; the rest of the row goes in
// blocks of consecutive pixels. 32-bit views of either channel order go
// through the level's vector loops, other views and the pixels behind the
// last whole block through the reference arithmetic.
#pragma once

#include <cstdint>

#include "raster/rast_composite.h"
#include "raster/rast_views.h"

namespace zu {

// Pixels 0 to tiles * 4 * period - 1 of a chunk lie in the sum buffer by
// tiles of four periods, each period's pixel r with those one, two and
// three periods on: pixel j * period + r of a tile at 4 * r + j. Calls
// f(x, slot) for each pixel x of the tiles.
template <class F>
inline void RastViewsForTiled(int tiles, int period, F f)
{
    for (int t = 0, base = 0; t < tiles; ++t, base += 4 * period)
        for (int j = 0; j < 4; ++j)
            for (int r = 0; r < period; ++r)
                f(base + j * period + r, base + 4 * r + j);
}

// Where pixel x of the tiles lies in the sum buffer (RastViewsForTiled).
inline int RastViewsPeriodSlot(int x, int period)
{
    const int base = x / (4 * period) * 4 * period, y = x - base;
    return base + 4 * (y % period) + y / period;
}

// The SSE2 pieces that every vector level shares (rast_views_sse2.cpp).
// Pixels i0 to i0 + n - 1 of the destination into sum (tiled as above for
// tiles of four periods), each colour lane's lowest bit and the alpha lane
// cleared.
void RastViewsLoadSse2(const RastViewsRow &row, int i0, int n, int tiles, int period,
                       WidePixel *sum);
// Each colour lane's lowest bit of n pixels cleared.
void RastViewsClearLowSse2(WidePixel *sum, int n);
// n pixels of sum (tiled alike) into the destination from pixel i0 on.
void RastViewsStoreSse2(const RastViewsRow &row, int i0, int n, int tiles, int period,
                        const WidePixel *sum);

// True when a level's vector loop adds view v: 32-bit pixels, blue or red
// first, or 64-bit ones blue first (among them the samples of scaled views).
inline bool RastViewsVectorView(const RastViewsLane &v)
{
    return v.format == PxfBgra32 || v.format == PxfRgba32 || v.format == PxfBgra64;
}

// View v's products at n pixels whose first lies at the mask position u
// and source pixel src, added into sum with saturation.
inline void RastViewsAddScalar(const RastViewsLane &v, uint32_t mask, const RastCompositor &c,
                               uint64_t u, const unsigned char *src, WidePixel *sum, int n)
{
    const WidePixel zero = {{0, 0, 0, 0}};
    for (int i = 0; i < n; ++i, u += v.step, src += v.bytes) {
        WidePixel s1;
        v.load(src, &s1);
        const WidePixel p = RastComposite(c, s1, RastViewsMaskSample(v, mask, u), zero);
        for (int l = 0; l < 3; ++l)
            sum[i].lane[l] = SatLane(static_cast<uint32_t>(sum[i].lane[l]) + p.lane[l]);
    }
}

// The row loop of a level whose vector loops add a 32-bit view to whole
// blocks, addBlocks(v, mask, c, u, src, sum, blocks), and, where the row
// has a period, to whole tiles of four periods, addPeriods(v, mask, c,
// period, u, src, sum, tiles).
template <class AddBlocks, class AddPeriods>
void RastViewsRowBlocks(const RastViewsRow &row, AddBlocks addBlocks, AddPeriods addPeriods)
{
    WidePixel *sum = row.sum;
    const int period = row.period;
    for (int i0 = 0; i0 < row.count; i0 += kRastViewsChunk) {
        const int n = row.count - i0 < kRastViewsChunk ? row.count - i0 : kRastViewsChunk;
        const int tiles = period > 0 ? n / (4 * period) : 0, tiled = tiles * 4 * period;
        const int blocks = (n - tiled) / kRastViewsBlock;
        const int whole = tiled + blocks * kRastViewsBlock;
        RastViewsLoadSse2(row, i0, n, tiles, period, sum);
        for (int k = 0; k < row.views; ++k) {
            const RastViewsLane &v = row.lanes[k];
            if (k > 0 && k == row.views - 1)
                RastViewsClearLowSse2(sum, n);
            const uint64_t u = v.start + static_cast<uint64_t>(i0) * v.step;
            const unsigned char *src = v.src + static_cast<ptrdiff_t>(i0) * v.bytes;
            if (!RastViewsVectorView(v)) {
                // Other views pixel by pixel, in tile order where tiled.
                RastViewsForTiled(tiles, period, [&](int x, int slot) {
                    RastViewsAddScalar(v, row.mask, row.comp, u + static_cast<uint64_t>(x) * v.step,
                                       src + static_cast<ptrdiff_t>(x) * v.bytes, sum + slot, 1);
                });
                uint64_t at = u + static_cast<uint64_t>(tiled) * v.step;
                for (int b = 0; b < blocks; ++b, at += kRastViewsBlock * v.step)
                    if (RastViewsReaches(v, row.mask, at))
                        RastViewsAddScalar(
                            v, row.mask, row.comp, at,
                            src + static_cast<ptrdiff_t>(tiled + b * kRastViewsBlock) * v.bytes,
                            sum + tiled + b * kRastViewsBlock, kRastViewsBlock);
            } else {
                if (tiles > 0)
                    addPeriods(v, row.mask, row.comp, period, u, src, sum, tiles);
                addBlocks(v, row.mask, row.comp, u + static_cast<uint64_t>(tiled) * v.step,
                          src + static_cast<ptrdiff_t>(tiled) * v.bytes, sum + tiled, blocks);
            }
            RastViewsAddScalar(v, row.mask, row.comp, u + static_cast<uint64_t>(whole) * v.step,
                               src + static_cast<ptrdiff_t>(whole) * v.bytes, sum + whole, n - whole);
        }
        RastViewsStoreSse2(row, i0, n, tiles, period, sum);
    }
}

}  // namespace zu
