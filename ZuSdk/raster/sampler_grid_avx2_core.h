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

// Pixels from the pair table, one 32-byte block (both row pairs) per
// sample. Only the low 32 bits of the 16.16 positions reach a column or row
// below 2^16, so they walk in 32-bit lanes (wrapping like the 64-bit
// positions' low halves), and the blocks' byte offsets are worked out in the
// same lanes. While v stands still the row is fixed and only the columns
// change per sample. The offsets of a group of four are worked out one group
// ahead, so that its loads need not wait for the arithmetic. A one-row
// table (OneRow) holds only the pairs, each its own lower row's too.
template <bool OneRow>
struct TableFetchOf {
    const unsigned char *blocks;
    bool still;
    __m128i uMask, vMask, shift, pu, pv, stepPu, stepPv;
    __m128i rowAt;   // the first entry of the row while v stands still
    alignas(16) int32_t at[4];   // byte offsets of the next group's blocks

    ZU_AVX2 explicit TableFetchOf(const GridSampler *s)
    {
        blocks = reinterpret_cast<const unsigned char *>(s->pairs->entries);
        int widthShift = 0;
        while ((1u << widthShift) < s->pairs->width)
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
        rowAt = _mm_set1_epi32(static_cast<int>(((v0 >> 16) & s->vMask) << widthShift));
        Plan();
    }
    // The offsets of the next group into at.
    ZU_AVX2_INLINE void Plan()
    {
        __m128i entry = _mm_and_si128(_mm_srli_epi32(pu, 16), uMask);
        pu = _mm_add_epi32(pu, stepPu);
        if (still) {
            entry = _mm_add_epi32(rowAt, entry);
        } else {
            const __m128i row = _mm_and_si128(_mm_srli_epi32(pv, 16), vMask);
            pv = _mm_add_epi32(pv, stepPv);
            entry = _mm_add_epi32(_mm_sll_epi32(row, shift), entry);
        }
        _mm_store_si128(reinterpret_cast<__m128i *>(at), _mm_slli_epi32(entry, OneRow ? 4 : 5));
    }
    // Both row pairs of the entry at byte offset offset.
    ZU_AVX2_INLINE __m256i Block(int32_t offset) const
    {
        const unsigned char *p = blocks + offset;
        return OneRow ? _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)))
                      : _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    }
    ZU_AVX2_INLINE Quad Next()
    {
        const __m256i a = Block(at[0]), b = Block(at[1]), c = Block(at[2]), d = Block(at[3]);
        Plan();
        Quad q;
        q.upA = _mm256_permute2x128_si256(a, c, 0x20);
        q.loA = _mm256_permute2x128_si256(a, c, 0x31);
        q.upB = _mm256_permute2x128_si256(b, d, 0x20);
        q.loB = _mm256_permute2x128_si256(b, d, 0x31);
        return q;
    }
};

using TableFetch = TableFetchOf<false>;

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

// The weights of four samples: horizontal ones laid out as the "A" and "B"
// registers of a Quad hold their taps, vertical ones per sample.
struct Weights4 {
    __m256i wA, wB, gv, fv;
};

ZU_AVX2_INLINE inline Weights4 WeightsOf(const Fractions &f)
{
    const __m256i max15 = _mm256_set1_epi16(0x7FFF);
    const __m256i fu = _mm256_srli_epi16(f.accU, 1), gu = _mm256_sub_epi16(max15, fu);
    Weights4 w;
    w.fv = _mm256_srli_epi16(f.accV, 1);
    w.gv = _mm256_sub_epi16(max15, w.fv);
    w.wA = _mm256_unpacklo_epi64(gu, fu);
    w.wB = _mm256_unpackhi_epi64(gu, fu);
    return w;
}

// True when four steps bring both fractions back to where they were (as
// for a 2x or 4x upscale along rows), so that every group of four samples
// has the same weights.
inline bool FractionsRepeat(const GridSampler &s)
{
    return static_cast<uint16_t>(4u * s.fracStepU) == 0 &&
           static_cast<uint16_t>(4u * s.fracStepV) == 0;
}

// Four samples (A, B | C, D) from their pixels and weights.
ZU_AVX2_INLINE inline __m256i Interpolate4(const Weights4 &w, const Quad &q)
{
    __m256i tuA = _mm256_mulhi_epu16(q.upA, w.wA), tlA = _mm256_mulhi_epu16(q.loA, w.wA);
    __m256i tuB = _mm256_mulhi_epu16(q.upB, w.wB), tlB = _mm256_mulhi_epu16(q.loB, w.wB);
    __m256i top = _mm256_add_epi16(_mm256_unpacklo_epi64(tuA, tuB),
                                   _mm256_unpackhi_epi64(tuA, tuB));
    __m256i bottom = _mm256_add_epi16(_mm256_unpacklo_epi64(tlA, tlB),
                                      _mm256_unpackhi_epi64(tlA, tlB));
    return _mm256_adds_epu16(_mm256_slli_epi16(_mm256_mulhi_epu16(top, w.gv), 3),
                             _mm256_slli_epi16(_mm256_mulhi_epu16(bottom, w.fv), 3));
}

// The next four samples (A, B | C, D) of a bilinear walk. StillV: the walk's
// v fraction has no step (a row of a pattern mapped without rotation), so
// its vertical weights stay where they are and a loop works them out once.
template <bool StillV = false, class Fetch>
ZU_AVX2_INLINE inline __m256i Bilinear4(Fractions *f, Fetch *fetch)
{
    const Weights4 w = WeightsOf(*f);
    f->accU = _mm256_add_epi16(f->accU, f->stepU);
    if (!StillV)
        f->accV = _mm256_add_epi16(f->accV, f->stepV);
    return Interpolate4(w, fetch->Next());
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
