// The kept-row loops with AVX2, four samples per register (A, B | C, D);
// each 128-bit half runs the SSE2 loops' arithmetic, so the bytes are the
// reference's. The SSE2 loops take the last one to three samples.
#include "platform/simd.h"
#include "raster/rast_kernels.h"

#if defined(ZU_SIMD_RAST_AVX2)

#include "raster/sampler_grid_avx2_core.h"

namespace zu {
namespace {

ZU_AVX2_INLINE inline __m128i PairAt(const unsigned char *row, uint64_t p)
{
    const ptrdiff_t c = static_cast<ptrdiff_t>(static_cast<int64_t>(p) >> 16) * 4;
    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + c));
}

}  // namespace

// Exact 4x and 2x upscales: every group of four samples has the same
// fractions and reads its pairs from the same places of a four-pixel window,
// which moves on by the same whole number of pixels: one load and one
// permutation per group, the weights worked out once. Stops where the next
// window would reach past column last; returns the samples done.
ZU_AVX2 int RepeatingLerp(const unsigned char *row, uint64_t u, uint64_t du, int64_t last,
                          WidePixel *out, int n)
{
    if (du != 0x8000 && du != 0x4000)
        return 0;
    const int64_t first = static_cast<int64_t>(u + du) >> 16;
    int32_t at[8];
    uint16_t f[4];
    for (int k = 0; k < 4; ++k) {
        const uint64_t p = u + du * static_cast<uint64_t>(k + 1);
        at[2 * k] = static_cast<int32_t>((static_cast<int64_t>(p) >> 16) - first);
        at[2 * k + 1] = at[2 * k] + 1;
        f[k] = static_cast<uint16_t>(p);
    }
    const __m256i pick = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    const __m256i acc = avx2::Quarters(f[0], f[1], f[2], f[3]);
    const __m256i fu = _mm256_srli_epi16(acc, 1);
    const __m256i gu = _mm256_sub_epi16(_mm256_set1_epi16(0x7FFF), fu);
    const __m256i wA = _mm256_unpacklo_epi64(gu, fu), wB = _mm256_unpackhi_epi64(gu, fu);
    const int64_t advance = static_cast<int64_t>(4 * du) >> 16;
    int i = 0;
    for (int64_t c = first; i + 4 <= n && c + 3 <= last; i += 4, c += advance) {
        const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 4 * c));
        const __m256i pairs = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(window), pick);
        const __m256i pairsA = _mm256_srli_epi16(_mm256_unpacklo_epi8(pairs, pairs), 1);
        const __m256i pairsB = _mm256_srli_epi16(_mm256_unpackhi_epi8(pairs, pairs), 1);
        const __m256i tA = _mm256_mulhi_epu16(pairsA, wA), tB = _mm256_mulhi_epu16(pairsB, wB);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(&out[i]),
                            _mm256_add_epi16(_mm256_unpacklo_epi64(tA, tB),
                                             _mm256_unpackhi_epi64(tA, tB)));
    }
    return i;
}

ZU_AVX2 void GridRowLerpAvx2(const unsigned char *row, uint64_t u, uint64_t du, int64_t last,
                             WidePixel *out, int n)
{
    const int done = RepeatingLerp(row, u, du, last, out, n);
    out += done;
    n -= done;
    u += du * static_cast<uint64_t>(done);
    const uint16_t f0 = static_cast<uint16_t>(u), fs = static_cast<uint16_t>(du);
    __m256i acc = avx2::Quarters(static_cast<uint16_t>(f0 + fs), static_cast<uint16_t>(f0 + 2 * fs),
                                 static_cast<uint16_t>(f0 + 3 * fs), static_cast<uint16_t>(f0 + 4 * fs));
    const __m256i step = _mm256_set1_epi16(static_cast<short>(4 * fs));
    const __m256i max15 = _mm256_set1_epi16(0x7FFF);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i a = PairAt(row, u + du), b = PairAt(row, u + 2 * du);
        const __m128i c = PairAt(row, u + 3 * du), d = PairAt(row, u + 4 * du);
        u += 4 * du;
        // Pairs A, B | C, D; unpacking gives A | C and B | D.
        const __m256i pairs = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_unpacklo_epi64(a, b)), _mm_unpacklo_epi64(c, d), 1);
        const __m256i pairsA = _mm256_srli_epi16(_mm256_unpacklo_epi8(pairs, pairs), 1);
        const __m256i pairsB = _mm256_srli_epi16(_mm256_unpackhi_epi8(pairs, pairs), 1);
        const __m256i fu = _mm256_srli_epi16(acc, 1), gu = _mm256_sub_epi16(max15, fu);
        const __m256i tA = _mm256_mulhi_epu16(pairsA, _mm256_unpacklo_epi64(gu, fu));
        const __m256i tB = _mm256_mulhi_epu16(pairsB, _mm256_unpackhi_epi64(gu, fu));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(&out[i]),
                            _mm256_add_epi16(_mm256_unpacklo_epi64(tA, tB),
                                             _mm256_unpackhi_epi64(tA, tB)));
        acc = _mm256_add_epi16(acc, step);
    }
    if (i < n)
        GridRowLerpSse2(row, u, du, last, out + i, n - i);
}

ZU_AVX2 void GridRowBlendAvx2(const WidePixel *top, const WidePixel *bottom, uint16_t fracV,
                              WidePixel *out, int n)
{
    const short f = static_cast<short>(fracV >> 1);
    const __m256i fv = _mm256_set1_epi16(f);
    const __m256i gv = _mm256_set1_epi16(static_cast<short>(0x7FFF - f));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&top[i]));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&bottom[i]));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(&out[i]),
                            _mm256_adds_epu16(_mm256_slli_epi16(_mm256_mulhi_epu16(t, gv), 3),
                                              _mm256_slli_epi16(_mm256_mulhi_epu16(b, fv), 3)));
    }
    if (i < n)
        GridRowBlendSse2(top + i, bottom + i, fracV, out + i, n - i);
}

}  // namespace zu

#endif
