// Box sampler runs for 32-bit BGRA sources, eight samples at a time in AVX2
// registers: the lane layout and the order of operations of the SSE2 run
// (one sample per lane, the reference's single-precision steps), only wider,
// with the pixels of a group of equal boxes gathered, or read with two loads
// and a shuffle where the group lies within 16 pixels of one row. No fused
// multiply-add is enabled, so every product rounds on its own.
#include <cstring>

#include "platform/simd.h"
#include "raster/rast_kernels.h"
#include "raster/sampler_box_lanes.h"
#include "raster/sampler_box_rows.h"

#if defined(ZU_SIMD_RAST_AVX2)

namespace zu {
namespace {

ZU_AVX2 inline int Load32(const unsigned char *p)
{
    int v;
    std::memcpy(&v, p, 4);
    return v;
}

// Lane value v * 0x0101 of byte v (byte 0 is lane 0) of every sample's
// pixel, as float.
ZU_AVX2 inline __m256 Channel(__m256i px, int shift)
{
    __m256i b = _mm256_and_si256(_mm256_srli_epi32(px, shift), _mm256_set1_epi32(0xFF));
    return _mm256_cvtepi32_ps(_mm256_or_si256(b, _mm256_slli_epi32(b, 8)));
}

ZU_AVX2 inline __m256i LoadLanes(const unsigned char *const row[8], const int32_t col[8])
{
    return _mm256_set_epi32(Load32(row[7] + 4 * col[7]), Load32(row[6] + 4 * col[6]),
                            Load32(row[5] + 4 * col[5]), Load32(row[4] + 4 * col[4]),
                            Load32(row[3] + 4 * col[3]), Load32(row[2] + 4 * col[2]),
                            Load32(row[1] + 4 * col[1]), Load32(row[0] + 4 * col[0]));
}

ZU_AVX2 void BoxGroup(const BoxSampler &s, const BoxLanes<8> &g, WidePixel *out, int count)
{
    const __m256 half = _mm256_set1_ps(0.5f), quarter = _mm256_set1_ps(0.25f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 u = _mm256_loadu_ps(g.u), v = _mm256_loadu_ps(g.v);
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(g.x0));
    const __m256i nx = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(g.nx));
    const __m256i ny = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(g.ny));
    __m256 sum0 = _mm256_setzero_ps(), sum1 = sum0, sum2 = sum0, sum3 = sum0, weights = sum0;
    for (int32_t ty = 0; ty < g.maxNy; ++ty) {
        const unsigned char *row[8];
        int32_t y[8];
        for (int k = 0; k < 8; ++k) {
            y[k] = g.y0[k] + ty;
            row[k] = BoxLaneRow(s, g, k, ty);
        }
        __m256 dy = _mm256_sub_ps(
            _mm256_add_ps(
                _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(y))),
                half),
            v);
        __m256 dy2 = _mm256_mul_ps(dy, dy);
        __m256i rowLive = _mm256_cmpgt_epi32(ny, _mm256_set1_epi32(ty));
        for (int32_t tx = 0; tx < g.maxNx; ++tx) {
            __m256 dx = _mm256_sub_ps(
                _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(x0, _mm256_set1_epi32(tx))),
                              half),
                u);
            __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), dy2);
            __m256 w = _mm256_div_ps(one, _mm256_max_ps(d2, quarter));
            int32_t col[8];
            __m256i live =
                _mm256_and_si256(rowLive, _mm256_cmpgt_epi32(nx, _mm256_set1_epi32(tx)));
            w = _mm256_and_ps(w, _mm256_castsi256_ps(live));
            // A dead tap reads the sample's first pixel of the row.
            for (int k = 0; k < 8; ++k)
                col[k] = tx < g.nx[k] ? tx : 0;
            __m256i px = LoadLanes(row, col);
            sum0 = _mm256_add_ps(sum0, _mm256_mul_ps(w, Channel(px, 0)));
            sum1 = _mm256_add_ps(sum1, _mm256_mul_ps(w, Channel(px, 8)));
            sum2 = _mm256_add_ps(sum2, _mm256_mul_ps(w, Channel(px, 16)));
            sum3 = _mm256_add_ps(sum3, _mm256_mul_ps(w, Channel(px, 24)));
            weights = _mm256_add_ps(weights, w);
        }
    }
    __m256 positive = _mm256_cmp_ps(weights, _mm256_setzero_ps(), _CMP_GT_OQ);
    __m256 factor = _mm256_blendv_ps(one, _mm256_div_ps(one, weights), positive);
    const __m256 sums[4] = {sum0, sum1, sum2, sum3};
    int32_t lanes[4][8];
    for (int l = 0; l < 4; ++l) {
        // max first: a NaN product becomes 0 as in the reference.
        __m256 r = _mm256_max_ps(_mm256_mul_ps(sums[l], factor), _mm256_setzero_ps());
        r = _mm256_min_ps(r, _mm256_set1_ps(65535.0f));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(lanes[l]), _mm256_cvttps_epi32(r));
    }
    for (int k = 0; k < count; ++k)
        for (int l = 0; l < 4; ++l)
            out[k].lane[l] = static_cast<uint16_t>(lanes[l][k]);
}

// Column or row index of the box edge at f, as the reference's
// ClampI64(TruncSat(f), 0, last): NaN and negative values give 0, values
// beyond the image its last index.
ZU_AVX2 inline __m256i EdgeIndex(__m256 f, __m256i last)
{
    f = _mm256_max_ps(f, _mm256_setzero_ps());  // NaN gives 0
    f = _mm256_min_ps(f, _mm256_set1_ps(2147483520.0f));
    return _mm256_min_epi32(_mm256_cvttps_epi32(f), last);
}

// Lane value v * 0x0101 of byte c of every lane's pixel, as float.
ZU_AVX2 inline __m256 ChannelOf(__m256i px, __m256i pick)
{
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(px, pick));
}

ZU_AVX2 inline __m256i Pick(int c)
{
    const char z = static_cast<char>(0x80), b = static_cast<char>(c);
    return _mm256_setr_epi8(b, b, z, z, b + 4, b + 4, z, z, b + 8, b + 8, z, z, b + 12, b + 12, z,
                            z, b, b, z, z, b + 4, b + 4, z, z, b + 8, b + 8, z, z, b + 12,
                            b + 12, z, z);
}

template <bool Alpha = true>
ZU_AVX2_INLINE inline void StoreSamples8(const __m256 sums[4], __m256 factor, WidePixel *out,
                                         int count);

// Tap weights of the last uniform group, with the distances they came from:
// a group whose distances are bitwise the same gets bitwise the same
// weights, so it takes them from here instead of dividing again.
// Bytes ahead of a box row that its loops ask the cache for.
constexpr int kPrefetchAhead = 512;
constexpr int kCachedTaps = 64;
constexpr int kCacheMisses = 4;
struct WeightCache {
    int32_t nx = 0, ny = 0;
    int32_t misses = 0;   // groups in a row that found other weights here
    __m256 dx[kCachedTaps];
    __m256 dy2[kCachedTaps];
    __m256 w[kCachedTaps];
};

ZU_AVX2 inline bool SameBits(__m256 a, __m256 b)
{
    __m256i x = _mm256_xor_si256(_mm256_castps_si256(a), _mm256_castps_si256(b));
    return _mm256_testz_si256(x, x) != 0;
}

// Eight samples whose boxes all have nx columns and ny rows: lane k's pixel
// lies rel[k] bytes from lane 0's. Window: all lanes share a row and lie
// within 16 pixels from lane 0's, and the 16 pixels from every tap column
// are inside the image, so each tap is two loads and a shuffle; otherwise a
// gather per tap.
template <bool Window, bool Alpha>
ZU_AVX2 void UniformGroup(const unsigned char *first, int32_t stride, __m256i rel, __m256 u,
                          __m256 v, __m256i x0, __m256i y0, int32_t nx, int32_t ny,
                          WeightCache *cache, WidePixel *out, int count)
{
    const __m256 half = _mm256_set1_ps(0.5f), quarter = _mm256_set1_ps(0.25f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i pick0 = Pick(0), pick1 = Pick(1), pick2 = Pick(2), pick3 = Pick(3);
    // In a window, rel holds pixel indices 0..15 instead of byte offsets.
    const __m256i upper = _mm256_cmpgt_epi32(rel, _mm256_set1_epi32(7));
    __m256 sum0 = _mm256_setzero_ps(), sum1 = sum0, sum2 = sum0, sum3 = sum0, weights = sum0;
    // The distances of every column and row from the sample positions.
    // A walk whose weights keep changing (steps off the pixel grid) stops
    // comparing and storing them after a few groups.
    const bool cached = cache->misses < kCacheMisses && nx <= kCachedTaps && ny <= kCachedTaps &&
                        nx * ny <= kCachedTaps;
    bool reuse = cached && cache->nx == nx && cache->ny == ny;
    __m256 dxs[kCachedTaps], dy2s[kCachedTaps];
    if (cached) {
        for (int32_t tx = 0; tx < nx; ++tx) {
            dxs[tx] = _mm256_sub_ps(
                _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(x0, _mm256_set1_epi32(tx))),
                              half),
                u);
            reuse = reuse && SameBits(dxs[tx], cache->dx[tx]);
        }
        for (int32_t ty = 0; ty < ny; ++ty) {
            __m256 dy = _mm256_sub_ps(
                _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(y0, _mm256_set1_epi32(ty))),
                              half),
                v);
            dy2s[ty] = _mm256_mul_ps(dy, dy);
            reuse = reuse && SameBits(dy2s[ty], cache->dy2[ty]);
        }
        cache->misses = reuse ? 0 : cache->misses + 1;
        if (!reuse) {
            for (int32_t ty = 0; ty < ny; ++ty) {
                for (int32_t tx = 0; tx < nx; ++tx) {
                    __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dxs[tx], dxs[tx]), dy2s[ty]);
                    cache->w[ty * nx + tx] = _mm256_div_ps(one, _mm256_max_ps(d2, quarter));
                }
                cache->dy2[ty] = dy2s[ty];
            }
            for (int32_t tx = 0; tx < nx; ++tx)
                cache->dx[tx] = dxs[tx];
            cache->nx = nx;
            cache->ny = ny;
        }
    }
    // Without the cache, each column's squared distance once for all rows.
    __m256 dx2s[kCachedTaps];
    const bool hoisted = !cached && nx <= kCachedTaps;
    for (int32_t tx = 0; hoisted && tx < nx; ++tx) {
        __m256 dx = _mm256_sub_ps(
            _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(x0, _mm256_set1_epi32(tx))), half),
            u);
        dx2s[tx] = _mm256_mul_ps(dx, dx);
    }
    for (int32_t ty = 0; ty < ny; ++ty, first += stride) {
        if (Window)
            _mm_prefetch(reinterpret_cast<const char *>(first + kPrefetchAhead), _MM_HINT_T0);
        __m256 dy2 = _mm256_setzero_ps();
        if (!cached) {
            __m256 dy = _mm256_sub_ps(
                _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(y0, _mm256_set1_epi32(ty))),
                              half),
                v);
            dy2 = _mm256_mul_ps(dy, dy);
        }
        for (int32_t tx = 0; tx < nx; ++tx) {
            __m256 w;
            if (cached) {
                w = cache->w[ty * nx + tx];
            } else {
                __m256 dx2;
                if (hoisted) {
                    dx2 = dx2s[tx];
                } else {
                    __m256 dx = _mm256_sub_ps(
                        _mm256_add_ps(
                            _mm256_cvtepi32_ps(_mm256_add_epi32(x0, _mm256_set1_epi32(tx))), half),
                        u);
                    dx2 = _mm256_mul_ps(dx, dx);
                }
                w = _mm256_div_ps(one, _mm256_max_ps(_mm256_add_ps(dx2, dy2), quarter));
            }
            __m256i px;
            if (Window) {
                const __m256i *at = reinterpret_cast<const __m256i *>(first + 4 * tx);
                __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at), rel);
                __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 1), rel);
                px = _mm256_blendv_epi8(a, b, upper);
            } else {
                px = _mm256_i32gather_epi32(reinterpret_cast<const int *>(first + 4 * tx), rel, 1);
            }
            sum0 = _mm256_add_ps(sum0, _mm256_mul_ps(w, ChannelOf(px, pick0)));
            sum1 = _mm256_add_ps(sum1, _mm256_mul_ps(w, ChannelOf(px, pick1)));
            sum2 = _mm256_add_ps(sum2, _mm256_mul_ps(w, ChannelOf(px, pick2)));
            if (Alpha)
                sum3 = _mm256_add_ps(sum3, _mm256_mul_ps(w, ChannelOf(px, pick3)));
            weights = _mm256_add_ps(weights, w);
        }
    }
    __m256 positive = _mm256_cmp_ps(weights, _mm256_setzero_ps(), _CMP_GT_OQ);
    __m256 factor = _mm256_blendv_ps(one, _mm256_div_ps(one, weights), positive);
    const __m256 sums[4] = {sum0, sum1, sum2, sum3};
    StoreSamples8<Alpha>(sums, factor, out, count);
}

// The channel sums of eight samples (one sample per lane) times factor,
// as 16-bit lanes into out; lane 3 left 0 unless Alpha.
template <bool Alpha>
ZU_AVX2_INLINE inline void StoreSamples8(const __m256 sums[4], __m256 factor, WidePixel *out,
                                         int count)
{
    __m256i c[4];
    c[3] = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (int l = 0; l < (Alpha ? 4 : 3); ++l) {
        // max first: a NaN product becomes 0 as in the reference.
        __m256 r = _mm256_max_ps(_mm256_mul_ps(sums[l], factor), _mm256_setzero_ps());
        c[l] = _mm256_cvttps_epi32(_mm256_min_ps(r, _mm256_set1_ps(65535.0f)));
    }
    // Lanes of eight samples to eight WidePixels.
    __m256i p01 = _mm256_packus_epi32(c[0], c[1]), p23 = _mm256_packus_epi32(c[2], c[3]);
    __m256i lo = _mm256_unpacklo_epi16(p01, p23), hi = _mm256_unpackhi_epi16(p01, p23);
    __m256i r0 = _mm256_unpacklo_epi16(lo, hi), r1 = _mm256_unpackhi_epi16(lo, hi);
    __m256i first4 = _mm256_permute2x128_si256(r0, r1, 0x20);
    __m256i last4 = _mm256_permute2x128_si256(r0, r1, 0x31);
    if (count == 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), first4);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 4), last4);
    } else {
        WidePixel tmp[8];
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(tmp), first4);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(tmp + 4), last4);
        std::memcpy(out, tmp, sizeof(WidePixel) * static_cast<size_t>(count));
    }
}

// The next eight values of a position that advances by step one add at a
// time (p, p + step, (p + step) + step, ...), found as p + k * step and
// accepted only when every lane equals the previous lane plus step, which is
// then exactly the sequence of single adds; *p moves past the eight.
ZU_AVX2 inline bool Advance8(float *p, float step, __m256 *out)
{
    const __m256 k = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 d = _mm256_set1_ps(step);
    const __m256 start = _mm256_set1_ps(*p);
    // Lane 0 is p itself (p + 0 * step may differ in the sign of a zero).
    __m256 x = _mm256_blend_ps(_mm256_add_ps(start, _mm256_mul_ps(k, d)), start, 0x01);
    __m256 next = _mm256_add_ps(x, d);
    // Lane k of next against lane k + 1 of x, bit for bit, for k = 0..6.
    __m256 shifted = _mm256_permutevar8x32_ps(x, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7));
    __m256i equal = _mm256_cmpeq_epi32(_mm256_castps_si256(next), _mm256_castps_si256(shifted));
    if ((_mm256_movemask_ps(_mm256_castsi256_ps(equal)) & 0x7F) != 0x7F)
        return false;
    float lanes[8];
    _mm256_storeu_ps(lanes, next);
    *p = lanes[7];
    *out = x;
    return true;
}

// The next count values of a position that advances one add at a time, as
// Advance8 finds them or else add by add (lanes from count on repeat the
// first); *p moves past them. A position that stands still stays as it is
// (adding 0 changes only a -0).
ZU_AVX2 inline __m256 Positions8(float *p, float step, int count)
{
    __m256 x;
    if (step == 0.0f && *p != 0.0f)
        return _mm256_set1_ps(*p);
    if (count == 8 && Advance8(p, step, &x))
        return x;
    // Lanes in registers: a vector load of eight lane stores would wait for
    // them to reach the cache.
    float q = *p, l[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        l[k] = k < count ? q : l[0];
        if (k < count)
            q = RoundF(q + step);
    }
    *p = q;
    return _mm256_setr_ps(l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]);
}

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

ZU_AVX2 void HalvingSetup(const BoxSampler &s, int n, HalvingRun *h)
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
ZU_AVX2 void HalvingWeigh(const BoxSampler &s, int32_t x0, HalvingRun *h)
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
ZU_AVX2 bool HalvingStretch(const BoxSampler &s, const HalvingRun &h, int n, HalvingLines *lines)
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
ZU_AVX2 HalvingLines *HalvingKeep(const BoxSampler &s, const HalvingRun &h, int n, bool alpha,
                                  BoxRowCache *cache, int slot, HalvingLines *lines)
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

template <bool Alpha>
ZU_AVX2 void RunAvx2(BoxSampler *s, BoxRowCache *rows, int slot, WidePixel *out, int n)
{
    const __m256i lastX = _mm256_set1_epi32(s->maxX), lastY = _mm256_set1_epi32(s->maxY);
    const __m256i oneI = _mm256_set1_epi32(1);
    WeightCache cache;
    HalvingRun halving;
    HalvingSetup(*s, n, &halving);
    HalvingLines keptLines;
    HalvingLines *kept = HalvingKeep(*s, halving, n, Alpha, rows, slot, &keptLines);
    for (int i = 0; i < n; i += 8) {
        int count = n - i < 8 ? n - i : 8;
        if (kept && i == kept->first) {
            HalvingStretchRun<Alpha>(s, &halving, kept, out + i);
            i += 8 * (kept->groups - 1);
            continue;
        }
        if (halving.on && count == 8 && HalvingGroup<Alpha>(s, &halving, out + i))
            continue;
        // Positions advance one add at a time, as in the reference; lanes
        // from count on repeat lane 0.
        const BoxSampler start = *s;
        const __m256 u = Positions8(&s->u, s->du, count), v = Positions8(&s->v, s->dv, count);
        const __m256 hu = Positions8(&s->hu, s->dhu, count);
        const __m256 hv = Positions8(&s->hv, s->dhv, count);
        __m256i x0 = EdgeIndex(_mm256_sub_ps(u, hu), lastX);
        __m256i x1 = EdgeIndex(_mm256_add_ps(u, hu), lastX);
        __m256i y0 = EdgeIndex(_mm256_sub_ps(v, hv), lastY);
        __m256i y1 = EdgeIndex(_mm256_add_ps(v, hv), lastY);
        __m256i nx = _mm256_add_epi32(_mm256_sub_epi32(x1, x0), oneI);
        __m256i ny = _mm256_add_epi32(_mm256_sub_epi32(y1, y0), oneI);
        int32_t ax[8], ay[8], anx[8], any[8];
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(ax), x0);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(ay), y0);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(anx), nx);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(any), ny);
        __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(nx, _mm256_set1_epi32(anx[0])),
                                        _mm256_cmpeq_epi32(ny, _mm256_set1_epi32(any[0])));
        bool uniform = _mm256_movemask_epi8(same) == -1 && anx[0] > 0 && any[0] > 0;
        int64_t base0 = static_cast<int64_t>(ay[0]) * s->stride + static_cast<int64_t>(ax[0]) * 4;
        // Window: one row, columns within 16 of lane 0's, and the 16
        // pixels from every tap column inside the image.
        __m256i dx0 = _mm256_sub_epi32(x0, _mm256_set1_epi32(ax[0]));
        __m256i inWindow = _mm256_and_si256(
            _mm256_cmpeq_epi32(y0, _mm256_set1_epi32(ay[0])),
            _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), dx0),
                                _mm256_cmpgt_epi32(_mm256_set1_epi32(16), dx0)));
        bool window = uniform && static_cast<int64_t>(ax[0]) + anx[0] - 1 + 15 <= s->maxX &&
                      _mm256_movemask_epi8(inWindow) == -1;
        if (window) {
            UniformGroup<true, Alpha>(s->pixels + static_cast<ptrdiff_t>(base0), s->stride, dx0, u, v,
                               x0, y0, anx[0], any[0], &cache, out + i, count);
            continue;
        }
        // Byte distances of every lane's first pixel from lane 0's, when
        // they fit the gather's 32-bit offsets.
        int32_t rel[8];
        for (int k = 0; k < 8 && uniform; ++k) {
            int64_t d = static_cast<int64_t>(ay[k]) * s->stride + static_cast<int64_t>(ax[k]) * 4 -
                        base0;
            if (d < INT32_MIN || d > INT32_MAX)
                uniform = false;
            rel[k] = static_cast<int32_t>(d);
        }
        if (uniform) {
            UniformGroup<false, Alpha>(s->pixels + static_cast<ptrdiff_t>(base0), s->stride,
                                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rel)), u, v,
                                x0, y0, anx[0], any[0], &cache, out + i, count);
        } else {
            // Boxes of different sizes, or lanes too far apart for the
            // gather: the lane-by-lane walk from the same start.
            *s = start;
            BoxLanes<8> g;
            BoxLanesFill(s, &g, count);
            BoxGroup(*s, g, out + i, count);
        }
    }
}

}  // namespace

ZU_AVX2 void BoxRunAvx2(BoxSampler *s, WidePixel *out, int n)
{
    BoxRunRowsAvx2(s, nullptr, 0, out, n);
}

ZU_AVX2 void BoxRunRowsAvx2(BoxSampler *s, BoxRowCache *cache, int slot, WidePixel *out, int n)
{
    if (s->alphaUnused)
        RunAvx2<false>(s, cache, slot, out, n);
    else
        RunAvx2<true>(s, cache, slot, out, n);
}

}  // namespace zu

#endif
