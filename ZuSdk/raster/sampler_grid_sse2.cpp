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

// Every tap of a sampler moves by the same step and lies 0, 0x8000 or 0xFFFF
// from tap 0, so the runs walk tap 0 alone and derive the others' columns
// and rows from it: the same indices as the reference's four walks.
// Wrap: both axes repeat within the image, so masking alone keeps them
// inside; otherwise each index goes through the full wrap-or-clamp rule.
template <bool Wrap>
struct Indexer {
    const GridSampler *s;
    int64_t Col(uint64_t pos) const
    {
        if (Wrap)
            return (static_cast<int64_t>(pos) >> 16) & s->uMask;
        return GridIndex(pos, s->uMask, s->uLast);
    }
    int64_t Row(uint64_t pos) const
    {
        if (Wrap)
            return (static_cast<int64_t>(pos) >> 16) & s->vMask;
        return GridIndex(pos, s->vMask, s->vLast);
    }
    const unsigned char *At(int64_t col, int64_t row) const
    {
        return s->pixels + static_cast<ptrdiff_t>(col) * 4 + static_cast<ptrdiff_t>(row) * s->stride;
    }
};

// Leaves the record as n reference samples would: every tap advanced n steps.
inline void Settle(GridSampler *s, int taps, int n)
{
    uint64_t nn = static_cast<uint64_t>(n);
    for (int k = 0; k < taps; ++k) {
        s->tapU[k] += s->du * nn;
        s->tapV[k] += s->dv * nn;
    }
}

template <bool Wrap>
ZU_SSE2 void RunNearest(GridSampler *s, WidePixel *out, int n)
{
    Indexer<Wrap> ix{s};
    uint64_t u = s->tapU[0], v = s->tapV[0];
    for (int i = 0; i < n; ++i) {
        u += s->du;
        v += s->dv;
        const unsigned char *a = ix.At(ix.Col(u), ix.Row(v));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), LoadPair(a, a));
    }
    Settle(s, 1, n);
}

template <bool Wrap>
ZU_SSE2 void RunLinear(GridSampler *s, WidePixel *out, int n, bool alongU)
{
    Indexer<Wrap> ix{s};
    uint64_t u = s->tapU[0], v = s->tapV[0];
    uint16_t acc = alongU ? s->fracU : s->fracV;
    const uint16_t step = alongU ? s->fracStepU : s->fracStepV;
    for (int i = 0; i < n; ++i) {
        u += s->du;
        v += s->dv;
        acc = static_cast<uint16_t>(acc + step);
        const unsigned char *a, *b;
        if (alongU) {
            int64_t row = ix.Row(v);
            a = ix.At(ix.Col(u), row);
            b = ix.At(ix.Col(u + 0xFFFF), row);
        } else {
            int64_t col = ix.Col(u);
            a = ix.At(col, ix.Row(v));
            b = ix.At(col, ix.Row(v + 0xFFFF));
        }
        uint32_t f = acc >> 1;
        __m128i p = _mm_srli_epi16(LoadPair(a, b), 1);
        __m128i t = _mm_slli_epi16(_mm_mulhi_epu16(p, Weights(0x7FFFu - f, f)), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), _mm_adds_epu16(t, _mm_srli_si128(t, 8)));
    }
    if (alongU)
        s->fracU = acc;
    else
        s->fracV = acc;
    Settle(s, 2, n);
}

template <bool Wrap>
ZU_SSE2 void RunBilinear(GridSampler *s, WidePixel *out, int n)
{
    Indexer<Wrap> ix{s};
    uint64_t u = s->tapU[0], v = s->tapV[0];
    uint16_t accU = s->fracU, accV = s->fracV;
    for (int i = 0; i < n; ++i) {
        u += s->du;
        v += s->dv;
        accU = static_cast<uint16_t>(accU + s->fracStepU);
        accV = static_cast<uint16_t>(accV + s->fracStepV);
        int64_t c0 = ix.Col(u), c1 = ix.Col(u + 0xFFFF);
        int64_t r0 = ix.Row(v), r1 = ix.Row(v + 0xFFFF);
        uint32_t fu = accU >> 1, fv = accV >> 1;
        __m128i wu = Weights(0x7FFFu - fu, fu);
        __m128i upper = _mm_srli_epi16(LoadPair(ix.At(c0, r0), ix.At(c1, r0)), 1);
        __m128i lower = _mm_srli_epi16(LoadPair(ix.At(c0, r1), ix.At(c1, r1)), 1);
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
    s->fracU = accU;
    s->fracV = accV;
    Settle(s, 4, n);
}

// Bilinear run over a repeating source given as pixel pairs: one load per
// row pair. Where u has no fraction the pair's second pixel differs from
// the reference's tap but carries weight 0, so the result is the same.
ZU_SSE2 void RunBilinearPairs(GridSampler *s, WidePixel *out, int n)
{
    const GridPairTable *t = s->pairs;
    const int64_t width = t->width;
    uint64_t u = s->tapU[0], v = s->tapV[0];
    uint16_t accU = s->fracU, accV = s->fracV;
    for (int i = 0; i < n; ++i) {
        u += s->du;
        v += s->dv;
        accU = static_cast<uint16_t>(accU + s->fracStepU);
        accV = static_cast<uint16_t>(accV + s->fracStepV);
        int64_t c0 = (static_cast<int64_t>(u) >> 16) & s->uMask;
        int64_t r0 = (static_cast<int64_t>(v) >> 16) & s->vMask;
        int64_t r1 = (static_cast<int64_t>(v + 0xFFFF) >> 16) & s->vMask;
        uint32_t fu = accU >> 1, fv = accV >> 1;
        __m128i wu = Weights(0x7FFFu - fu, fu);
        __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t->pair[r0 * width + c0]));
        __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t->pair[r1 * width + c0]));
        __m128i tu = _mm_mulhi_epu16(upper, wu);
        __m128i tl = _mm_mulhi_epu16(lower, wu);
        __m128i top = _mm_add_epi16(tu, _mm_srli_si128(tu, 8));
        __m128i bottom = _mm_add_epi16(tl, _mm_srli_si128(tl, 8));
        __m128i gv = _mm_set1_epi16(static_cast<short>(0x7FFFu - fv));
        __m128i fvv = _mm_set1_epi16(static_cast<short>(fv));
        __m128i r = _mm_adds_epu16(_mm_slli_epi16(_mm_mulhi_epu16(top, gv), 3),
                                   _mm_slli_epi16(_mm_mulhi_epu16(bottom, fvv), 3));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), r);
    }
    s->fracU = accU;
    s->fracV = accV;
    Settle(s, 4, n);
}

template <bool Wrap>
ZU_SSE2 void RunVariant(GridSampler *s, WidePixel *out, int n)
{
    switch (s->variant) {
    case kGridNearest: RunNearest<Wrap>(s, out, n); return;
    case kGridLinearU: RunLinear<Wrap>(s, out, n, true); return;
    case kGridLinearV: RunLinear<Wrap>(s, out, n, false); return;
    default: RunBilinear<Wrap>(s, out, n); return;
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
        if (s->variant == kGridBilinear && s->pairs && s->pairs->width == s->uMask + 1 &&
            s->pairs->height == s->vMask + 1) {
            RunBilinearPairs(s, out, n);
            return;
        }
        if (s->load == FindPixelLayout(PxfBgra32)->load) {
            bool wraps = s->uMask != kNoWrap && s->vMask != kNoWrap &&
                         static_cast<int64_t>(s->uMask) <= s->uLast &&
                         static_cast<int64_t>(s->vMask) <= s->vLast;
            if (wraps)
                RunVariant<true>(s, out, n);
            else
                RunVariant<false>(s, out, n);
            return;
        }
#endif
    }
    GridSampleRunReference(s, out, n);
}

}  // namespace zu
