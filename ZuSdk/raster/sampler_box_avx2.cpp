// Box sampler runs for 32-bit BGRA sources, eight samples at a time in AVX2
// registers: the lane layout and the order of operations of the SSE2 run
// (one sample per lane, the reference's single-precision steps), only wider.
// No fused multiply-add is enabled, so every product rounds on its own.
#include <cstring>

#include "raster/sampler.h"
#include "raster/sampler_box_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace zu {
namespace {

#define ZU_AVX2 __attribute__((target("avx2")))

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

template <bool Uniform>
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
            if (Uniform) {
                for (int k = 0; k < 8; ++k)
                    col[k] = tx;
            } else {
                __m256i live =
                    _mm256_and_si256(rowLive, _mm256_cmpgt_epi32(nx, _mm256_set1_epi32(tx)));
                w = _mm256_and_ps(w, _mm256_castsi256_ps(live));
                // A dead tap reads the sample's first pixel of the row.
                for (int k = 0; k < 8; ++k)
                    col[k] = tx < g.nx[k] ? tx : 0;
            }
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

}  // namespace

void BoxSampleRunAvx2(BoxSampler *s, WidePixel *out, int n)
{
    for (int i = 0; i < n; i += 8) {
        int count = n - i < 8 ? n - i : 8;
        BoxLanes<8> g;
        BoxLanesFill(s, &g, count);
        if (g.uniform)
            BoxGroup<true>(*s, g, out + i, count);
        else
            BoxGroup<false>(*s, g, out + i, count);
    }
}

}  // namespace zu

#endif
