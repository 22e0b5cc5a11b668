// The bilinear grid arithmetic of the SSE2 runs, two samples per register
// (A in the low half, B in the high half), shared by the sampler's own runs
// and by the pattern loops that composite the samples without storing them.
// Lane for lane the reference's 16-bit arithmetic, so the bytes are its.
#pragma once

#include "platform/simd.h"
#include "raster/sampler.h"

#if defined(ZU_SIMD_SSE2)

namespace zu {
namespace sse2 {

// a in lanes 0-3, b in lanes 4-7.
ZU_SSE2 inline __m128i Halves(uint16_t a, uint16_t b)
{
    short as = static_cast<short>(a), bs = static_cast<short>(b);
    return _mm_set_epi16(bs, bs, bs, bs, as, as, as, as);
}

// The fraction registers of a bilinear walk, two samples at a time, from
// the record's next sample on.
struct Fractions2 {
    __m128i accU, accV, stepU, stepV;

    ZU_SSE2 explicit Fractions2(const GridSampler *s)
    {
        const uint16_t su = s->fracStepU, sv = s->fracStepV;
        const uint16_t u = s->fracU, v = s->fracV;
        accU = Halves(static_cast<uint16_t>(u + su), static_cast<uint16_t>(u + 2 * su));
        accV = Halves(static_cast<uint16_t>(v + sv), static_cast<uint16_t>(v + 2 * sv));
        stepU = _mm_set1_epi16(static_cast<short>(2 * su));
        stepV = _mm_set1_epi16(static_cast<short>(2 * sv));
    }
};

// Samples A and B from their halved upper and lower row pairs (each pair
// register: the tap pixel in lanes 0-3, the next column's in lanes 4-7);
// the fractions move on by two samples. The vertical step of both samples
// runs in one set of instructions.
ZU_SSE2 inline __m128i Bilinear2(Fractions2 *f, __m128i upA, __m128i loA, __m128i upB,
                                 __m128i loB)
{
    const __m128i max15 = _mm_set1_epi16(0x7FFF);
    __m128i fu = _mm_srli_epi16(f->accU, 1), gu = _mm_sub_epi16(max15, fu);
    __m128i fv = _mm_srli_epi16(f->accV, 1), gv = _mm_sub_epi16(max15, fv);
    f->accU = _mm_add_epi16(f->accU, f->stepU);
    f->accV = _mm_add_epi16(f->accV, f->stepV);
    __m128i wA = _mm_unpacklo_epi64(gu, fu), wB = _mm_unpackhi_epi64(gu, fu);
    __m128i tuA = _mm_mulhi_epu16(upA, wA), tlA = _mm_mulhi_epu16(loA, wA);
    __m128i tuB = _mm_mulhi_epu16(upB, wB), tlB = _mm_mulhi_epu16(loB, wB);
    // Top and bottom rows of A in the low half, of B in the high half.
    __m128i top = _mm_add_epi16(_mm_unpacklo_epi64(tuA, tuB), _mm_unpackhi_epi64(tuA, tuB));
    __m128i bottom = _mm_add_epi16(_mm_unpacklo_epi64(tlA, tlB), _mm_unpackhi_epi64(tlA, tlB));
    return _mm_adds_epu16(_mm_slli_epi16(_mm_mulhi_epu16(top, gv), 3),
                          _mm_slli_epi16(_mm_mulhi_epu16(bottom, fv), 3));
}

}  // namespace sse2
}  // namespace zu

#endif
