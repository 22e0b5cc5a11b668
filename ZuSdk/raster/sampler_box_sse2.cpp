// Box sampler runs for 32-bit BGRA sources with the four lane sums in one SSE
// register. Each lane sees the same single-precision operations in the same
// order as the reference, so the results are identical where the reference
// itself computes in SSE single precision (64-bit x86); elsewhere the
// reference runs.
#include <cstring>

#include "raster/pixel_format.h"
#include "raster/rast_level.h"
#include "raster/sampler.h"
#include "raster/sampler_math.h"

#if defined(__x86_64__)
#include <emmintrin.h>

namespace zu {
namespace {

__attribute__((target("sse2"))) void RunBoxBgra32(BoxSampler *s, WidePixel *out, int n)
{
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < n; ++i) {
        int64_t x0 = ClampI64(TruncSat(s->u - s->hu), 0, s->maxX);
        int64_t x1 = ClampI64(TruncSat(s->u + s->hu), 0, s->maxX);
        int64_t y0 = ClampI64(TruncSat(s->v - s->hv), 0, s->maxY);
        int64_t y1 = ClampI64(TruncSat(s->v + s->hv), 0, s->maxY);
        __m128 sum = _mm_setzero_ps();
        float weights = 0.0f;
        const __m128 half = _mm_set1_ps(0.5f), quarter = _mm_set1_ps(0.25f), one = _mm_set1_ps(1.0f);
        const __m128 uu = _mm_set1_ps(s->u);
        for (int64_t y = y0; y <= y1; ++y) {
            const unsigned char *p = s->pixels + static_cast<ptrdiff_t>(y) * s->stride +
                                     static_cast<ptrdiff_t>(x0) * 4;
            float dy = static_cast<float>(y) + 0.5f - s->v;
            const __m128 dy2 = _mm_set1_ps(dy * dy);
            for (int64_t x = x0; x <= x1; x += 4) {
                // Weights of up to four columns at once (each lane the same
                // operations as one reference tap), then summed in column
                // order as the reference does.
                __m128 xs = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(static_cast<int>(x)),
                                                          _mm_set_epi32(3, 2, 1, 0)));
                __m128 dx = _mm_sub_ps(_mm_add_ps(xs, half), uu);
                __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), dy2);
                __m128 w4 = _mm_div_ps(one, _mm_max_ps(d2, quarter));
                float w[4];
                _mm_storeu_ps(w, w4);
                int64_t taps = x1 - x + 1 < 4 ? x1 - x + 1 : 4;
                for (int64_t k = 0; k < taps; ++k, p += 4) {
                    uint32_t px;
                    std::memcpy(&px, p, 4);
                    __m128i b = _mm_cvtsi32_si128(static_cast<int>(px));
                    __m128i w16 = _mm_unpacklo_epi8(b, b);  // v * 0x0101
                    __m128 lanes = _mm_cvtepi32_ps(_mm_unpacklo_epi16(w16, zero));
                    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[k]), lanes));
                    weights += w[k];
                }
            }
        }
        float factor = weights > 0.0f ? 1.0f / weights : 1.0f;
        float lanes[4];
        _mm_storeu_ps(lanes, _mm_mul_ps(sum, _mm_set1_ps(factor)));
        for (int l = 0; l < 4; ++l)
            out[i].lane[l] = static_cast<uint16_t>(ClampI64(TruncSat(lanes[l]), 0, 0xFFFF));
        s->u += s->du;
        s->v += s->dv;
        s->hu += s->dhu;
        s->hv += s->dhv;
    }
}

}  // namespace

void BoxSampleRun(BoxSampler *s, WidePixel *out, int n)
{
    if (RastLevelInUse() >= kRastSse2 && s->load == FindPixelLayout(PxfBgra32)->load)
        RunBoxBgra32(s, out, n);
    else
        BoxSampleRunReference(s, out, n);
}

}  // namespace zu

#else

namespace zu {

void BoxSampleRun(BoxSampler *s, WidePixel *out, int n) { BoxSampleRunReference(s, out, n); }

}  // namespace zu

#endif
