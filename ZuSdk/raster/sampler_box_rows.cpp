// The kept source rows of halving box runs: the lines of each run position
// and which one a row takes. The conversion and the taps are the box runs'.
#include "raster/sampler_box_rows.h"

#include <cstdlib>

#include "raster/rast_kernels.h"

namespace zu {

// The count rounds up, so a span of kRastRun + 1 gets 2 slots; the 64-bit sum cannot wrap, and a
// widest of 0 makes every BoxRowFind return null.
BoxRowCache::BoxRowCache(uint32_t widest)
    : slots(static_cast<int>((static_cast<uint64_t>(widest) + kRastRun - 1) / kRastRun))
{
}

BoxRowCache::~BoxRowCache() { std::free(lines); }

BoxRowLine *BoxRowFind(BoxRowCache *cache, int slot, int64_t row, int32_t x0, int32_t groups,
                       bool alpha, bool *fresh)
{
    if (slot < 0 || slot >= cache->slots || groups < 1 || 8 * groups + 1 > kBoxLineColumns)
        return nullptr;
    if (!cache->lines) {
        // A failed allocation is remembered, so later runs go straight to the source without
        // trying malloc again.
        if (cache->failed)
            return nullptr;
        void *mem = std::malloc(static_cast<size_t>(cache->slots) * sizeof cache->lines[0]);
        if (!mem) {
            cache->failed = true;
            return nullptr;
        }
        cache->lines = static_cast<BoxRowLine(*)[kBoxRowLines]>(mem);
        // malloc leaves the lines unset: row -1 matches no image row, and the planes stay unset
        // until a caller fills them.
        for (int i = 0; i < cache->slots; ++i)
            for (BoxRowLine &line : cache->lines[i])
                line.row = -1, line.used = 0;
    }
    BoxRowLine *lines = cache->lines[slot];
    BoxRowLine *oldest = &lines[0];
    const uint32_t now = ++cache->clock;
    for (int i = 0; i < kBoxRowLines; ++i) {
        BoxRowLine &line = lines[i];
        if (line.row == row && line.x0 == x0 && line.groups == groups && line.alpha == alpha) {
            line.used = now;
            *fresh = false;
            return &line;
        }
        // Ages are unsigned differences, so they survive the clock wrapping: used 0xFFFFFFFE at
        // now 1 is age 3.
        if (now - line.used > now - oldest->used)
            oldest = &line;
    }
    // The line counts as a hit from here on, so the caller must convert its pixels before anything
    // reads them.
    oldest->row = row;
    oldest->x0 = x0;
    oldest->groups = groups;
    oldest->alpha = alpha;
    oldest->used = now;
    *fresh = true;
    return oldest;
}

void BoxSampleRunRows(BoxSampler *s, BoxRowCache *cache, int slot, WidePixel *out, int n)
{
    const BoxKernels &k = BoxKernelsInUse();
    const PixelFormat f = s->layout->code;
    // RGBA runs through the BGRA kernel, then has red and blue swapped in its n results.
    if (k.bgra32Rows && (f == PxfBgra32 || (f == PxfRgba32 && k.swapRedBlue))) {
        k.bgra32Rows(s, cache, slot, out, n);
        if (f == PxfRgba32)
            k.swapRedBlue(out, n);
    } else {
        BoxSampleRun(s, out, n);
    }
}

}  // namespace zu
