// Box runs that halve their source along rows, with AVX2: the weights of a
// group worked out once, the pixels of a tap every other one of a 16-pixel
// window, and, where the rows are kept (sampler_box_rows.h), one load per tap
// and channel. Include only from files built for the 64-bit target.
#pragma once

#include "platform/simd.h"
#include "raster/sampler.h"
#include "raster/sampler_box_rows.h"
#include "raster/sampler_box_steps.h"
#include "raster/sampler_math.h"

#if defined(ZU_SIMD_RAST_AVX2)

#include "raster/sampler_box_avx2_core.h"

namespace zu {
namespace avx2 {

// Runs that halve their source along rows: two pixels per sample, the row
// and the box size fixed. Every position is then an exact add away from the
// last, so in each group of eight boxes that lie inside the image the
// samples sit at the same distances from their taps: the weights and their
// sum are worked out once, from the first such group, as the reference
// works them out. The eight pixels of a tap are every other one of a
// 16-pixel window: two loads and one shuffle, lanes in the order samples
// 0, 1, 4, 5 | 2, 3, 6, 7, put right once at the end.
constexpr int kHalvingTaps = 16;
struct HalvingRun {
    bool on = false, weighed = false;
    int32_t nx = 0, ny = 0, y0 = 0;   // nx from the first group inside
    __m256 w[kHalvingTaps];           // each tap's weight in every lane, row by row
    __m256 factor;
};

inline bool IsFloat(double x) { return static_cast<double>(static_cast<float>(x)) == x; }

ZU_AVX2 inline void HalvingSetup(const BoxSampler &s, int n, HalvingRun *h)
{
    h->on = false;
    h->weighed = false;
    h->factor = _mm256_set1_ps(1.0f);
    if (s.du != 2.0f || s.dv != 0.0f || s.dhu != 0.0f || s.dhv != 0.0f || !(s.u >= 0.0f) ||
        !(s.hu >= 0.0f) || !(s.hv >= 0.0f) || !(s.v == s.v))
        return;
    // Every position of the run and its box's edges are floats as they
    // stand (the values between the ends need no more bits than those at
    // the ends), and whole columns and their centres are floats too.
    const double u = s.u, hu = s.hu, end = u + 2.0 * n;
    if (!(end + hu < 4194304.0) || !IsFloat(end) || !IsFloat(u - hu) || !IsFloat(u + hu) ||
        !IsFloat(end - 2.0 - hu) || !IsFloat(end - 2.0 + hu))
        return;
    const BoxBounds b = BoxBoundsAt(s);
    h->y0 = b.y0;
    h->ny = b.y1 - b.y0 + 1;
    h->on = h->ny >= 1 && h->ny <= kHalvingTaps;
}

// The reference's weights for a sample at u whose box starts at column x0.
ZU_AVX2 inline void HalvingWeigh(const BoxSampler &s, int32_t x0, HalvingRun *h)
{
    float weights = 0.0f;
    for (int32_t ty = 0; ty < h->ny; ++ty) {
        const float dy2 = BoxRowDistance2(h->y0 + ty, s.v);
        for (int32_t tx = 0; tx < h->nx; ++tx) {
            const float weight = BoxTapWeight(x0 + tx, s.u, dy2);
            h->w[ty * h->nx + tx] = _mm256_set1_ps(weight);
            weights = RoundF(weights + weight);
        }
    }
    h->factor = _mm256_set1_ps(weights > 0.0f ? RoundF(1.0f / weights) : 1.0f);
    h->weighed = true;
}

// The eight pixels of a halving tap: every other one of 16 from at.
ZU_AVX2_INLINE inline __m256i HalvingPixels(const unsigned char *at)
{
    const float *f = reinterpret_cast<const float *>(at);
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_loadu_ps(f), _mm256_loadu_ps(f + 8), 0x88));
}

// One tap of a halving group: its pixels weighted by w and added to the
// channel sums (alpha's only when Alpha).
template <bool Alpha>
ZU_AVX2_INLINE inline void HalvingTap(const unsigned char *at, __m256 w, __m256 sum[4])
{
    const __m256i px = HalvingPixels(at);
    sum[0] = _mm256_add_ps(sum[0], _mm256_mul_ps(w, ChannelOf(px, Pick(0))));
    sum[1] = _mm256_add_ps(sum[1], _mm256_mul_ps(w, ChannelOf(px, Pick(1))));
    sum[2] = _mm256_add_ps(sum[2], _mm256_mul_ps(w, ChannelOf(px, Pick(2))));
    if (Alpha)
        sum[3] = _mm256_add_ps(sum[3], _mm256_mul_ps(w, ChannelOf(px, Pick(3))));
}

// The rows are read in parallel streams, which the processor's own
// prefetching serves less well than one.
ZU_AVX2_INLINE inline void HalvingPrefetch(const unsigned char *row)
{
    _mm_prefetch(reinterpret_cast<const char *>(row + kPrefetchAhead), _MM_HINT_T0);
}

// The sums of a halving group into out, lanes back in sample order.
template <bool Alpha>
ZU_AVX2_INLINE inline void HalvingStore(__m256 sum[4], __m256 factor, WidePixel *out)
{
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l)
        sum[l] = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(sum[l]), 0xD8));
    StoreSamples8<Alpha>(sum, factor, out, 8);
}

// The taps of a halving group whose first box starts at row: the 3 x 3 box
// of an exact halving unrolled whole, one channel after the other, so that
// its nine pixel registers stay live and nothing converted waits in memory;
// any other size in loops. A sum starts at its first product: the products
// are never -0 or NaN, so adding them to 0 changes nothing.
template <bool Alpha>
ZU_AVX2 inline void HalvingTaps3x3(const unsigned char *row, int32_t stride, const HalvingRun &h,
                                   WidePixel *out)
{
    __m256i px[9];
#pragma GCC unroll 3
    for (int ty = 0; ty < 3; ++ty, row += stride) {
        HalvingPrefetch(row);
#pragma GCC unroll 3
        for (int tx = 0; tx < 3; ++tx)
            px[ty * 3 + tx] = HalvingPixels(row + 4 * tx);
    }
    __m256 sum[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(),
                     _mm256_setzero_ps()};
#pragma GCC unroll 4
    for (int c = 0; c < (Alpha ? 4 : 3); ++c) {
        const __m256i pick = Pick(c);
        __m256 total = _mm256_mul_ps(h.w[0], ChannelOf(px[0], pick));
#pragma GCC unroll 8
        for (int k = 1; k < 9; ++k)
            total = _mm256_add_ps(total, _mm256_mul_ps(h.w[k], ChannelOf(px[k], pick)));
        sum[c] = total;
    }
    HalvingStore<Alpha>(sum, h.factor, out);
}

template <bool Alpha>
ZU_AVX2 inline void HalvingTapsAny(const unsigned char *row, int32_t stride, const HalvingRun &h,
                                   WidePixel *out)
{
    __m256 sum[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(),
                     _mm256_setzero_ps()};
    for (int32_t ty = 0; ty < h.ny; ++ty, row += stride) {
        HalvingPrefetch(row);
        for (int32_t tx = 0; tx < h.nx; ++tx)
            HalvingTap<Alpha>(row + 4 * tx, h.w[ty * h.nx + tx], sum);
    }
    HalvingStore<Alpha>(sum, h.factor, out);
}

// The stretch of a halving run whose groups have 3 x 3 boxes inside the
// image with room for their windows: from sample first on, groups groups,
// the first box starting at column x0. Its three rows are kept as float
// channels (BoxRowLine) from x0 on. Rows new to the cache are converted as
// the groups reach them, so that reading the source overlaps with the taps.
struct HalvingLines {
    int first, groups;
    int32_t x0;
    BoxRowLine *row[3];               // the lines of the three rows
    int fresh;                        // how many of them are new to the cache:
    const unsigned char *source[3];   // their pixels
    BoxRowLine *line[3];              // and their lines
    int32_t converted;                // groups of the new lines converted so far
};

// Finds the stretch. Positions advance by exact adds in a halving run, so
// group k's first sample lies at u + 16k, its box 16k columns on from the
// first group's once its left edge is not below 0 (the box's size then
// stays the same). False when there is none.
ZU_AVX2 inline bool HalvingStretch(const BoxSampler &s, const HalvingRun &h, int n,
                                  HalvingLines *lines)
{
    if (h.ny != 3)
        return false;
    int k = 0;
    float u = s.u;
    for (; k + 8 <= n && !(RoundF(u - s.hu) >= 0.0f); k += 8)
        u = RoundF(u + 16.0f);
    if (k + 8 > n)
        return false;
    const int64_t x0 = TruncSat(RoundF(u - s.hu));
    if (TruncSat(RoundF(u + s.hu)) - x0 + 1 != 3 || x0 + 2 + 15 > s.maxX)
        return false;
    const int64_t room = (s.maxX - 17 - x0) / 16 + 1;   // groups up to the right edge
    const int64_t left = (n - k) / 8;
    lines->first = k;
    lines->groups = static_cast<int>(room < left ? room : left);
    lines->x0 = static_cast<int32_t>(x0);
    return true;
}

// Bytes ahead of a row that its conversion asks the cache for: the rows are
// read once, from memory, in short stretches.
constexpr int kConvertPrefetchAhead = 2048;

// Converts group g of a line from its row's pixels: the group's 16 columns
// split into even and odd ones; for g == groups, the column after the last
// group (its last sample's third taps).
template <bool Alpha>
ZU_AVX2_INLINE inline void HalvingConvert(const unsigned char *row, BoxRowLine *line, int32_t g)
{
    const unsigned char *at = row + 4 * (static_cast<ptrdiff_t>(line->x0) + 16 * g);
    if (g == line->groups) {
        for (int c = 0; c < (Alpha ? 4 : 3); ++c)
            line->plane[c][0][8 * g] = static_cast<float>(at[c] * 0x0101u);
        return;
    }
    _mm_prefetch(reinterpret_cast<const char *>(at + kConvertPrefetchAhead), _MM_HINT_T0);
    const __m256 a = _mm256_loadu_ps(reinterpret_cast<const float *>(at));
    const __m256 b = _mm256_loadu_ps(reinterpret_cast<const float *>(at + 32));
    // Columns 0, 2, 8, 10 | 4, 6, 12, 14 put in order (and the odd ones).
    const __m256i even =
        _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88)), 0xD8);
    const __m256i odd =
        _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD)), 0xD8);
#pragma GCC unroll 4
    for (int c = 0; c < (Alpha ? 4 : 3); ++c) {
        _mm256_storeu_ps(&line->plane[c][0][8 * g], ChannelOf(even, Pick(c)));
        _mm256_storeu_ps(&line->plane[c][1][8 * g], ChannelOf(odd, Pick(c)));
    }
}

// Converts the new rows' groups up to and including g, and kConvertAhead
// more: a load of a third tap spans two stores, which the processor cannot
// forward while they are still in flight.
constexpr int32_t kConvertAhead = 3;
template <bool Alpha>
ZU_AVX2_INLINE inline void HalvingConvertTo(HalvingLines *lines, int32_t g)
{
    const int32_t to = g + kConvertAhead < lines->groups ? g + kConvertAhead : lines->groups;
    for (; lines->converted <= to; ++lines->converted)
        for (int r = 0; r < lines->fresh; ++r)
            HalvingConvert<Alpha>(lines->source[r], lines->line[r], lines->converted);
}

// The kept rows of a halving run, or null when the run has no stretch or
// the cache no room.
ZU_AVX2 inline HalvingLines *HalvingKeep(const BoxSampler &s, const HalvingRun &h, int n,
                                         bool alpha, BoxRowCache *cache, int slot,
                                         HalvingLines *lines)
{
    if (!cache || !h.on || !HalvingStretch(s, h, n, lines))
        return nullptr;
    lines->converted = 0;
    lines->fresh = 0;
    for (int ty = 0; ty < 3; ++ty) {
        bool fresh = false;
        BoxRowLine *line =
            BoxRowFind(cache, slot, h.y0 + ty, lines->x0, lines->groups, alpha, &fresh);
        if (!line)
            return nullptr;
        lines->row[ty] = line;
        if (fresh) {
            lines->source[lines->fresh] = s.pixels + static_cast<ptrdiff_t>(h.y0 + ty) * s.stride;
            lines->line[lines->fresh++] = line;
        }
    }
    return lines;
}

// A halving group from the kept rows, at entry at of their planes: one load
// per tap and channel, the samples in order.
template <bool Alpha>
ZU_AVX2 inline void HalvingPlanes3x3(const HalvingLines &lines, ptrdiff_t at, const HalvingRun &h,
                                     WidePixel *out)
{
    __m256 sum[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(),
                     _mm256_setzero_ps()};
#pragma GCC unroll 4
    for (int c = 0; c < (Alpha ? 4 : 3); ++c) {
        __m256 total = _mm256_setzero_ps();
#pragma GCC unroll 3
        for (int ty = 0; ty < 3; ++ty) {
            const float *even = lines.row[ty]->plane[c][0] + at;
            const float *odd = lines.row[ty]->plane[c][1] + at;
            const __m256 t0 = _mm256_mul_ps(h.w[3 * ty], _mm256_loadu_ps(even));
            total = ty == 0 ? t0 : _mm256_add_ps(total, t0);
            total = _mm256_add_ps(total, _mm256_mul_ps(h.w[3 * ty + 1], _mm256_loadu_ps(odd)));
            total = _mm256_add_ps(total, _mm256_mul_ps(h.w[3 * ty + 2], _mm256_loadu_ps(even + 1)));
        }
        sum[c] = total;
    }
    StoreSamples8<Alpha>(sum, h.factor, out, 8);
}

// Eight samples of a halving run into out when their boxes lie inside the
// image with room for the windows, advancing s past them; false, with s
// untouched, otherwise.
template <bool Alpha>
ZU_AVX2 bool HalvingGroup(BoxSampler *s, HalvingRun *h, WidePixel *out)
{
    // The first sample's box; sample k's lies 2k columns on, as long as
    // its left edge is not below 0 (where truncation turns the other way).
    // The windows of the last tap column (which hold the last sample's box)
    // inside.
    const float left = RoundF(s->u - s->hu);
    if (!(left >= 0.0f))
        return false;
    const int64_t x0 = TruncSat(left);
    const int64_t nx = TruncSat(RoundF(s->u + s->hu)) - x0 + 1;
    if (nx < 1 || x0 + nx - 1 + 15 > s->maxX)
        return false;
    if (!h->weighed) {
        if (nx * h->ny > kHalvingTaps)
            return false;
        h->nx = static_cast<int32_t>(nx);
        HalvingWeigh(*s, static_cast<int32_t>(x0), h);
    } else if (nx != h->nx) {
        return false;
    }
    const unsigned char *row = s->pixels + static_cast<ptrdiff_t>(h->y0) * s->stride +
                               static_cast<ptrdiff_t>(x0) * 4;
    if (h->nx == 3 && h->ny == 3)
        HalvingTaps3x3<Alpha>(row, s->stride, *h, out);
    else
        HalvingTapsAny<Alpha>(row, s->stride, *h, out);
    // As eight reference steps: u by exact adds, the standing values by
    // adds of 0 (which only turn a -0 into 0).
    s->u = RoundF(s->u + 16.0f);
    s->v = RoundF(s->v + s->dv);
    s->hu = RoundF(s->hu + s->dhu);
    s->hv = RoundF(s->hv + s->dhv);
    return true;
}

// The groups of a halving run's stretch from its kept rows, advancing s past
// them as HalvingGroup would group by group.
template <bool Alpha>
ZU_AVX2 void HalvingStretchRun(BoxSampler *s, HalvingRun *h, HalvingLines *lines, WidePixel *out)
{
    if (!h->weighed) {
        h->nx = 3;
        HalvingWeigh(*s, lines->x0, h);
    }
    for (int32_t g = 0; g < lines->groups; ++g, out += 8) {
        HalvingConvertTo<Alpha>(lines, g + 1);
        HalvingPlanes3x3<Alpha>(*lines, 8 * static_cast<ptrdiff_t>(g), *h, out);
    }
    // As the groups' reference steps: u by exact adds, the standing values
    // by adds of 0 (which only turn a -0 into 0).
    s->u = RoundF(s->u + static_cast<float>(16 * lines->groups));
    s->v = RoundF(s->v + s->dv);
    s->hu = RoundF(s->hu + s->dhu);
    s->hv = RoundF(s->hv + s->dhv);
}

}  // namespace avx2
}  // namespace zu

#endif
