// Source 2 sampled from its pair table (nearest, linear along u or
// bilinear) and composited in the same loop, two pixels per SSE2 register: with source 1
// straight from a 32-bit row or from its samples, into a 32-bit or 64-bit
// destination row, source 2's samples never stored. The work is done in the
// destination's word order: a red-first destination takes the pattern's
// lanes exchanged, and source 1 is exchanged only when its order differs
// (samples are in lane order, blue first). Taps, weights and lane
// arithmetic are the reference's, so the bytes are too.
#include <cstring>

#include "platform/simd.h"
#include "raster/rast_composite_simd.h"
#include "raster/rast_kernels.h"
#include "raster/rast_pattern_walk.h"
#include "raster/sampler_grid_sse2_core.h"

#if defined(ZU_SIMD_SSE2)

namespace zu {
using namespace simd;
namespace {

// Two samples (or the first alone when n is 1), in lane order. The
// compositing reads a sample halved, so a nearest sample may come from the
// table's halved pixel doubled back: its lost low bit is never read.
template <bool Linear>
struct Sampler2 {
    PatternWalk walk;
    __m128i acc, step;

    ZU_SSE2 explicit Sampler2(const GridSampler *s) : walk(s)
    {
        const uint16_t a = s->fracU, d = s->fracStepU;
        const short a1 = static_cast<short>(a + d), a2 = static_cast<short>(a + 2 * d);
        acc = _mm_set_epi16(a2, a2, a2, a2, a1, a1, a1, a1);
        step = _mm_set1_epi16(static_cast<short>(2 * d));
    }

    ZU_SSE2 __m128i Next(int n)
    {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(walk.Next()));
        const __m128i pb =
            n >= 2 ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(walk.Next())) : pa;
        const __m128i p0 = _mm_unpacklo_epi64(pa, pb);
        if (!Linear)
            return _mm_slli_epi16(p0, 1);
        const __m128i p1 = _mm_unpackhi_epi64(pa, pb);
        const __m128i f = _mm_srli_epi16(acc, 1);
        const __m128i g = _mm_sub_epi16(_mm_set1_epi16(0x7FFF), f);
        acc = _mm_add_epi16(acc, step);
        return _mm_adds_epu16(_mm_slli_epi16(_mm_mulhi_epu16(p0, g), 2),
                              _mm_slli_epi16(_mm_mulhi_epu16(p1, f), 2));
    }
};

// Two bilinear samples (or the first alone when n is 1) from the blocks of
// the pair table, as the sampler's own SSE2 run computes them.
struct BilinearSampler2 {
    PatternWalk walk;
    sse2::Fractions2 f;

    ZU_SSE2 explicit BilinearSampler2(const GridSampler *s) : walk(s), f(s) {}

    ZU_SSE2 __m128i Next(int n)
    {
        const WidePixel *a = walk.Next();
        const WidePixel *b = n >= 2 ? walk.Next() : a;
        return sse2::Bilinear2(&f, Load(a), Load(a + walk.lower), Load(b), Load(b + walk.lower));
    }
    ZU_SSE2 static __m128i Load(const WidePixel *pair)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(pair));
    }
};

enum SampleKind { kNearest2, kLinear2, kBilinear2 };

template <int Kind>
struct SamplerOf {
    typedef Sampler2<Kind == kLinear2> Type;
};
template <>
struct SamplerOf<kBilinear2> {
    typedef BilinearSampler2 Type;
};

ZU_SSE2 inline __m128i Bytes2(const unsigned char *p, int n)
{
    __m128i x;
    if (n >= 2) {
        x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    } else {
        uint32_t v;
        std::memcpy(&v, p, 4);
        x = _mm_cvtsi32_si128(static_cast<int>(v));
    }
    return _mm_unpacklo_epi8(x, x);  // each byte v becomes v * 0x0101
}

enum DstKind { kDst32, kDst64, kDst64Swapped };

// Source 1 of a loop: 32-bit pixels, or samples when bytes is null.
struct Source1 {
    const unsigned char *bytes;
    const WidePixel *samples;
};

ZU_SSE2 inline __m128i Samples2(const WidePixel *p, int n)
{
    return n >= 2 ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(p))
                  : _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
}

template <int Mode, int Dst, bool Swap1, int Kind, bool FromSamples>
ZU_SSE2 int Run(const CompositeConstants &k, Source1 s1, GridSampler *s2, unsigned char *dst,
                int count)
{
    typename SamplerOf<Kind>::Type sampler(s2);
    const __m128i round = _mm_set1_epi16(0x80);
    for (int i = 0; i < count; i += 2) {
        const int n = count - i;
        __m128i b = sampler.Next(n);
        if (Dst == kDst64Swapped)
            b = SwapRedBlue(b);
        __m128i a = FromSamples ? Samples2(s1.samples + i, n) : Bytes2(s1.bytes + 4 * i, n);
        if (Swap1)
            a = SwapRedBlue(a);
        if (Dst == kDst32) {
            const __m128i d = ModeReadsDestination(Mode) ? Bytes2(dst, n) : _mm_setzero_si128();
            __m128i r = _mm_srli_epi16(_mm_adds_epu16(Composite2(Mode, k, a, b, d), round), 8);
            r = _mm_packus_epi16(r, r);
            if (n >= 2) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), r);
            } else {
                const uint32_t x = static_cast<uint32_t>(_mm_cvtsi128_si32(r));
                std::memcpy(dst, &x, 4);
            }
            dst += 8;
        } else {
            __m128i d = _mm_setzero_si128();
            if (ModeReadsDestination(Mode))
                d = n >= 2 ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst))
                           : _mm_loadl_epi64(reinterpret_cast<const __m128i *>(dst));
            const __m128i r = Composite2(Mode, k, a, b, d);
            if (n >= 2)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), r);
            else
                _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), r);
            dst += 16;
        }
    }
    PatternWalkSettle(s2, count);
    return count;
}

template <int Mode, int Dst, bool Swap1, bool FromSamples>
ZU_SSE2 int ByKind(const CompositeConstants &k, Source1 s1, GridSampler *s2, unsigned char *dst,
                   int count)
{
    switch (s2->variant) {
    case kGridLinearU: return Run<Mode, Dst, Swap1, kLinear2, FromSamples>(k, s1, s2, dst, count);
    case kGridBilinear:
        return Run<Mode, Dst, Swap1, kBilinear2, FromSamples>(k, s1, s2, dst, count);
    default: return Run<Mode, Dst, Swap1, kNearest2, FromSamples>(k, s1, s2, dst, count);
    }
}

template <int Mode, int Dst, bool Swap1>
ZU_SSE2 int ByVariant(const CompositeConstants &k, Source1 s1, GridSampler *s2,
                      unsigned char *dst, int count)
{
    return s1.bytes ? ByKind<Mode, Dst, Swap1, false>(k, s1, s2, dst, count)
                    : ByKind<Mode, Dst, Swap1, true>(k, s1, s2, dst, count);
}

template <int Mode>
ZU_SSE2 int ByFormats(const CompositeConstants &k, PixelFormat s1Format, Source1 s1,
                      GridSampler *s2, PixelFormat dstFormat, unsigned char *dst, int count)
{
    const bool red1 = s1.bytes && s1Format == PxfRgba32;
    if (dstFormat == PxfBgra32)
        return red1 ? ByVariant<Mode, kDst32, true>(k, s1, s2, dst, count)
                    : ByVariant<Mode, kDst32, false>(k, s1, s2, dst, count);
    if (dstFormat == PxfBgra64)
        return red1 ? ByVariant<Mode, kDst64, true>(k, s1, s2, dst, count)
                    : ByVariant<Mode, kDst64, false>(k, s1, s2, dst, count);
    return red1 ? ByVariant<Mode, kDst64Swapped, false>(k, s1, s2, dst, count)
                : ByVariant<Mode, kDst64Swapped, true>(k, s1, s2, dst, count);
}

}  // namespace

ZU_SSE2 int RastPatternSse2(const RastCompositor &c, PixelFormat s1Format,
                            const unsigned char *s1Bytes, const WidePixel *s1Samples,
                            GridSampler *s2, PixelFormat dstFormat, unsigned char *dst, int count)
{
    const CompositeConstants k = Constants(c);
    const Source1 s1 = {s1Bytes, s1Samples};
    return WithMode(c, [&](auto mode) {
        return ByFormats<decltype(mode)::value>(k, s1Format, s1, s2, dstFormat, dst, count);
    });
}

}  // namespace zu

#endif
