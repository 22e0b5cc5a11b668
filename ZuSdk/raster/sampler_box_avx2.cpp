// Box sampler runs for 32-bit BGRA sources, eight samples at a time in AVX2
// registers: the lane layout and the order of operations of the SSE2 run
// (one sample per lane, the reference's single-precision steps), only wider,
// with the pixels of a group of equal boxes gathered, or read with two loads
// and a shuffle where the group lies within 16 pixels of one row; runs that
// halve their source take the loops of sampler_box_halving_avx2.h. No fused
// multiply-add is enabled, so every product rounds on its own.
#include <cstring>

#include "platform/simd.h"
#include "raster/rast_kernels.h"
#include "raster/sampler_box_lanes.h"
#include "raster/sampler_box_rows.h"

#if defined(ZU_SIMD_RAST_AVX2)

#include "raster/sampler_box_avx2_core.h"
#include "raster/sampler_box_halving_avx2.h"

namespace zu {
namespace {

using namespace avx2;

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

// Tap weights of the last uniform group, with the distances they came from:
// a group whose distances are bitwise the same gets bitwise the same
// weights, so it takes them from here instead of dividing again.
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
