// A ZuRastViews row two pixels at a time with SSE2, for 32-bit views into a
// 64-bit destination of the same channel order: the views that reach either
// pixel, in view order, through the compositing arithmetic of the SSE2
// loops, so the bytes are the reference's. A view added at a pixel it does
// not reach adds its true sample there (nothing but the clearing of the
// lowest bits), so taking the views of both pixels for both is exact. Other
// layouts take the reference loop.
#include "platform/simd.h"
#include "raster/rast_kernels.h"

#if defined(ZU_SIMD_SSE2)

#include "raster/rast_composite_simd.h"

namespace zu {
using namespace simd;
namespace {

// The destination's order of channels in memory matches the views': red
// first (swap: the mask's lanes, kept blue first, are exchanged) or blue
// first.
bool SameOrder(const RastViewsRow &row, bool *swap)
{
    const PixelFormat d = row.dstLayout->code;
    if (d != PxfRgba64 && d != PxfBgra64)
        return false;
    const int32_t want = d == PxfRgba64 ? 1 : 0;
    for (int k = 0; k < row.views; ++k) {
        const PixelLayout *l = FindPixelLayout(d == PxfRgba64 ? PxfRgba32 : PxfBgra32);
        if (row.lanes[k].load != l->load)
            return false;
    }
    *swap = want != 0;
    return true;
}

// Mask samples of view v at the positions ta and tb, as two pixels.
template <bool Swap>
ZU_SSE2 inline __m128i MaskSamples(const RastViewsLane &v, uint32_t m, uint64_t ta, uint64_t tb)
{
    const uint32_t ca = static_cast<uint32_t>(ta >> 16) & m;
    const uint32_t cb = static_cast<uint32_t>(tb >> 16) & m;
    __m128i s;
    if (v.linear) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(v.pairs + 2 * ca));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(v.pairs + 2 * cb));
        const int fa = static_cast<uint16_t>(ta) >> 1, fb = static_cast<uint16_t>(tb) >> 1;
        const __m128i f = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(fa)),
                                             _mm_set1_epi16(static_cast<short>(fb)));
        const __m128i g = _mm_sub_epi16(_mm_set1_epi16(0x7FFF), f);
        const __m128i h0 = _mm_unpacklo_epi64(pa, pb), h1 = _mm_unpackhi_epi64(pa, pb);
        s = _mm_adds_epu16(_mm_slli_epi16(_mm_mulhi_epu16(g, h0), 2),
                           _mm_slli_epi16(_mm_mulhi_epu16(f, h1), 2));
    } else {
        s = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v.texels + ca)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v.texels + cb)));
    }
    return Swap ? SwapRedBlue(s) : s;
}

template <int Mode, bool Swap>
ZU_SSE2 void Row(const RastViewsRow &row)
{
    const RastCompositor &c = row.comp;
    const CompositeConstants k = Constants(c);
    const uint64_t lastView = uint64_t(1) << (row.views - 1);
    const __m128i lowBits = _mm_set_epi16(0, -2, -2, -2, 0, -2, -2, -2);
    const uint32_t m = row.mask;
    uint64_t t = row.start;
    unsigned char *d = row.dst;
    int i = 0;
    for (; i + 2 <= row.count; i += 2, d += 16, t += 2 * row.step) {
        const uint64_t t1 = t + row.step;
        const uint64_t bits = row.reach[static_cast<uint32_t>(t >> 16) & m] |
                              row.reach[static_cast<uint32_t>(t1 >> 16) & m];
        __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d));
        for (uint64_t b = bits; b != 0; b &= b - 1) {
            const RastViewsLane &v = row.lanes[RastViewsLowest(b)];
            const __m128i s2 = MaskSamples<Swap>(v, m, t + v.delta, t1 + v.delta);
            const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v.src + 4 * i));
            px = Composite2(Mode, k, _mm_unpacklo_epi8(x, x), s2, px);
        }
        if ((bits & lastView) == 0)
            px = _mm_and_si128(px, lowBits);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), px);
    }
    if (i < row.count) {
        const uint64_t bits = row.reach[static_cast<uint32_t>(t >> 16) & m];
        __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(d));
        for (uint64_t b = bits; b != 0; b &= b - 1) {
            const RastViewsLane &v = row.lanes[RastViewsLowest(b)];
            const __m128i s2 = MaskSamples<Swap>(v, m, t + v.delta, t + v.delta);
            const __m128i x = _mm_cvtsi32_si128(
                *reinterpret_cast<const int32_t *>(v.src + 4 * i));
            px = Composite2(Mode, k, _mm_unpacklo_epi8(x, x), s2, px);
        }
        if ((bits & lastView) == 0)
            px = _mm_and_si128(px, lowBits);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d), px);
    }
}

}  // namespace

ZU_SSE2 void RastViewsRowSse2(const RastViewsRow &row)
{
    bool swap = false;
    if (!SameOrder(row, &swap)) {
        RastViewsRowReference(row);
        return;
    }
    const bool opaque = row.comp.forceAlpha1 && row.comp.forceAlpha2;
    if (opaque)
        swap ? Row<kModeOpaqueAdd, true>(row) : Row<kModeOpaqueAdd, false>(row);
    else
        swap ? Row<kModeAdd, true>(row) : Row<kModeAdd, false>(row);
}

#if defined(ZU_SIMD_RAST_AVX2)
// Four pixels a register would take the views of four pixels for each: more
// views than the two-pixel loop adds, for no fewer loads; the AVX2 level
// keeps the SSE2 loop.
void RastViewsRowAvx2(const RastViewsRow &row) { RastViewsRowSse2(row); }
#endif

}  // namespace zu

#endif
