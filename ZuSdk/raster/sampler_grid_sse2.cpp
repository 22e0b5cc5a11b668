// Grid sampler runs with SSE2 for 32-bit BGRA sources: the same taps as the
// reference (shared addressing) and the same 16-bit arithmetic, four lanes
// per pixel, so the bytes are identical. Chosen at run time.
#include <cstring>

#include "raster/pixel_format.h"
#include "raster/rast_level.h"
#include "raster/sampler.h"
#include "raster/sampler_grid_taps.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define ZU_HAVE_SSE2_CODE 1
#endif

namespace zu {
namespace {

#ifdef ZU_HAVE_SSE2_CODE

#define ZU_SSE2 __attribute__((target("sse2")))

ZU_SSE2 inline __m128i LoadPair(const unsigned char *a, const unsigned char *b)
{
    uint32_t pa, pb;
    std::memcpy(&pa, a, 4);
    std::memcpy(&pb, b, 4);
    __m128i x = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(pa)),
                                   _mm_cvtsi32_si128(static_cast<int>(pb)));
    return _mm_unpacklo_epi8(x, x);  // each byte v becomes v * 0x0101
}

// Lanes 0-3 weighted by g, lanes 4-7 by f (15-bit weights).
ZU_SSE2 inline __m128i Weights(uint32_t g, uint32_t f)
{
    short gs = static_cast<short>(g), fs = static_cast<short>(f);
    return _mm_set_epi16(fs, fs, fs, fs, gs, gs, gs, gs);
}

ZU_SSE2 void RunNearest(GridSampler *s, WidePixel *out, int n)
{
    for (int i = 0; i < n; ++i) {
        GridAdvance(s, 1);
        const unsigned char *a = GridTapAddress(s, 0);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), LoadPair(a, a));
    }
}

ZU_SSE2 void RunLinear(GridSampler *s, WidePixel *out, int n, bool alongU)
{
    for (int i = 0; i < n; ++i) {
        GridAdvance(s, 2);
        uint16_t acc;
        if (alongU)
            acc = s->fracU = static_cast<uint16_t>(s->fracU + s->fracStepU);
        else
            acc = s->fracV = static_cast<uint16_t>(s->fracV + s->fracStepV);
        uint32_t f = acc >> 1;
        __m128i p = _mm_srli_epi16(LoadPair(GridTapAddress(s, 0), GridTapAddress(s, 1)), 1);
        __m128i t = _mm_slli_epi16(_mm_mulhi_epu16(p, Weights(0x7FFFu - f, f)), 2);
        __m128i r = _mm_adds_epu16(t, _mm_srli_si128(t, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), r);
    }
}

ZU_SSE2 void RunBilinear(GridSampler *s, WidePixel *out, int n)
{
    for (int i = 0; i < n; ++i) {
        GridAdvance(s, 4);
        s->fracU = static_cast<uint16_t>(s->fracU + s->fracStepU);
        s->fracV = static_cast<uint16_t>(s->fracV + s->fracStepV);
        uint32_t fu = s->fracU >> 1, fv = s->fracV >> 1;
        __m128i wu = Weights(0x7FFFu - fu, fu);
        __m128i upper = _mm_srli_epi16(LoadPair(GridTapAddress(s, 0), GridTapAddress(s, 1)), 1);
        __m128i lower = _mm_srli_epi16(LoadPair(GridTapAddress(s, 3), GridTapAddress(s, 2)), 1);
        __m128i tu = _mm_mulhi_epu16(upper, wu);
        __m128i tl = _mm_mulhi_epu16(lower, wu);
        // Low four lanes: top and bottom rows, at most 0x3FFF each.
        __m128i top = _mm_add_epi16(tu, _mm_srli_si128(tu, 8));
        __m128i bottom = _mm_add_epi16(tl, _mm_srli_si128(tl, 8));
        __m128i gv = _mm_set1_epi16(static_cast<short>(0x7FFFu - fv));
        __m128i fvv = _mm_set1_epi16(static_cast<short>(fv));
        __m128i r = _mm_adds_epu16(_mm_slli_epi16(_mm_mulhi_epu16(top, gv), 3),
                                   _mm_slli_epi16(_mm_mulhi_epu16(bottom, fvv), 3));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), r);
    }
}

#endif  // ZU_HAVE_SSE2_CODE

}  // namespace

void GridSampleRun(GridSampler *s, WidePixel *out, int n)
{
    if (n <= 0)
        return;
    if (RastLevelInUse() >= kRastSse2) {
        // A nearest walk that stands still reads one pixel over and over.
        if (s->variant == kGridNearest && s->du == 0 && s->dv == 0) {
            GridSampleRunReference(s, out, 1);
            for (int i = 1; i < n; ++i)
                out[i] = out[0];
            return;
        }
#ifdef ZU_HAVE_SSE2_CODE
        if (s->load == FindPixelLayout(PxfBgra32)->load) {
            switch (s->variant) {
            case kGridNearest: RunNearest(s, out, n); return;
            case kGridLinearU: RunLinear(s, out, n, true); return;
            case kGridLinearV: RunLinear(s, out, n, false); return;
            default: RunBilinear(s, out, n); return;
            }
        }
#endif
    }
    GridSampleRunReference(s, out, n);
}

}  // namespace zu
