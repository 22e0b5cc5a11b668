// Bilinear grid runs over a repeating source held as a pair table, four
// samples per AVX2 register: each 128-bit half runs the SSE2 run's
// arithmetic on two samples (A and B in the low half, C and D in the high
// half), so the bytes are the reference's.
#include "raster/sampler_grid_avx2.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace zu {
namespace {

#define ZU_AVX2 __attribute__((target("avx2")))

// Samples a and b of one 128-bit half: a in lanes 0-3, b in lanes 4-7.
ZU_AVX2 inline __m256i Quarters(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    short as = static_cast<short>(a), bs = static_cast<short>(b);
    short cs = static_cast<short>(c), ds = static_cast<short>(d);
    return _mm256_setr_epi16(as, as, as, as, bs, bs, bs, bs, cs, cs, cs, cs, ds, ds, ds, ds);
}

ZU_AVX2 inline __m256i Join(const WidePixel *low, const WidePixel *high)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(high)), 1);
}

}  // namespace

ZU_AVX2 int GridBilinearPairsAvx2(GridSampler *s, WidePixel *out, int n)
{
    const int done = n & ~3;
    if (done == 0)
        return 0;
    const __m256i max15 = _mm256_set1_epi16(0x7FFF);
    const uint16_t su = s->fracStepU, sv = s->fracStepV;
    const uint16_t fu0 = s->fracU, fv0 = s->fracV;
    __m256i accU = Quarters(static_cast<uint16_t>(fu0 + su), static_cast<uint16_t>(fu0 + 2 * su),
                            static_cast<uint16_t>(fu0 + 3 * su), static_cast<uint16_t>(fu0 + 4 * su));
    __m256i accV = Quarters(static_cast<uint16_t>(fv0 + sv), static_cast<uint16_t>(fv0 + 2 * sv),
                            static_cast<uint16_t>(fv0 + 3 * sv), static_cast<uint16_t>(fv0 + 4 * sv));
    const __m256i stepU = _mm256_set1_epi16(static_cast<short>(4 * su));
    const __m256i stepV = _mm256_set1_epi16(static_cast<short>(4 * sv));
    // Table entries of four samples at once. Only the low 32 bits of the
    // 16.16 positions reach a column or row below 2^16, so they walk in
    // 32-bit lanes (wrapping like the 64-bit positions' low halves).
    const GridPairTable *table = s->pairs;
    int widthShift = 0;
    while ((1u << widthShift) < table->width)
        ++widthShift;
    const __m128i uMask = _mm_set1_epi32(static_cast<int>(s->uMask));
    const __m128i vMask = _mm_set1_epi32(static_cast<int>(s->vMask));
    const __m128i shift = _mm_cvtsi32_si128(widthShift);
    const __m128i nextRow = _mm_set1_epi32(0xFFFF);
    const uint32_t du = static_cast<uint32_t>(s->du), dv = static_cast<uint32_t>(s->dv);
    const uint32_t u0 = static_cast<uint32_t>(s->tapU[0]), v0 = static_cast<uint32_t>(s->tapV[0]);
    __m128i pu = _mm_setr_epi32(static_cast<int>(u0 + du), static_cast<int>(u0 + 2 * du),
                                static_cast<int>(u0 + 3 * du), static_cast<int>(u0 + 4 * du));
    __m128i pv = _mm_setr_epi32(static_cast<int>(v0 + dv), static_cast<int>(v0 + 2 * dv),
                                static_cast<int>(v0 + 3 * dv), static_cast<int>(v0 + 4 * dv));
    const __m128i stepPu = _mm_set1_epi32(static_cast<int>(4 * du));
    const __m128i stepPv = _mm_set1_epi32(static_cast<int>(4 * dv));
    for (int i = 0; i < done; i += 4) {
        __m128i c0 = _mm_and_si128(_mm_srli_epi32(pu, 16), uMask);
        __m128i r0 = _mm_and_si128(_mm_srli_epi32(pv, 16), vMask);
        __m128i r1 = _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(pv, nextRow), 16), vMask);
        pu = _mm_add_epi32(pu, stepPu);
        pv = _mm_add_epi32(pv, stepPv);
        int32_t up[4], lo[4];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(up), _mm_add_epi32(_mm_sll_epi32(r0, shift), c0));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(lo), _mm_add_epi32(_mm_sll_epi32(r1, shift), c0));
        __m256i fu = _mm256_srli_epi16(accU, 1), gu = _mm256_sub_epi16(max15, fu);
        __m256i fv = _mm256_srli_epi16(accV, 1), gv = _mm256_sub_epi16(max15, fv);
        accU = _mm256_add_epi16(accU, stepU);
        accV = _mm256_add_epi16(accV, stepV);
        // "A" registers hold samples A and C, "B" registers B and D.
        __m256i upA = Join(table->pair[up[0]], table->pair[up[2]]);
        __m256i loA = Join(table->pair[lo[0]], table->pair[lo[2]]);
        __m256i upB = Join(table->pair[up[1]], table->pair[up[3]]);
        __m256i loB = Join(table->pair[lo[1]], table->pair[lo[3]]);
        __m256i wA = _mm256_unpacklo_epi64(gu, fu), wB = _mm256_unpackhi_epi64(gu, fu);
        __m256i tuA = _mm256_mulhi_epu16(upA, wA), tlA = _mm256_mulhi_epu16(loA, wA);
        __m256i tuB = _mm256_mulhi_epu16(upB, wB), tlB = _mm256_mulhi_epu16(loB, wB);
        __m256i top = _mm256_add_epi16(_mm256_unpacklo_epi64(tuA, tuB),
                                       _mm256_unpackhi_epi64(tuA, tuB));
        __m256i bottom = _mm256_add_epi16(_mm256_unpacklo_epi64(tlA, tlB),
                                          _mm256_unpackhi_epi64(tlA, tlB));
        __m256i r = _mm256_adds_epu16(_mm256_slli_epi16(_mm256_mulhi_epu16(top, gv), 3),
                                      _mm256_slli_epi16(_mm256_mulhi_epu16(bottom, fv), 3));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(&out[i]), r);
    }
    // The record as after done reference samples.
    s->fracU = static_cast<uint16_t>(fu0 + static_cast<uint32_t>(done) * su);
    s->fracV = static_cast<uint16_t>(fv0 + static_cast<uint32_t>(done) * sv);
    uint64_t nn = static_cast<uint64_t>(done);
    for (int k = 0; k < 4; ++k) {
        s->tapU[k] += s->du * nn;
        s->tapV[k] += s->dv * nn;
    }
    return done;
}

}  // namespace zu

#endif
