// Box sampler runs for 32-bit BGRA sources, four samples at a time: each SSE
// lane follows one sample through the reference's single-precision
// operations in the reference's order (rows, then columns within a row), so
// the bytes are identical in the 32-bit and the 64-bit build. Groups whose
// boxes have one size take their positions four at once (when that equals
// the one-by-one adds) and reuse the tap weights of the group before while
// the distances repeat bit for bit; groups of mixed sizes walk the largest
// box with the extra taps weighted by zero, which leaves their sums
// unchanged.
#include <cstring>

#include "platform/simd.h"
#include "raster/rast_kernels.h"
#include "raster/sampler_box_lanes.h"
#include "raster/sampler_box_steps.h"

#if defined(ZU_SIMD_SSE2)

namespace zu {
namespace {

ZU_SSE2 inline uint32_t Load32(const unsigned char *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Lane value v * 0x0101 of byte v (byte 0 is lane 0) of every sample's
// pixel, as float.
ZU_SSE2 inline __m128 Channel(__m128i px, int shift)
{
    __m128i b = _mm_and_si128(_mm_srli_epi32(px, shift), _mm_set1_epi32(0xFF));
    return _mm_cvtepi32_ps(_mm_or_si128(b, _mm_slli_epi32(b, 8)));
}

ZU_SSE2 inline __m128i LoadLanes(const unsigned char *const row[4], const int32_t col[4])
{
    return _mm_set_epi32(static_cast<int>(Load32(row[3] + 4 * col[3])),
                         static_cast<int>(Load32(row[2] + 4 * col[2])),
                         static_cast<int>(Load32(row[1] + 4 * col[1])),
                         static_cast<int>(Load32(row[0] + 4 * col[0])));
}

// The weighted sums of up to four samples divided by their weights (1 where
// the weights are not above 0), clamped to 0..65535 with a NaN product giving
// 0 as in the reference, into out.
ZU_SSE2 inline void BoxFinish(__m128 sum0, __m128 sum1, __m128 sum2, __m128 sum3, __m128 weights,
                              WidePixel *out, int count)
{
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 positive = _mm_cmpgt_ps(weights, _mm_setzero_ps());
    __m128 factor = _mm_or_ps(_mm_and_ps(positive, _mm_div_ps(one, weights)),
                              _mm_andnot_ps(positive, one));
    const __m128 sums[4] = {sum0, sum1, sum2, sum3};
    int32_t lanes[4][4];
    for (int l = 0; l < 4; ++l) {
        // max first: a NaN product becomes 0.
        __m128 r = _mm_max_ps(_mm_mul_ps(sums[l], factor), _mm_setzero_ps());
        r = _mm_min_ps(r, _mm_set1_ps(65535.0f));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes[l]), _mm_cvttps_epi32(r));
    }
    for (int k = 0; k < count; ++k)
        for (int l = 0; l < 4; ++l)
            out[k].lane[l] = static_cast<uint16_t>(lanes[l][k]);
}

// The samples of one group whose boxes differ in size: out[k] for k <
// count. Every lane walks the largest box; taps beyond its own box are dead
// (weight 0).
ZU_SSE2 void BoxGroup(const BoxSampler &s, const BoxLanes<4> &g, WidePixel *out, int count)
{
    const __m128 half = _mm_set1_ps(0.5f), quarter = _mm_set1_ps(0.25f), one = _mm_set1_ps(1.0f);
    const __m128 u = _mm_loadu_ps(g.u), v = _mm_loadu_ps(g.v);
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(g.x0));
    const __m128i nx = _mm_loadu_si128(reinterpret_cast<const __m128i *>(g.nx));
    const __m128i ny = _mm_loadu_si128(reinterpret_cast<const __m128i *>(g.ny));
    __m128 sum0 = _mm_setzero_ps(), sum1 = sum0, sum2 = sum0, sum3 = sum0, weights = sum0;
    for (int32_t ty = 0; ty < g.maxNy; ++ty) {
        const unsigned char *row[4];
        int32_t y[4];
        for (int k = 0; k < 4; ++k) {
            y[k] = g.y0[k] + ty;
            row[k] = BoxLaneRow(s, g, k, ty);
        }
        __m128 dy = _mm_sub_ps(
            _mm_add_ps(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(y))),
                       half),
            v);
        __m128 dy2 = _mm_mul_ps(dy, dy);
        __m128i rowLive = _mm_cmpgt_epi32(ny, _mm_set1_epi32(ty));
        for (int32_t tx = 0; tx < g.maxNx; ++tx) {
            __m128 dx = _mm_sub_ps(
                _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(x0, _mm_set1_epi32(tx))), half), u);
            __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), dy2);
            __m128 w = _mm_div_ps(one, _mm_max_ps(d2, quarter));
            int32_t col[4];
            __m128i live = _mm_and_si128(rowLive, _mm_cmpgt_epi32(nx, _mm_set1_epi32(tx)));
            w = _mm_and_ps(w, _mm_castsi128_ps(live));
            // A dead tap reads the sample's first pixel of the row,
            // which is inside the image.
            for (int k = 0; k < 4; ++k)
                col[k] = tx < g.nx[k] ? tx : 0;
            __m128i px = LoadLanes(row, col);
            sum0 = _mm_add_ps(sum0, _mm_mul_ps(w, Channel(px, 0)));
            sum1 = _mm_add_ps(sum1, _mm_mul_ps(w, Channel(px, 8)));
            sum2 = _mm_add_ps(sum2, _mm_mul_ps(w, Channel(px, 16)));
            sum3 = _mm_add_ps(sum3, _mm_mul_ps(w, Channel(px, 24)));
            weights = _mm_add_ps(weights, w);
        }
    }
    BoxFinish(sum0, sum1, sum2, sum3, weights, out, count);
}

// The next four values of a position that advances by step one add at a
// time, found as p + k * step and accepted only when every lane equals the
// previous lane plus step bit for bit, which is then exactly the sequence
// of single adds; *p moves past the four.
ZU_SSE2 inline bool Advance4(float *p, float step, __m128 *out)
{
    const __m128 d = _mm_set1_ps(step);
    const __m128 start = _mm_set1_ps(*p);
    // Lane 0 is p itself (p + 0 * step may differ in the sign of a zero).
    __m128 x = _mm_move_ss(_mm_add_ps(start, _mm_mul_ps(_mm_setr_ps(0, 1, 2, 3), d)), start);
    __m128 next = _mm_add_ps(x, d);
    __m128i shifted = _mm_srli_si128(_mm_castps_si128(x), 4);
    __m128i equal = _mm_cmpeq_epi32(_mm_castps_si128(next), shifted);
    if ((_mm_movemask_ps(_mm_castsi128_ps(equal)) & 7) != 7)
        return false;
    float lanes[4];
    _mm_storeu_ps(lanes, next);
    *p = lanes[3];
    *out = x;
    return true;
}

// The next count values of a position that advances one add at a time, as
// Advance4 finds them or else add by add (lanes from count on repeat the
// first); *p moves past them. A position that stands still stays as it is
// (adding 0 changes only a -0).
ZU_SSE2 inline __m128 Positions4(float *p, float step, int count)
{
    __m128 x;
    if (step == 0.0f && *p != 0.0f)
        return _mm_set1_ps(*p);
    if (count == 4 && Advance4(p, step, &x))
        return x;
    // Lanes in registers: a vector load of four lane stores would wait for
    // them to reach the cache.
    float q = *p, l[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        l[k] = k < count ? q : l[0];
        if (k < count)
            q = RoundF(q + step);
    }
    *p = q;
    return _mm_setr_ps(l[0], l[1], l[2], l[3]);
}

// Column or row index of the box edge at f, as the reference's
// ClampI64(TruncSat(f), 0, last).
ZU_SSE2 inline __m128i EdgeIndex(__m128 f, __m128i last)
{
    f = _mm_max_ps(f, _mm_setzero_ps());  // NaN gives 0
    f = _mm_min_ps(f, _mm_set1_ps(2147483520.0f));
    __m128i i = _mm_cvttps_epi32(f);
    __m128i beyond = _mm_cmpgt_epi32(i, last);
    return _mm_or_si128(_mm_and_si128(beyond, last), _mm_andnot_si128(beyond, i));
}

ZU_SSE2 inline bool SameBits(__m128 a, __m128 b)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b))) == 0xFFFF;
}

// Tap weights of the last group of equal boxes, with the distances they came
// from: bitwise the same distances give bitwise the same weights.
constexpr int kCachedTaps = 64;
constexpr int kCacheMisses = 4;
struct WeightCache {
    int32_t nx = 0, ny = 0;
    int32_t misses = 0;   // groups in a row that found other weights here
    __m128 dx[kCachedTaps];
    __m128 dy2[kCachedTaps];
    __m128 w[kCachedTaps];
};

// Four samples whose boxes all have nx (>= 1) columns and ny (>= 1) rows;
// the alpha channel's sums only when Alpha.
template <bool Alpha>
ZU_SSE2 void UniformGroup(const BoxSampler &s, __m128 u, __m128 v, __m128i x0, __m128i y0,
                          const int32_t ax[4], const int32_t ay[4], int32_t nx, int32_t ny,
                          WeightCache *cache, WidePixel *out, int count)
{
    const __m128 half = _mm_set1_ps(0.5f), quarter = _mm_set1_ps(0.25f), one = _mm_set1_ps(1.0f);
    // A walk whose weights keep changing (steps off the pixel grid) stops
    // comparing and storing them after a few groups.
    const bool cached = cache->misses < kCacheMisses && nx <= kCachedTaps && ny <= kCachedTaps &&
                        nx * ny <= kCachedTaps;
    if (cached) {
        bool reuse = cache->nx == nx && cache->ny == ny;
        __m128 dxs[kCachedTaps], dy2s[kCachedTaps];
        for (int32_t tx = 0; tx < nx; ++tx) {
            dxs[tx] = _mm_sub_ps(
                _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(x0, _mm_set1_epi32(tx))), half), u);
            reuse = reuse && SameBits(dxs[tx], cache->dx[tx]);
        }
        for (int32_t ty = 0; ty < ny; ++ty) {
            __m128 dy = _mm_sub_ps(
                _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(y0, _mm_set1_epi32(ty))), half), v);
            dy2s[ty] = _mm_mul_ps(dy, dy);
            reuse = reuse && SameBits(dy2s[ty], cache->dy2[ty]);
        }
        cache->misses = reuse ? 0 : cache->misses + 1;
        if (!reuse) {
            for (int32_t ty = 0; ty < ny; ++ty) {
                for (int32_t tx = 0; tx < nx; ++tx) {
                    __m128 d2 = _mm_add_ps(_mm_mul_ps(dxs[tx], dxs[tx]), dy2s[ty]);
                    cache->w[ty * nx + tx] = _mm_div_ps(one, _mm_max_ps(d2, quarter));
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
    __m128 dx2s[kCachedTaps];
    const bool hoisted = !cached && nx <= kCachedTaps;
    for (int32_t tx = 0; hoisted && tx < nx; ++tx) {
        __m128 dx = _mm_sub_ps(
            _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(x0, _mm_set1_epi32(tx))), half), u);
        dx2s[tx] = _mm_mul_ps(dx, dx);
    }
    const unsigned char *row[4];
    for (int k = 0; k < 4; ++k)
        row[k] = s.pixels + static_cast<ptrdiff_t>(ay[k]) * s.stride +
                 static_cast<ptrdiff_t>(ax[k]) * 4;
    __m128 sum0 = _mm_setzero_ps(), sum1 = sum0, sum2 = sum0, sum3 = sum0, weights = sum0;
    for (int32_t ty = 0; ty < ny; ++ty) {
        __m128 dy2 = _mm_setzero_ps();
        if (!cached) {
            __m128 dy = _mm_sub_ps(
                _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(y0, _mm_set1_epi32(ty))), half), v);
            dy2 = _mm_mul_ps(dy, dy);
        }
        for (int32_t tx = 0; tx < nx; ++tx) {
            __m128 w;
            if (cached) {
                w = cache->w[ty * nx + tx];
            } else {
                __m128 dx2;
                if (hoisted) {
                    dx2 = dx2s[tx];
                } else {
                    __m128 dx = _mm_sub_ps(
                        _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(x0, _mm_set1_epi32(tx))), half),
                        u);
                    dx2 = _mm_mul_ps(dx, dx);
                }
                w = _mm_div_ps(one, _mm_max_ps(_mm_add_ps(dx2, dy2), quarter));
            }
            __m128i px = _mm_set_epi32(static_cast<int>(Load32(row[3] + 4 * tx)),
                                       static_cast<int>(Load32(row[2] + 4 * tx)),
                                       static_cast<int>(Load32(row[1] + 4 * tx)),
                                       static_cast<int>(Load32(row[0] + 4 * tx)));
            sum0 = _mm_add_ps(sum0, _mm_mul_ps(w, Channel(px, 0)));
            sum1 = _mm_add_ps(sum1, _mm_mul_ps(w, Channel(px, 8)));
            sum2 = _mm_add_ps(sum2, _mm_mul_ps(w, Channel(px, 16)));
            if (Alpha)
                sum3 = _mm_add_ps(sum3, _mm_mul_ps(w, Channel(px, 24)));
            weights = _mm_add_ps(weights, w);
        }
        for (int k = 0; k < 4; ++k)
            row[k] += s.stride;
    }
    BoxFinish(sum0, sum1, sum2, sum3, weights, out, count);
}

template <bool Alpha>
ZU_SSE2 void RunSse2(BoxSampler *s, WidePixel *out, int n)
{
    const __m128i lastX = _mm_set1_epi32(s->maxX), lastY = _mm_set1_epi32(s->maxY);
    const __m128i oneI = _mm_set1_epi32(1);
    WeightCache cache;
    for (int i = 0; i < n; i += 4) {
        int count = n - i < 4 ? n - i : 4;
        // Positions advance one add at a time, as in the reference; lanes
        // from count on repeat lane 0.
        const BoxSampler start = *s;
        const __m128 u = Positions4(&s->u, s->du, count), v = Positions4(&s->v, s->dv, count);
        const __m128 hu = Positions4(&s->hu, s->dhu, count);
        const __m128 hv = Positions4(&s->hv, s->dhv, count);
        {
            __m128i x0 = EdgeIndex(_mm_sub_ps(u, hu), lastX);
            __m128i x1 = EdgeIndex(_mm_add_ps(u, hu), lastX);
            __m128i y0 = EdgeIndex(_mm_sub_ps(v, hv), lastY);
            __m128i y1 = EdgeIndex(_mm_add_ps(v, hv), lastY);
            __m128i nx = _mm_add_epi32(_mm_sub_epi32(x1, x0), oneI);
            __m128i ny = _mm_add_epi32(_mm_sub_epi32(y1, y0), oneI);
            int32_t ax[4], ay[4], anx[4], any[4];
            _mm_storeu_si128(reinterpret_cast<__m128i *>(ax), x0);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(ay), y0);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(anx), nx);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(any), ny);
            __m128i same = _mm_and_si128(_mm_cmpeq_epi32(nx, _mm_set1_epi32(anx[0])),
                                         _mm_cmpeq_epi32(ny, _mm_set1_epi32(any[0])));
            if (_mm_movemask_epi8(same) == 0xFFFF && anx[0] > 0 && any[0] > 0) {
                UniformGroup<Alpha>(*s, u, v, x0, y0, ax, ay, anx[0], any[0], &cache, out + i,
                                    count);
                continue;
            }
        }
        // Boxes of different sizes: the lane-by-lane walk from the same
        // start.
        *s = start;
        BoxLanes<4> g;
        BoxLanesFill(s, &g, count);
        BoxGroup(*s, g, out + i, count);
    }
}

}  // namespace

ZU_SSE2 void BoxRunSse2(BoxSampler *s, WidePixel *out, int n)
{
    if (s->alphaUnused)
        RunSse2<false>(s, out, n);
    else
        RunSse2<true>(s, out, n);
}

}  // namespace zu

#endif
