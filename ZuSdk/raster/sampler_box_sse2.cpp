// Box sampler runs for 32-bit BGRA sources, four samples at a time: each SSE
// lane follows one sample through the reference's single-precision
// operations in the reference's order (rows, then columns within a row), so
// the bytes are identical in the 32-bit and the 64-bit build. Samples whose
// boxes are smaller than their neighbours' walk the larger box with the
// extra taps weighted by zero, which leaves their sums unchanged.
#include <cstring>

#include "raster/pixel_format.h"
#include "raster/rast_level.h"
#include "raster/sampler.h"
#include "raster/sampler_box_lanes.h"
#include "raster/sampler_box_steps.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>

namespace zu {
namespace {

#define ZU_SSE2 __attribute__((target("sse2")))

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

// The samples of one group: out[k] for k < count. Uniform: every sample's
// box has the same number of columns and rows, so no tap is dead.
template <bool Uniform>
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
            if (Uniform) {
                for (int k = 0; k < 4; ++k)
                    col[k] = tx;
            } else {
                __m128i live = _mm_and_si128(rowLive, _mm_cmpgt_epi32(nx, _mm_set1_epi32(tx)));
                w = _mm_and_ps(w, _mm_castsi128_ps(live));
                // A dead tap reads the sample's first pixel of the row,
                // which is inside the image.
                for (int k = 0; k < 4; ++k)
                    col[k] = tx < g.nx[k] ? tx : 0;
            }
            __m128i px = LoadLanes(row, col);
            sum0 = _mm_add_ps(sum0, _mm_mul_ps(w, Channel(px, 0)));
            sum1 = _mm_add_ps(sum1, _mm_mul_ps(w, Channel(px, 8)));
            sum2 = _mm_add_ps(sum2, _mm_mul_ps(w, Channel(px, 16)));
            sum3 = _mm_add_ps(sum3, _mm_mul_ps(w, Channel(px, 24)));
            weights = _mm_add_ps(weights, w);
        }
    }
    // factor = 1 / weights, or 1 where the weights are not above 0.
    __m128 positive = _mm_cmpgt_ps(weights, _mm_setzero_ps());
    __m128 factor = _mm_or_ps(_mm_and_ps(positive, _mm_div_ps(one, weights)),
                              _mm_andnot_ps(positive, one));
    const __m128 sums[4] = {sum0, sum1, sum2, sum3};
    int32_t lanes[4][4];
    for (int l = 0; l < 4; ++l) {
        // max first: a NaN product becomes 0 as in the reference.
        __m128 r = _mm_max_ps(_mm_mul_ps(sums[l], factor), _mm_setzero_ps());
        r = _mm_min_ps(r, _mm_set1_ps(65535.0f));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes[l]), _mm_cvttps_epi32(r));
    }
    for (int k = 0; k < count; ++k)
        for (int l = 0; l < 4; ++l)
            out[k].lane[l] = static_cast<uint16_t>(lanes[l][k]);
}

}  // namespace

void BoxSampleRun(BoxSampler *s, WidePixel *out, int n)
{
    RastLevel level = RastLevelInUse();
    if (level < kRastSse2 || s->load != FindPixelLayout(PxfBgra32)->load) {
        BoxSampleRunReference(s, out, n);
        return;
    }
#if defined(__x86_64__)
    if (level >= kRastAvx2) {
        BoxSampleRunAvx2(s, out, n);
        return;
    }
#endif
    for (int i = 0; i < n; i += 4) {
        int count = n - i < 4 ? n - i : 4;
        BoxLanes<4> g;
        BoxLanesFill(s, &g, count);
        if (g.uniform)
            BoxGroup<true>(*s, g, out + i, count);
        else
            BoxGroup<false>(*s, g, out + i, count);
    }
}

}  // namespace zu

#else

namespace zu {

void BoxSampleRun(BoxSampler *s, WidePixel *out, int n) { BoxSampleRunReference(s, out, n); }

}  // namespace zu

#endif
