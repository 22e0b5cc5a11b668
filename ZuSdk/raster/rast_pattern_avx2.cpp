// The pattern loops of rast_pattern_sse2.cpp with AVX2: four pixels per
// register (pixels 0, 1 in the low half, 2, 3 in the high half), each half
// doing the SSE2 loop's arithmetic, so the bytes are the reference's. A
// bilinear pattern comes here into 64-bit destinations, and for the short
// 32-bit runs that the eight-pixel fused loop leaves.

#include "platform/simd.h"
#include "raster/rast_kernels.h"

#if defined(ZU_SIMD_RAST_AVX2)

#include "raster/rast_composite_simd.h"
#include "raster/rast_pattern_walk.h"
#include "raster/sampler_grid_avx2_core.h"

namespace zu {
using namespace simd;
namespace {

// Four samples in lane order; nearest ones from the halved pixels doubled
// back, as in the SSE2 loop.
template <bool Linear>
struct Sampler4 {
    PatternWalk walk;
    __m256i acc, step;

    // Each pixel's fraction starts one step past the record's, because walk.Next() also steps
    // before it reads. The casts keep 16 bits, so a fraction wraps where the position enters the
    // next column: from 0xC000 with a step of 0x3000 the first two are 0xF000 and 0x2000.
    ZU_AVX2 explicit Sampler4(const GridSampler *s) : walk(s)
    {
        const uint16_t a = s->fracU, d = s->fracStepU;
        acc = avx2::Quarters(static_cast<uint16_t>(a + d), static_cast<uint16_t>(a + 2 * d),
                             static_cast<uint16_t>(a + 3 * d), static_cast<uint16_t>(a + 4 * d));
        step = _mm256_set1_epi16(static_cast<short>(4 * d));
    }

    ZU_AVX2_INLINE __m256i Next()
    {
        // Four consecutive samples: initializers in one declaration run left to right, while calls
        // written as function arguments would have no fixed order.
        const WidePixel *a = walk.Next(), *b = walk.Next(), *c = walk.Next(), *d = walk.Next();
        // The unpacks below work within each 128-bit half, so a is joined with c and b with d to
        // come out as a, b in the low half and c, d in the high half.
        const __m256i x = avx2::Join(a, c), y = avx2::Join(b, d);
        const __m256i p0 = _mm256_unpacklo_epi64(x, y);
        if (!Linear)
            return _mm256_slli_epi16(p0, 1);
        const __m256i p1 = _mm256_unpackhi_epi64(x, y);
        // The weights are 15 bits and add up to 0x7FFF. A halved pixel of 0x7FFF at fraction 0
        // gives a high product of 0x3FFF, which the shift by 2 brings back to full scale as
        // 0xFFFC. f must be taken before acc moves on.
        const __m256i f = _mm256_srli_epi16(acc, 1);
        const __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(0x7FFF), f);
        acc = _mm256_add_epi16(acc, step);
        return _mm256_adds_epu16(_mm256_slli_epi16(_mm256_mulhi_epu16(p0, g), 2),
                                 _mm256_slli_epi16(_mm256_mulhi_epu16(p1, f), 2));
    }
};

ZU_AVX2_INLINE inline __m256i SwapRedBlue4(__m256i v)
{
    // 0xC6 picks words 2, 1, 0, 3: the first and third words of a pixel change places, the second
    // and fourth stay. The low shuffle serves the first pixel of each half, the high shuffle the
    // second.
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xC6), 0xC6);
}

// Four 32-bit pixels widened, each byte v to v * 0x0101.
ZU_AVX2_INLINE inline __m256i Bytes4(const unsigned char *p)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(x, x)),
                                   _mm_unpackhi_epi8(x, x), 1);
}

// Source 1 of a loop: 32-bit pixels, or samples when bytes is null.
struct Source1 {
    const unsigned char *bytes;
    const WidePixel *samples;
};

// Four bilinear samples from the pair table, as the sampler's own AVX2 run
// computes them.
template <bool OneRow>
struct Bilinear4Sampler {
    avx2::Fractions f;
    avx2::TableFetchOf<OneRow> fetch;
    ZU_AVX2 explicit Bilinear4Sampler(const GridSampler *s) : f(s), fetch(s) {}
    ZU_AVX2_INLINE __m256i Next() { return avx2::Bilinear4(&f, &fetch); }
};

enum DstKind { kDst32, kDst64, kDst64Swapped };
enum SampleKind { kNearest4, kLinear4, kBilinear4, kBilinearOneRow4 };

// Covers nearest and linear; a bilinear kind without its own specialization would silently get the
// nearest sampler.
template <int Kind>
struct SamplerOf {
    typedef Sampler4<Kind == kLinear4> Type;
};
template <>
struct SamplerOf<kBilinear4> {
    typedef Bilinear4Sampler<false> Type;
};
template <>
struct SamplerOf<kBilinearOneRow4> {
    typedef Bilinear4Sampler<true> Type;
};

// Pixels i to i + 3: source 1 with the samples b of source 2 into d.
template <int Mode, int Dst, bool Swap1, bool FromSamples>
ZU_AVX2_INLINE inline void Put4(const Constants8 &k, __m256i b, Source1 s1, int i,
                                unsigned char *d)
{
    if (Dst == kDst64Swapped)
        b = SwapRedBlue4(b);
    __m256i a = FromSamples
                    ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s1.samples + i))
                    : Bytes4(s1.bytes + 4 * i);
    if (Swap1)
        a = SwapRedBlue4(a);
    if (Dst == kDst32) {
        const __m256i dv = ModeReadsDestination(Mode) ? Bytes4(d) : _mm256_setzero_si256();
        // Rounds to the nearest byte: 0x127F gives 0x12 and 0x1280 gives 0x13. The add saturates,
        // so 0xFFC0 ends as 0xFF instead of wrapping to 0.
        const __m256i r = _mm256_srli_epi16(
            _mm256_adds_epu16(Composite8<Mode>(k, a, b, dv), _mm256_set1_epi16(0x80)), 8);
        // Packing the two halves as 128-bit registers keeps pixels 0 to 3 in order; a 256-bit pack
        // would work within each half and leave them split.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d),
                         _mm_packus_epi16(_mm256_castsi256_si128(r),
                                          _mm256_extracti128_si256(r, 1)));
    } else {
        __m256i dv = _mm256_setzero_si256();
        if (ModeReadsDestination(Mode))
            dv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), Composite8<Mode>(k, a, b, dv));
    }
}

// The last one to three pixels are left to the SSE2 loop.
template <int Mode, int Dst, bool Swap1, int Kind, bool FromSamples>
ZU_AVX2 int Run(const Constants8 &k, Source1 s1, GridSampler *s2, unsigned char *dst,
                int count)
{
    const ptrdiff_t bytes = Dst == kDst32 ? 4 : 8;
    const int whole = count & ~3;
    typename SamplerOf<Kind>::Type sampler(s2);
    for (int i = 0; i < whole; i += 4)
        Put4<Mode, Dst, Swap1, FromSamples>(k, sampler.Next(), s1, i, dst + bytes * i);
    // Sampler4 steps its own copies of the position and fraction, so the record moves only here.
    // The SSE2 loop then continues from the pixel after the last whole group.
    PatternWalkSettle(s2, whole);
    return whole;
}

template <int Mode, int Dst, bool Swap1, bool FromSamples>
ZU_AVX2 int ByKind(const Constants8 &k, Source1 s1, GridSampler *s2, unsigned char *dst,
                   int count)
{
    switch (s2->variant) {
    case kGridLinearU: return Run<Mode, Dst, Swap1, kLinear4, FromSamples>(k, s1, s2, dst, count);
    case kGridBilinear:
        // An entry shift of 1 means entries of two WidePixels, with no lower row's pair in them;
        // blocks have a shift of 2.
        return s2->pairs->entryShift == 1
                   ? Run<Mode, Dst, Swap1, kBilinearOneRow4, FromSamples>(k, s1, s2, dst, count)
                   : Run<Mode, Dst, Swap1, kBilinear4, FromSamples>(k, s1, s2, dst, count);
    default: return Run<Mode, Dst, Swap1, kNearest4, FromSamples>(k, s1, s2, dst, count);
    }
}

template <int Mode, int Dst, bool Swap1>
ZU_AVX2 int ByVariant(const Constants8 &k, Source1 s1, GridSampler *s2, unsigned char *dst,
                      int count)
{
    return s1.bytes ? ByKind<Mode, Dst, Swap1, false>(k, s1, s2, dst, count)
                    : ByKind<Mode, Dst, Swap1, true>(k, s1, s2, dst, count);
}

template <int Mode>
ZU_AVX2 int ByFormats(const Constants8 &k, PixelFormat s1Format, Source1 s1, GridSampler *s2,
                      PixelFormat dstFormat, unsigned char *dst, int count)
{
    // The format counts only for bytes, as samples are blue first whatever s1Format says.
    const bool red1 = s1.bytes && s1Format == PxfRgba32;
    if (dstFormat == PxfBgra32)
        return red1 ? ByVariant<Mode, kDst32, true>(k, s1, s2, dst, count)
                    : ByVariant<Mode, kDst32, false>(k, s1, s2, dst, count);
    if (dstFormat == PxfBgra64)
        return red1 ? ByVariant<Mode, kDst64, true>(k, s1, s2, dst, count)
                    : ByVariant<Mode, kDst64, false>(k, s1, s2, dst, count);
    // The rule turns round for a red-first destination: PxfRgba32 bytes already match it, so
    // blue-first bytes and samples are the ones exchanged.
    return red1 ? ByVariant<Mode, kDst64Swapped, false>(k, s1, s2, dst, count)
                : ByVariant<Mode, kDst64Swapped, true>(k, s1, s2, dst, count);
}

}  // namespace

// Turns mode, formats, source 1's form and the pattern's variant into template arguments before
// the loop, so no pixel tests them. s2->pairs must be set, since the samplers read the table
// through it.
ZU_AVX2 int RastPatternAvx2(const RastCompositor &c, PixelFormat s1Format,
                            const unsigned char *s1Bytes, const WidePixel *s1Samples,
                            GridSampler *s2, PixelFormat dstFormat, unsigned char *dst, int count)
{
    const Constants8 k = MakeConstants(c);
    const Source1 s1 = {s1Bytes, s1Samples};
    int done = WithMode(c, [&](auto mode) {
        return ByFormats<decltype(mode)::value>(k, s1Format, s1, s2, dstFormat, dst, count);
    });
    if (done < count) {
        const ptrdiff_t bytes = dstFormat == PxfBgra32 ? 4 : 8;
        // With a count of 11, done is 8 and three pixels remain: source 1 advances by 32 bytes or
        // 8 samples, while s2 needs no offset because its record has already moved. A null pointer
        // must stay null, as that is how the loops tell bytes from samples.
        done += RastPatternSse2(c, s1Format, s1Bytes ? s1Bytes + 4 * done : nullptr,
                                s1Samples ? s1Samples + done : nullptr, s2, dstFormat,
                                dst + bytes * done, count - done);
    }
    return done;
}

}  // namespace zu

#endif
