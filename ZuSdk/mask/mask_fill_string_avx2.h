// Long runs of one repeated 16- or 32-bit pixel for the AVX2 fills, written
// with the string store (see platform/string_store.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/simd.h"
#include "platform/string_store.h"

#if defined(ZU_SIMD_MASK_AVX2)

namespace zu {

// Runs at least this long (in bytes) take the string store: below it, its
// start-up costs more than vector stores.
constexpr size_t kMaskStringStoreBytes = 1024;

// n bytes (at least kMaskStringStoreBytes) of word repeated at d, where
// pixels of bytes (2 or 4) bytes begin; word holds whole pixels. The string
// store is slower from an address off a cache line: the first 64 and the
// last 32 bytes go with vector stores, the rest from the first pixel
// boundary at or before the first line boundary on.
ZU_AVX2 inline void MaskWordRun(unsigned char *d, size_t n, uint32_t word, size_t bytes)
{
    const __m256i v = _mm256_set1_epi32(static_cast<int>(word));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 32), v);
    const size_t o = (64 - (reinterpret_cast<uintptr_t>(d) & 63)) & ~(bytes - 1);
    PlatStoreRepeat32(d + o, word, (n - o) / 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + n - 32), v);
}

}  // namespace zu

#endif
