// The bilinear grid arithmetic of the AVX2 runs, four samples per register,
// shared by the sampler's own runs and by the rasterizer's fused loop that
// composites the samples without storing them. Each 128-bit half runs the
// SSE2 run's arithmetic on two samples (A and B in the low half, C and D in
// the high half), so the bytes are the reference's. Include only from files
// built for the 64-bit target.
#pragma once

#include <cstring>

#include "platform/simd.h"
#include "raster/sampler.h"
#include "raster/sampler_grid_taps.h"

#if defined(ZU_SIMD_RAST_AVX2)

namespace zu {
namespace avx2 {

// Samples a and b of one 128-bit half: a in lanes 0-3, b in lanes 4-7.
ZU_AVX2 inline __m256i Quarters(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    short as = static_cast<short>(a), bs = static_cast<short>(b);
    short cs = static_cast<short>(c), ds = static_cast<short>(d);
    return _mm256_setr_epi16(as, as, as, as, bs, bs, bs, bs, cs, cs, cs, cs, ds, ds, ds, ds);
}

ZU_AVX2_INLINE inline __m256i Join(const WidePixel *low, const WidePixel *high)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(high)), 1);
}

// Halved row pairs of four samples: "A" registers hold samples A and C,
// "B" registers B and D; up for the upper row, lo for the lower.
struct Quad {
    __m256i upA, loA, upB, loB;
};

// Pixels from the pair table. Only the low 32 bits of the 16.16 positions
// reach a column or row below 2^16, so they walk in 32-bit lanes (wrapping
// like the 64-bit positions' low halves). While v stands still the two rows
// are fixed and only the columns are worked out per sample.
struct TableFetch {
    const GridPairTable *table;
    const WidePixel (*upRow)[2], (*loRow)[2];   // the two rows while v stands still
    bool still;
    __m128i uMask, vMask, shift, pu, pv, stepPu, stepPv;

    ZU_AVX2 explicit TableFetch(const GridSampler *s)
    {
        table = s->pairs;
        int widthShift = 0;
        while ((1u << widthShift) < table->width)
            ++widthShift;
        uMask = _mm_set1_epi32(static_cast<int>(s->uMask));
        vMask = _mm_set1_epi32(static_cast<int>(s->vMask));
        shift = _mm_cvtsi32_si128(widthShift);
        const uint32_t du = static_cast<uint32_t>(s->du), dv = static_cast<uint32_t>(s->dv);
        const uint32_t u0 = static_cast<uint32_t>(s->tapU[0]);
        const uint32_t v0 = static_cast<uint32_t>(s->tapV[0]);
        pu = _mm_setr_epi32(static_cast<int>(u0 + du), static_cast<int>(u0 + 2 * du),
                            static_cast<int>(u0 + 3 * du), static_cast<int>(u0 + 4 * du));
        pv = _mm_setr_epi32(static_cast<int>(v0 + dv), static_cast<int>(v0 + 2 * dv),
                            static_cast<int>(v0 + 3 * dv), static_cast<int>(v0 + 4 * dv));
        stepPu = _mm_set1_epi32(static_cast<int>(4 * du));
        stepPv = _mm_set1_epi32(static_cast<int>(4 * dv));
        still = dv == 0;
        const uint32_t r0 = ((v0 >> 16) & s->vMask), r1 = (((v0 + 0xFFFFu) >> 16) & s->vMask);
        upRow = table->pair + (static_cast<size_t>(r0) << widthShift);
        loRow = table->pair + (static_cast<size_t>(r1) << widthShift);
    }
    ZU_AVX2_INLINE Quad Next()
    {
        __m128i c0 = _mm_and_si128(_mm_srli_epi32(pu, 16), uMask);
        pu = _mm_add_epi32(pu, stepPu);
        Quad q;
        if (still) {
            int32_t c[4];
            _mm_storeu_si128(reinterpret_cast<__m128i *>(c), c0);
            q.upA = Join(upRow[c[0]], upRow[c[2]]);
            q.loA = Join(loRow[c[0]], loRow[c[2]]);
            q.upB = Join(upRow[c[1]], upRow[c[3]]);
            q.loB = Join(loRow[c[1]], loRow[c[3]]);
            return q;
        }
        __m128i r0 = _mm_and_si128(_mm_srli_epi32(pv, 16), vMask);
        __m128i r1 = _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(pv, _mm_set1_epi32(0xFFFF)), 16),
                                   vMask);
        pv = _mm_add_epi32(pv, stepPv);
        int32_t up[4], lo[4];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(up), _mm_add_epi32(_mm_sll_epi32(r0, shift), c0));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(lo), _mm_add_epi32(_mm_sll_epi32(r1, shift), c0));
        q.upA = Join(table->pair[up[0]], table->pair[up[2]]);
        q.loA = Join(table->pair[lo[0]], table->pair[lo[2]]);
        q.upB = Join(table->pair[up[1]], table->pair[up[3]]);
        q.loB = Join(table->pair[lo[1]], table->pair[lo[3]]);
        return q;
    }
};

// The fraction registers of a bilinear walk, four samples at a time.
struct Fractions {
    __m256i accU, accV, stepU, stepV;

    ZU_AVX2 explicit Fractions(const GridSampler *s)
    {
        const uint16_t su = s->fracStepU, sv = s->fracStepV;
        const uint16_t fu0 = s->fracU, fv0 = s->fracV;
        accU = Quarters(static_cast<uint16_t>(fu0 + su), static_cast<uint16_t>(fu0 + 2 * su),
                        static_cast<uint16_t>(fu0 + 3 * su), static_cast<uint16_t>(fu0 + 4 * su));
        accV = Quarters(static_cast<uint16_t>(fv0 + sv), static_cast<uint16_t>(fv0 + 2 * sv),
                        static_cast<uint16_t>(fv0 + 3 * sv), static_cast<uint16_t>(fv0 + 4 * sv));
        stepU = _mm256_set1_epi16(static_cast<short>(4 * su));
        stepV = _mm256_set1_epi16(static_cast<short>(4 * sv));
    }
};

// The next four samples (A, B | C, D) of a bilinear walk.
template <class Fetch>
ZU_AVX2_INLINE inline __m256i Bilinear4(Fractions *f, Fetch *fetch)
{
    const __m256i max15 = _mm256_set1_epi16(0x7FFF);
    __m256i fu = _mm256_srli_epi16(f->accU, 1), gu = _mm256_sub_epi16(max15, fu);
    __m256i fv = _mm256_srli_epi16(f->accV, 1), gv = _mm256_sub_epi16(max15, fv);
    f->accU = _mm256_add_epi16(f->accU, f->stepU);
    f->accV = _mm256_add_epi16(f->accV, f->stepV);
    Quad q = fetch->Next();
    __m256i wA = _mm256_unpacklo_epi64(gu, fu), wB = _mm256_unpackhi_epi64(gu, fu);
    __m256i tuA = _mm256_mulhi_epu16(q.upA, wA), tlA = _mm256_mulhi_epu16(q.loA, wA);
    __m256i tuB = _mm256_mulhi_epu16(q.upB, wB), tlB = _mm256_mulhi_epu16(q.loB, wB);
    __m256i top = _mm256_add_epi16(_mm256_unpacklo_epi64(tuA, tuB),
                                   _mm256_unpackhi_epi64(tuA, tuB));
    __m256i bottom = _mm256_add_epi16(_mm256_unpacklo_epi64(tlA, tlB),
                                      _mm256_unpackhi_epi64(tlA, tlB));
    return _mm256_adds_epu16(_mm256_slli_epi16(_mm256_mulhi_epu16(top, gv), 3),
                             _mm256_slli_epi16(_mm256_mulhi_epu16(bottom, fv), 3));
}

// Moves the record on as done reference samples would.
inline void Advance(GridSampler *s, int done)
{
    s->fracU = static_cast<uint16_t>(s->fracU + static_cast<uint32_t>(done) * s->fracStepU);
    s->fracV = static_cast<uint16_t>(s->fracV + static_cast<uint32_t>(done) * s->fracStepV);
    GridSettle(s, 4, done);
}

}  // namespace avx2
}  // namespace zu

#endif
