// Compositing into 32-bit BGRA destinations eight pixels per iteration with
// AVX2: each 128-bit half runs the SSE2 loop's 16-bit arithmetic on two
// pixels at a time, so the bytes are the reference's. A bilinear source 2
// from a pair table can be sampled inside the same loop.
#include "platform/simd.h"
#include "raster/rast_kernels.h"

#if defined(ZU_SIMD_RAST_AVX2)

#include "raster/rast_composite_simd.h"
#include "raster/sampler_grid_avx2_core.h"

namespace zu {
using namespace simd;
namespace {

// Eight samples as pixels {0, 1 | 4, 5} and {2, 3 | 6, 7}, the order in
// which byte unpacking delivers eight pixels.
ZU_AVX2 inline void Samples8(const WidePixel *p, __m256i *even, __m256i *odd)
{
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 4));
    *even = _mm256_permute2x128_si256(lo, hi, 0x20);
    *odd = _mm256_permute2x128_si256(lo, hi, 0x31);
}

// Pixels i to i + 7 into dst: source 1 from the bytes s1Bytes when set, else
// from the samples s1; source 2 as pixels {0, 1 | 4, 5} in b0 and
// {2, 3 | 6, 7} in b1.
template <int Mode>
ZU_AVX2_INLINE inline void Step8(const Constants8 &k, const unsigned char *s1Bytes,
                                 const WidePixel *s1, int i, __m256i b0, __m256i b1,
                                 unsigned char *dst)
{
    const __m256i round = _mm256_set1_epi16(0x80);
    __m256i a0, a1;
    if (s1Bytes) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s1Bytes + 4 * i));
        a0 = _mm256_unpacklo_epi8(x, x);
        a1 = _mm256_unpackhi_epi8(x, x);
    } else {
        Samples8(s1 + i, &a0, &a1);
    }
    __m256i d0 = _mm256_setzero_si256(), d1 = d0;
    if (ModeReadsDestination(Mode)) {
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dst));
        d0 = _mm256_unpacklo_epi8(d, d);
        d1 = _mm256_unpackhi_epi8(d, d);
    }
    __m256i r0 = _mm256_srli_epi16(_mm256_adds_epu16(Composite8<Mode>(k, a0, b0, d0), round), 8);
    __m256i r1 = _mm256_srli_epi16(_mm256_adds_epu16(Composite8<Mode>(k, a1, b1, d1), round), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), _mm256_packus_epi16(r0, r1));
}

template <int Mode>
ZU_AVX2 int Run(const Constants8 &k, const unsigned char *s1Bytes, const WidePixel *s1,
                const WidePixel *s2, unsigned char *dst, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8, dst += 32) {
        __m256i b0, b1;
        Samples8(s2 + i, &b0, &b1);
        Step8<Mode>(k, s1Bytes, s1, i, b0, b1, dst);
    }
    return i;
}

// Source 2 sampled bilinearly from its pair table eight pixels at a time and
// composited at once, the samples never leaving the registers.
template <int Mode, bool OneRow, bool StillV>
ZU_AVX2 int FusedRun(const Constants8 &k, const unsigned char *s1Bytes, const WidePixel *s1,
                     GridSampler *s2, unsigned char *dst, int count)
{
    const int done = count & ~7;
    if (done == 0)
        return 0;
    avx2::Fractions f(s2);
    avx2::TableFetchOf<OneRow> fetch(s2);
    for (int i = 0; i < done; i += 8, dst += 32) {
        __m256i first = avx2::Bilinear4<StillV>(&f, &fetch);    // samples 0, 1 | 2, 3
        __m256i second = avx2::Bilinear4<StillV>(&f, &fetch);   // samples 4, 5 | 6, 7
        __m256i b0 = _mm256_permute2x128_si256(first, second, 0x20);
        __m256i b1 = _mm256_permute2x128_si256(first, second, 0x31);
        Step8<Mode>(k, s1Bytes, s1, i, b0, b1, dst);
    }
    avx2::Advance(s2, done);
    return done;
}

}  // namespace

ZU_AVX2 int RastFusedPairsAvx2(const RastCompositor &c, const unsigned char *s1Bytes,
                               const WidePixel *s1, GridSampler *s2, unsigned char *dst,
                               int count)
{
    if (s2->variant != kGridBilinear || !GridPairTableCovers(*s2))
        return 0;
    Constants8 k = MakeConstants(c);
    const bool oneRow = s2->pairs->entryShift == 1, stillV = s2->fracStepV == 0;
    return WithMode(c, [&](auto mode) {
        constexpr int m = decltype(mode)::value;
        if (oneRow)
            return stillV ? FusedRun<m, true, true>(k, s1Bytes, s1, s2, dst, count)
                          : FusedRun<m, true, false>(k, s1Bytes, s1, s2, dst, count);
        return stillV ? FusedRun<m, false, true>(k, s1Bytes, s1, s2, dst, count)
                      : FusedRun<m, false, false>(k, s1Bytes, s1, s2, dst, count);
    });
}

// Eight pixels at a time, the SSE2 loop for the rest.
ZU_AVX2 void RastDirectAvx2(const RastCompositor &c, const unsigned char *s1Bytes,
                            const WidePixel *s1, const WidePixel *s2, unsigned char *dst,
                            int count)
{
    Constants8 k = MakeConstants(c);
    const int done = WithMode(c, [&](auto mode) {
        return Run<decltype(mode)::value>(k, s1Bytes, s1, s2, dst, count);
    });
    if (done < count)
        RastDirectSse2(c, s1Bytes ? s1Bytes + 4 * done : nullptr, s1 ? s1 + done : nullptr,
                       s2 + done, dst + 4 * done, count - done);
}

ZU_AVX2 unsigned char *RastCompositeRunAvx2(const RastCompositor &c, const RastImage &dst,
                                            const WidePixel *s1, const WidePixel *s2,
                                            unsigned char *cursor, int count)
{
    if (dst.format != PxfBgra32)
        return RastCompositeRunSse2(c, dst, s1, s2, cursor, count);
    RastDirectAvx2(c, nullptr, s1, s2, cursor, count);
    return cursor + 4 * static_cast<ptrdiff_t>(count);
}

ZU_AVX2 void RastBgra32RowAvx2(const RastCompositor &c, const unsigned char *src,
                               const WidePixel *s2, unsigned char *dst, int count)
{
    RastDirectAvx2(c, src, nullptr, s2, dst, count);
}

}  // namespace zu

#endif
