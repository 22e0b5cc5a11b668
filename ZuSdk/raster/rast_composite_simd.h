// The compositing arithmetic of the SIMD loops, per register: two pixels in
// an SSE2 register, four in an AVX2 one, each lane as the reference computes
// it (unsigned high products, shifts, saturating adds). Shared by the loops
// that composite sample runs and those that sample source 2 in the same loop.
#pragma once

#include <type_traits>

#include "platform/simd.h"
#include "raster/rast_quad.h"

#if defined(ZU_SIMD_SSE2)

namespace zu {
namespace simd {

// What a loop composites: the blend, and whether both sources' alphas are
// forced to one (the usual call). Then the product's alpha is the same
// constant in every pixel, so the loops skip working it out; and a blend
// keeps the destination times 0x7FFF less that alpha, which is 1 and rounds
// the kept part down to nothing: the same bytes as a replace.
enum CompositeMode { kModeReplace, kModeAdd, kModeBlend, kModeOpaqueReplace, kModeOpaqueAdd };

inline CompositeMode ModeOf(const RastCompositor &c)
{
    if (c.forceAlpha1 && c.forceAlpha2)
        return c.blend == kBlendAdd ? kModeOpaqueAdd : kModeOpaqueReplace;
    return c.blend == kBlendReplace ? kModeReplace : (c.blend == kBlendAdd ? kModeAdd : kModeBlend);
}

constexpr bool ModeReadsDestination(int mode)
{
    return mode == kModeAdd || mode == kModeBlend || mode == kModeOpaqueAdd;
}

constexpr bool ModeIsOpaque(int mode) { return mode >= kModeOpaqueReplace; }

// Calls f with the mode of c as a compile-time constant
// (std::integral_constant), so that one line picks a loop's instantiation.
template <class F>
inline auto WithMode(const RastCompositor &c, F &&f)
{
    switch (ModeOf(c)) {
    case kModeReplace: return f(std::integral_constant<int, kModeReplace>());
    case kModeAdd: return f(std::integral_constant<int, kModeAdd>());
    case kModeBlend: return f(std::integral_constant<int, kModeBlend>());
    case kModeOpaqueReplace: return f(std::integral_constant<int, kModeOpaqueReplace>());
    default: return f(std::integral_constant<int, kModeOpaqueAdd>());
    }
}

// The product's alpha lane when both alphas are forced: each 0xFFFF halved,
// multiplied (high half) and doubled, 0x3FFF * 2. The product (at most
// 0x3FFF before its doubling) doubled and multiplied by it is the product
// multiplied by twice it, which spares the doubling.
constexpr short kOpaqueAlpha = 0x7FFE;
constexpr short kOpaqueAlphaTwice = static_cast<short>(0xFFFC);

struct CompositeConstants {
    __m128i force;      // alpha lanes forced to 0xFFFF, per source
    __m128i force2;
    __m128i noAlpha;    // clears the alpha lanes of the result
};

// Two pixels: samples a and b, destination d.
ZU_SSE2 inline __m128i Composite2(int mode, const CompositeConstants &k, __m128i a, __m128i b,
                                  __m128i d)
{
    __m128i alpha, p2;
    if (ModeIsOpaque(mode)) {
        // The product halved, times the doubled constant alpha.
        alpha = _mm_set1_epi16(kOpaqueAlpha);
        const __m128i half = _mm_mulhi_epu16(_mm_srli_epi16(a, 1), _mm_srli_epi16(b, 1));
        p2 = _mm_slli_epi16(_mm_mulhi_epu16(half, _mm_set1_epi16(kOpaqueAlphaTwice)), 2);
    } else {
        a = _mm_or_si128(a, k.force);
        b = _mm_or_si128(b, k.force2);
        __m128i c = _mm_slli_epi16(_mm_mulhi_epu16(_mm_srli_epi16(a, 1), _mm_srli_epi16(b, 1)), 1);
        alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
        p2 = _mm_slli_epi16(_mm_mulhi_epu16(c, alpha), 2);
    }
    __m128i r;
    if (mode == kModeReplace || mode == kModeOpaqueReplace) {
        r = p2;
    } else if (mode == kModeAdd || mode == kModeOpaqueAdd) {
        r = _mm_adds_epu16(_mm_and_si128(d, _mm_set1_epi16(-2)), p2);   // d's low bit cleared
    } else {
        __m128i inv = _mm_sub_epi16(_mm_set1_epi16(0x7FFF), alpha);
        __m128i kept = _mm_slli_epi16(_mm_mulhi_epu16(_mm_srli_epi16(d, 1), inv), 1);
        r = _mm_adds_epu16(_mm_slli_epi16(kept, 1), p2);
    }
    return _mm_and_si128(r, k.noAlpha);
}

// Lanes 0 and 2 of each pixel exchanged: red-first layouts to lane order.
ZU_SSE2 inline __m128i SwapRedBlue(__m128i v)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xC6), 0xC6);
}

ZU_SSE2 inline CompositeConstants Constants(const RastCompositor &c)
{
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    CompositeConstants k;
    k.force = c.forceAlpha1 ? alphaLanes : _mm_setzero_si128();
    k.force2 = c.forceAlpha2 ? alphaLanes : _mm_setzero_si128();
    k.noAlpha = _mm_andnot_si128(alphaLanes, _mm_set1_epi16(-1));
    return k;
}

#if defined(ZU_SIMD_RAST_AVX2)

struct Constants8 {
    __m256i force1, force2;   // alpha lanes forced to 0xFFFF, per source
    __m256i noAlpha;          // clears the alpha lanes of the result
};

template <int Mode>
ZU_AVX2 inline __m256i Composite8(const Constants8 &k, __m256i a, __m256i b, __m256i d)
{
    __m256i alpha, p2;
    if (ModeIsOpaque(Mode)) {
        // The product halved, times the doubled constant alpha.
        alpha = _mm256_set1_epi16(kOpaqueAlpha);
        const __m256i half =
            _mm256_mulhi_epu16(_mm256_srli_epi16(a, 1), _mm256_srli_epi16(b, 1));
        p2 = _mm256_slli_epi16(_mm256_mulhi_epu16(half, _mm256_set1_epi16(kOpaqueAlphaTwice)), 2);
    } else {
        a = _mm256_or_si256(a, k.force1);
        b = _mm256_or_si256(b, k.force2);
        __m256i c = _mm256_slli_epi16(
            _mm256_mulhi_epu16(_mm256_srli_epi16(a, 1), _mm256_srli_epi16(b, 1)), 1);
        alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
        p2 = _mm256_slli_epi16(_mm256_mulhi_epu16(c, alpha), 2);
    }
    __m256i r;
    if (Mode == kModeReplace || Mode == kModeOpaqueReplace) {
        r = p2;
    } else if (Mode == kModeAdd || Mode == kModeOpaqueAdd) {
        // d with its low bit cleared
        r = _mm256_adds_epu16(_mm256_and_si256(d, _mm256_set1_epi16(-2)), p2);
    } else {
        __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(0x7FFF), alpha);
        __m256i kept = _mm256_slli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi16(d, 1), inv), 1);
        r = _mm256_adds_epu16(_mm256_slli_epi16(kept, 1), p2);
    }
    return _mm256_and_si256(r, k.noAlpha);
}

ZU_AVX2 inline Constants8 MakeConstants(const RastCompositor &c)
{
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    Constants8 k;
    k.force1 = c.forceAlpha1 ? alphaLanes : _mm256_setzero_si256();
    k.force2 = c.forceAlpha2 ? alphaLanes : _mm256_setzero_si256();
    k.noAlpha = _mm256_andnot_si256(alphaLanes, _mm256_set1_epi16(-1));
    return k;
}

#endif

}  // namespace simd
}  // namespace zu

#endif
