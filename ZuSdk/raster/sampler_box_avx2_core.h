// The box arithmetic shared by the AVX2 box runs: channel lanes of eight
// pixels as float, and eight samples' channel sums into WidePixels. Include
// only from files built for the 64-bit target.
#pragma once

#include <cstring>

#include "platform/simd.h"
#include "raster/sampler.h"

#if defined(ZU_SIMD_RAST_AVX2)

namespace zu {
namespace avx2 {

// Bytes ahead of a box row that its loops ask the cache for.
constexpr int kPrefetchAhead = 512;

// Lane value v * 0x0101 of byte c of every lane's pixel, as float.
ZU_AVX2 inline __m256 ChannelOf(__m256i px, __m256i pick)
{
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(px, pick));
}

ZU_AVX2 inline __m256i Pick(int c)
{
    const char z = static_cast<char>(0x80), b = static_cast<char>(c);
    return _mm256_setr_epi8(b, b, z, z, b + 4, b + 4, z, z, b + 8, b + 8, z, z, b + 12, b + 12, z,
                            z, b, b, z, z, b + 4, b + 4, z, z, b + 8, b + 8, z, z, b + 12,
                            b + 12, z, z);
}

// The channel sums of eight samples (one sample per lane) times factor,
// as 16-bit lanes into out; lane 3 left 0 unless Alpha.
template <bool Alpha>
ZU_AVX2_INLINE inline void StoreSamples8(const __m256 sums[4], __m256 factor, WidePixel *out,
                                         int count)
{
    __m256i c[4];
    c[3] = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (int l = 0; l < (Alpha ? 4 : 3); ++l) {
        // max first: a NaN product becomes 0 as in the reference.
        __m256 r = _mm256_max_ps(_mm256_mul_ps(sums[l], factor), _mm256_setzero_ps());
        c[l] = _mm256_cvttps_epi32(_mm256_min_ps(r, _mm256_set1_ps(65535.0f)));
    }
    // Lanes of eight samples to eight WidePixels.
    __m256i p01 = _mm256_packus_epi32(c[0], c[1]), p23 = _mm256_packus_epi32(c[2], c[3]);
    __m256i lo = _mm256_unpacklo_epi16(p01, p23), hi = _mm256_unpackhi_epi16(p01, p23);
    __m256i r0 = _mm256_unpacklo_epi16(lo, hi), r1 = _mm256_unpackhi_epi16(lo, hi);
    __m256i first4 = _mm256_permute2x128_si256(r0, r1, 0x20);
    __m256i last4 = _mm256_permute2x128_si256(r0, r1, 0x31);
    if (count == 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), first4);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 4), last4);
    } else {
        WidePixel tmp[8];
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(tmp), first4);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(tmp + 4), last4);
        std::memcpy(out, tmp, sizeof(WidePixel) * static_cast<size_t>(count));
    }
}

}  // namespace avx2
}  // namespace zu

#endif
