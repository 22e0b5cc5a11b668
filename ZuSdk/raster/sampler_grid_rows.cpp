// The kept row blends of bilinear walks that move along u only: which runs
// qualify, which lines they find or fill, and the samples near the image's
// edges, whose clamped taps the vector loops leave to the reference's rule.
#include "raster/sampler_grid_rows.h"

#include <cstdlib>

#include "raster/rast_kernels.h"
#include "raster/sampler_grid_taps.h"

namespace zu {
namespace {

// The halved lanes of a 32-bit pixel read as BGRA, as the vector loops
// read it: each byte v becomes v * 0x0101, then halved.
inline void HalvedPixel(const unsigned char *p, uint32_t *lane)
{
    for (int l = 0; l < 4; ++l)
        lane[l] = (p[l] * 0x0101u) >> 1;
}

// The upper-row blend of the sample at 16.16 position p: the reference's
// taps at p and p + 0xFFFF, wrapped or clamped as it does.
void RowLerpAt(const GridSampler &s, const unsigned char *row, uint64_t p, WidePixel *out)
{
    const int64_t c0 = GridIndex(p, s.uMask, s.uLast), c1 = GridIndex(p + 0xFFFF, s.uMask, s.uLast);
    uint32_t t0[4], t1[4];
    HalvedPixel(row + static_cast<ptrdiff_t>(c0) * s.bytes, t0);
    HalvedPixel(row + static_cast<ptrdiff_t>(c1) * s.bytes, t1);
    const uint32_t f = static_cast<uint16_t>(p) >> 1, g = 0x7FFFu - f;
    for (int l = 0; l < 4; ++l)
        out->lane[l] = static_cast<uint16_t>(((g * t0[l]) >> 16) + ((f * t1[l]) >> 16));
}

// True when the pixel pair at sample k's column lies inside the row, so that
// the vector loops may read both pixels with one load.
inline bool PairInside(uint64_t u, uint64_t du, int k, int64_t last)
{
    const int64_t c = static_cast<int64_t>(u + du * static_cast<uint64_t>(k)) >> 16;
    return c >= 0 && c < last;
}

// Fills line with the blends of n samples of s along row.
void FillLine(const GridSampler &s, const GridKernels &k, const unsigned char *row, GridRowLine *line,
              int n)
{
    line->row = row;
    line->u = s.tapU[0];
    line->du = s.du;
    line->n = n;
    const uint64_t u = s.tapU[0], du = s.du;
    // Positions move linearly, so the samples whose pairs lie inside are one
    // stretch [first, end); far-off walks are left to the reference's rule.
    const int64_t kNear = INT64_C(1) << 50;
    const int64_t su = static_cast<int64_t>(u), sdu = static_cast<int64_t>(du);
    int first = 1, end = n + 1;
    if (su <= -kNear || su >= kNear || sdu <= -kNear / 65536 || sdu >= kNear / 65536) {
        end = first;
    } else {
        while (first < end && !PairInside(u, du, first, s.uLast))
            ++first;
        while (end > first && !PairInside(u, du, end - 1, s.uLast))
            --end;
    }
    for (int i = 1; i < first; ++i)
        RowLerpAt(s, row, u + du * static_cast<uint64_t>(i), &line->h[i - 1]);
    if (end > first)
        k.rowLerp(row, u + du * static_cast<uint64_t>(first - 1), du, s.uLast, &line->h[first - 1],
                  end - first);
    for (int i = end; i <= n; ++i)
        RowLerpAt(s, row, u + du * static_cast<uint64_t>(i), &line->h[i - 1]);
}

inline bool Holds(const GridRowLine &line, const GridSampler &s, const unsigned char *row, int n)
{
    return line.row == row && line.u == s.tapU[0] && line.du == s.du && line.n == n;
}

bool Allocate(GridRowCache *cache)
{
    if (cache->lines)
        return true;
    if (cache->failed || cache->slots <= 0)
        return false;
    void *mem = std::malloc(static_cast<size_t>(cache->slots) * sizeof cache->lines[0]);
    if (!mem) {
        cache->failed = true;
        return false;
    }
    cache->lines = static_cast<GridRowLine(*)[2]>(mem);
    for (int i = 0; i < cache->slots; ++i)
        cache->lines[i][0].row = cache->lines[i][1].row = nullptr;
    return true;
}

}  // namespace

GridRowCache::GridRowCache(uint32_t widest)
    : slots(static_cast<int>((static_cast<uint64_t>(widest) + kRastRun - 1) / kRastRun))
{
}

GridRowCache::~GridRowCache() { std::free(lines); }

void GridSampleRunRows(GridSampler *s, GridRowCache *cache, int slot, WidePixel *out, int n)
{
    const GridKernels &k = GridKernelsInUse();
    const bool serves = n > 0 && n <= kRastRun && slot >= 0 && slot < cache->slots &&
                        s->variant == kGridBilinear && s->dv == 0 && s->uMask == kNoWrap &&
                        (s->format == PxfBgra32 || (s->format == PxfRgba32 && k.swapRedBlue)) && k.rowLerp &&
                        k.rowBlend;
    if (!serves || !Allocate(cache)) {
        GridSampleRun(s, out, n);
        return;
    }
    // The upper row holds taps 0 and 1, the lower one taps 3 and 2.
    const unsigned char *upper =
        s->pixels + static_cast<ptrdiff_t>(GridIndex(s->tapV[0], s->vMask, s->vLast)) * s->stride;
    const unsigned char *lower =
        s->pixels + static_cast<ptrdiff_t>(GridIndex(s->tapV[3], s->vMask, s->vLast)) * s->stride;
    GridRowLine *lines = cache->lines[slot];
    int a = Holds(lines[0], *s, upper, n) ? 0 : (Holds(lines[1], *s, upper, n) ? 1 : -1);
    int b = Holds(lines[0], *s, lower, n) ? 0 : (Holds(lines[1], *s, lower, n) ? 1 : -1);
    // Rows are drawn downwards, so a missing line replaces the one this run
    // does not need; the lower row is the one the next rows will want.
    if (a < 0 && b < 0) {
        a = 0;
        b = upper == lower ? 0 : 1;
        FillLine(*s, k, upper, &lines[a], n);
        if (b != a)
            FillLine(*s, k, lower, &lines[b], n);
    } else if (a < 0) {
        a = 1 - b;
        FillLine(*s, k, upper, &lines[a], n);
    } else if (b < 0) {
        b = 1 - a;
        FillLine(*s, k, lower, &lines[b], n);
    }
    k.rowBlend(lines[a].h, lines[b].h, s->fracV, out, n);
    if (s->format == PxfRgba32)
        k.swapRedBlue(out, n);
    s->fracU = static_cast<uint16_t>(s->fracU + static_cast<uint32_t>(n) * s->fracStepU);
    GridSettle(s, 4, n);
}

}  // namespace zu
