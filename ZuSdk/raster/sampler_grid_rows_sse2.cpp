// The kept-row loops with SSE2, two samples per register: a row's blends
// along u from pixel pairs read with one load, and the vertical step over
// two rows' blends. The reference's 16-bit arithmetic lane for lane.
#include "platform/simd.h"
#include "raster/rast_kernels.h"

#if defined(ZU_SIMD_SSE2)

#include "raster/sampler_grid_sse2_core.h"

namespace zu {
namespace {

// The halved pixel pair at the column of 16.16 position p.
ZU_SSE2 inline __m128i PairAt(const unsigned char *row, uint64_t p)
{
    const ptrdiff_t c = static_cast<ptrdiff_t>(static_cast<int64_t>(p) >> 16) * 4;
    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + c));
}

// Blends of samples A and B from their halved pairs (the tap pixel in lanes
// 0-3, the next column's in lanes 4-7) and fractions.
ZU_SSE2 inline __m128i Blend2(__m128i pairA, __m128i pairB, __m128i acc)
{
    const __m128i fu = _mm_srli_epi16(acc, 1), gu = _mm_sub_epi16(_mm_set1_epi16(0x7FFF), fu);
    const __m128i tA = _mm_mulhi_epu16(pairA, _mm_unpacklo_epi64(gu, fu));
    const __m128i tB = _mm_mulhi_epu16(pairB, _mm_unpackhi_epi64(gu, fu));
    return _mm_add_epi16(_mm_unpacklo_epi64(tA, tB), _mm_unpackhi_epi64(tA, tB));
}

}  // namespace

ZU_SSE2 void GridRowLerpSse2(const unsigned char *row, uint64_t u, uint64_t du, int64_t,
                             WidePixel *out, int n)
{
    const uint16_t f0 = static_cast<uint16_t>(u), fs = static_cast<uint16_t>(du);
    __m128i acc = sse2::Halves(static_cast<uint16_t>(f0 + fs), static_cast<uint16_t>(f0 + 2 * fs));
    const __m128i step = _mm_set1_epi16(static_cast<short>(2 * fs));
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128i a = PairAt(row, u + du), b = PairAt(row, u + 2 * du);
        u += 2 * du;
        const __m128i both = _mm_unpacklo_epi64(a, b);
        const __m128i pairA = _mm_srli_epi16(_mm_unpacklo_epi8(both, both), 1);
        const __m128i pairB = _mm_srli_epi16(_mm_unpackhi_epi8(both, both), 1);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&out[i]), Blend2(pairA, pairB, acc));
        acc = _mm_add_epi16(acc, step);
    }
    if (i < n) {
        const __m128i a = PairAt(row, u + du);
        const __m128i pair = _mm_srli_epi16(_mm_unpacklo_epi8(a, a), 1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), Blend2(pair, pair, acc));
    }
}

ZU_SSE2 void GridRowBlendSse2(const WidePixel *top, const WidePixel *bottom, uint16_t fracV,
                              WidePixel *out, int n)
{
    const short f = static_cast<short>(fracV >> 1);
    const __m128i fv = _mm_set1_epi16(f), gv = _mm_set1_epi16(static_cast<short>(0x7FFF - f));
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&top[i]));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&bottom[i]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&out[i]),
                         _mm_adds_epu16(_mm_slli_epi16(_mm_mulhi_epu16(t, gv), 3),
                                        _mm_slli_epi16(_mm_mulhi_epu16(b, fv), 3)));
    }
    if (i < n) {
        const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&top[i]));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&bottom[i]));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]),
                         _mm_adds_epu16(_mm_slli_epi16(_mm_mulhi_epu16(t, gv), 3),
                                        _mm_slli_epi16(_mm_mulhi_epu16(b, fv), 3)));
    }
}

}  // namespace zu

#endif
