// Four mask texels at a time packed into the buffer format with SSE2, shared
// by the SSE2 fills. Channels narrow as the store routines narrow them; the
// 64-bit formats go through the store routine.
#pragma once

#include "platform/simd.h"

#if defined(ZU_SIMD_SSE2)

#include <cstdint>
#include <cstring>

#include "ZuSdk.h"
#include "mask/mask_fill_pack.h"
#include "raster/pixel_format.h"

namespace zu {

// Lane values w narrowed as the store routines narrow them.
ZU_SSE2 inline __m128i MaskNarrow(__m128i w, LaneNarrowing n)
{
    const __m128i s = _mm_srli_epi32(_mm_add_epi32(w, _mm_set1_epi32(static_cast<int>(n.add))),
                                     static_cast<int>(n.shift));
    return _mm_min_epi16(s, _mm_set1_epi32(static_cast<int>(n.limit)));  // high halves are 0
}

// Four packed 16-bit pixels from 32-bit lanes that hold them.
ZU_SSE2 inline void MaskPut16(unsigned char *d, __m128i px)
{
    const __m128i s = _mm_srai_epi32(_mm_slli_epi32(px, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_packs_epi32(s, s));
}

// Four pixels into d in the buffer format (4 * its bytes): vb, vg, vr hold the
// 16-bit lane values, lit is all ones where the alpha lane is full.
ZU_SSE2 inline void MaskPut4(MaskPack pack, PixelStoreRoutine store,
                                                      unsigned char *d, __m128i vb, __m128i vg,
                                                      __m128i vr, __m128i lit)
{
    switch (pack) {
    case MaskPack::k555:
        MaskPut16(d, _mm_or_si128(
                         _mm_or_si128(MaskNarrow(vb, kNarrow5),
                                      _mm_slli_epi32(MaskNarrow(vg, kNarrow5), 5)),
                         _mm_or_si128(_mm_slli_epi32(MaskNarrow(vr, kNarrow5), 10),
                                      _mm_and_si128(lit, _mm_set1_epi32(0x8000)))));
        return;
    case MaskPack::k565:
        MaskPut16(d, _mm_or_si128(_mm_or_si128(MaskNarrow(vb, kNarrow5),
                                               _mm_slli_epi32(MaskNarrow(vg, kNarrow6), 5)),
                                  _mm_slli_epi32(MaskNarrow(vr, kNarrow5), 11)));
        return;
    case MaskPack::kBgr24:
    case MaskPack::kBgra32:
    case MaskPack::kRgba32:
    case MaskPack::kArgb32: {
        const __m128i b8 = MaskNarrow(vb, kNarrow8);
        const __m128i g8 = MaskNarrow(vg, kNarrow8);
        const __m128i r8 = MaskNarrow(vr, kNarrow8);
        const __m128i a8 = _mm_and_si128(lit, _mm_set1_epi32(0xFF));
        __m128i px;
        if (pack == MaskPack::kRgba32)
            px = _mm_or_si128(_mm_or_si128(r8, _mm_slli_epi32(g8, 8)),
                              _mm_or_si128(_mm_slli_epi32(b8, 16), _mm_slli_epi32(a8, 24)));
        else if (pack == MaskPack::kArgb32)
            px = _mm_or_si128(_mm_or_si128(a8, _mm_slli_epi32(r8, 8)),
                              _mm_or_si128(_mm_slli_epi32(g8, 16), _mm_slli_epi32(b8, 24)));
        else
            px = _mm_or_si128(_mm_or_si128(b8, _mm_slli_epi32(g8, 8)),
                              _mm_or_si128(_mm_slli_epi32(r8, 16), _mm_slli_epi32(a8, 24)));
        if (pack != MaskPack::kBgr24) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d), px);
            return;
        }
        alignas(16) uint32_t p[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(p), px);
        for (int k = 0; k < 4; ++k, d += 3)
            std::memcpy(d, &p[k], 3);  // little-endian: blue, green, red
        return;
    }
    case MaskPack::kBgra64:
    case MaskPack::kRgba64:
    case MaskPack::kArgb64:
    case MaskPack::kStore: {
        alignas(16) uint32_t lanes[4][4];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes[0]), vb);
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes[1]), vg);
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes[2]), vr);
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes[3]), lit);
        for (int k = 0; k < 4; ++k) {
            WidePixel p;
            for (int lane = 0; lane < 4; ++lane)
                p.lane[lane] = static_cast<uint16_t>(lanes[lane][k]);
            d = store(d, p);
        }
        return;
    }
    }
}

}  // namespace zu

#endif
