// The ZuRastViews row loop with AVX2: a 32-bit or 64-bit view added to a block four
// pixels a register (pixels 0, 1 in the low half, 2, 3 in the high half),
// each half doing the SSE2 loop's arithmetic, so the bytes are the
// reference's. The mask positions' fractions come from one broadcast per
// block and the step's multiples; their columns are worked out one pixel
// at a time for the loads.
#include "platform/simd.h"
#include "raster/rast_kernels.h"

#if defined(ZU_SIMD_RAST_AVX2)

#include "raster/rast_composite_simd.h"
#include "raster/rast_views_blocks.h"
#include "raster/sampler_grid_avx2_core.h"

namespace zu {
using namespace simd;
namespace {

// Per view: the fractions' offsets from a block's first pixel (pixels 0 to
// 3 and 4 to 7) and the byte order that puts a source pixel's lanes blue
// first.
struct ViewSteps {
    __m256i offsetsLow, offsetsHigh;
    __m128i order;
};

ZU_AVX2 inline ViewSteps StepsOf(const RastViewsLane &v)
{
    const uint16_t s = static_cast<uint16_t>(v.step);
    ViewSteps w;
    w.offsetsLow = avx2::Quarters(0, s, static_cast<uint16_t>(2 * s), static_cast<uint16_t>(3 * s));
    w.offsetsHigh = avx2::Quarters(static_cast<uint16_t>(4 * s), static_cast<uint16_t>(5 * s),
                                   static_cast<uint16_t>(6 * s), static_cast<uint16_t>(7 * s));
    w.order = v.format == PxfRgba32
                  ? _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15)
                  : _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return w;
}

// Four source pixels in lane order: 32-bit ones with each byte v widened
// to v * 0x0101, 64-bit ones as they are.
template <bool Wide>
ZU_AVX2_INLINE inline __m256i Source4(const unsigned char *p, __m128i order)
{
    if (Wide)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m128i x = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), order);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(x, x)),
                                   _mm_unpackhi_epi8(x, x), 1);
}

// Mask samples of four pixels at the positions t, t + s, t + 2s, t + 3s
// with the fractions frac (four lanes a pixel).
template <bool Linear>
ZU_AVX2_INLINE inline __m256i Mask4(const RastViewsLane &v, uint32_t m, uint32_t t, uint32_t s,
                                    __m256i frac)
{
    // s: from one of the four positions to the next.
    const uint32_t c0 = (t >> 16) & m, c1 = ((t + s) >> 16) & m;
    const uint32_t c2 = ((t + 2 * s) >> 16) & m, c3 = ((t + 3 * s) >> 16) & m;
    if (!Linear) {
        const __m128i lo = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v.texels + c0)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v.texels + c1)));
        const __m128i hi = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v.texels + c2)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v.texels + c3)));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
    const __m256i x = avx2::Join(v.pairs + 2 * c0, v.pairs + 2 * c2);
    const __m256i y = avx2::Join(v.pairs + 2 * c1, v.pairs + 2 * c3);
    const __m256i p0 = _mm256_unpacklo_epi64(x, y), p1 = _mm256_unpackhi_epi64(x, y);
    const __m256i f = _mm256_srli_epi16(frac, 1);
    const __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(0x7FFF), f);
    return _mm256_adds_epu16(_mm256_slli_epi16(_mm256_mulhi_epu16(p0, g), 2),
                             _mm256_slli_epi16(_mm256_mulhi_epu16(p1, f), 2));
}

template <int Mode, bool Linear, bool Wide>
ZU_AVX2 void AddView(const RastViewsLane &v, uint32_t m, const RastCompositor &c, uint64_t u,
                     const unsigned char *src, WidePixel *sum, int blocks)
{
    const Constants8 k = MakeConstants(c);
    const ViewSteps w = StepsOf(v);
    const uint32_t s = static_cast<uint32_t>(v.step);
    // The view's next row is fetched while this one is added: the blocks
    // read come in short runs that leave the processor's own fetching
    // behind.
    const int bytes = Wide ? 8 : 4;
    const unsigned char *next = src + v.stride;
    for (int b = 0; b < blocks; ++b, u += kRastViewsBlock * v.step) {
        if ((b & 1) == 0)
            _mm_prefetch(reinterpret_cast<const char *>(next + b * bytes * kRastViewsBlock),
                         _MM_HINT_T0);
        if (!RastViewsReaches(v, m, u))
            continue;
        const unsigned char *p = src + b * bytes * kRastViewsBlock;
        __m256i *d = reinterpret_cast<__m256i *>(sum + b * kRastViewsBlock);
        const uint32_t t = static_cast<uint32_t>(u);
        const __m256i base = _mm256_set1_epi16(static_cast<short>(t));
        const __m256i m0 = Mask4<Linear>(v, m, t, s, _mm256_add_epi16(base, w.offsetsLow));
        const __m256i m1 = Mask4<Linear>(v, m, t + 4 * s, s, _mm256_add_epi16(base, w.offsetsHigh));
        const __m256i a0 =
            Composite8<Mode>(k, Source4<Wide>(p, w.order), m0, _mm256_setzero_si256());
        const __m256i a1 =
            Composite8<Mode>(k, Source4<Wide>(p + 4 * bytes, w.order), m1, _mm256_setzero_si256());
        _mm256_store_si256(d, _mm256_adds_epu16(_mm256_load_si256(d), a0));
        _mm256_store_si256(d + 1, _mm256_adds_epu16(_mm256_load_si256(d + 1), a1));
    }
}

// Four pixels, a period of gap bytes apart, in lane order: 32-bit ones
// widened, 64-bit ones as they are.
template <bool Wide>
ZU_AVX2_INLINE inline __m256i Source4Apart(const unsigned char *p, ptrdiff_t gap, __m128i order)
{
    if (Wide) {
        const __m128i lo =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + gap)));
        const __m128i hi =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 2 * gap)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 3 * gap)));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
    __m128i x = _mm_cvtsi32_si128(*reinterpret_cast<const int32_t *>(p));
    x = _mm_insert_epi32(x, *reinterpret_cast<const int32_t *>(p + gap), 1);
    x = _mm_insert_epi32(x, *reinterpret_cast<const int32_t *>(p + 2 * gap), 2);
    x = _mm_insert_epi32(x, *reinterpret_cast<const int32_t *>(p + 3 * gap), 3);
    x = _mm_shuffle_epi8(x, order);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(x, x)),
                                   _mm_unpackhi_epi8(x, x), 1);
}

// The view added to tiles of four periods: each of a period's pixels with
// the pixels one, two and three periods on, whose mask positions lie close
// together, so that most of them are skipped where the window is far.
template <int Mode, bool Linear, bool Wide>
ZU_AVX2 void AddPeriods(const RastViewsLane &v, uint32_t m, const RastCompositor &c, int period,
                        uint64_t u, const unsigned char *src, WidePixel *sum, int tiles)
{
    const Constants8 k = MakeConstants(c);
    const uint32_t s = static_cast<uint32_t>(v.step);
    const uint32_t apart = static_cast<uint32_t>(period) * s;
    const uint16_t a = static_cast<uint16_t>(apart);
    const __m256i offsets = avx2::Quarters(0, a, static_cast<uint16_t>(2 * a),
                                           static_cast<uint16_t>(3 * a));
    const __m128i order = StepsOf(v).order;
    const int bytes = Wide ? 8 : 4;
    const ptrdiff_t gap = bytes * static_cast<ptrdiff_t>(period);
    const ptrdiff_t tileBytes = 4 * gap;
    // The next row fetched while this one is added, a line a step.
    const unsigned char *next = src + v.stride, *nextEnd = next + tileBytes * tiles;
    const uint32_t t0 = static_cast<uint32_t>(u);
    for (uint32_t bits = RastViewsPeriodReach(v, m, period, tiles, t0); bits != 0;
         bits &= bits - 1) {
        const int r = PlatTrailingZeros(bits);
        uint32_t t = t0 + static_cast<uint32_t>(r) * s;
        const unsigned char *p = src + bytes * r;
        __m256i *d = reinterpret_cast<__m256i *>(sum + 4 * r);
        for (int tile = 0; tile < tiles; ++tile, t += 4 * apart, p += tileBytes, d += period) {
            if (next < nextEnd) {
                _mm_prefetch(reinterpret_cast<const char *>(next), _MM_HINT_T0);
                next += 64;
            }
            const __m256i frac = _mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(t)), offsets);
            const __m256i add = Composite8<Mode>(k, Source4Apart<Wide>(p, gap, order),
                                                 Mask4<Linear>(v, m, t, apart, frac),
                                                 _mm256_setzero_si256());
            _mm256_store_si256(d, _mm256_adds_epu16(_mm256_load_si256(d), add));
        }
    }
}

template <int Mode>
ZU_AVX2 void AddPeriodsOfMode(const RastViewsLane &v, uint32_t m, const RastCompositor &c,
                              int period, uint64_t u, const unsigned char *src, WidePixel *sum,
                              int tiles)
{
    const bool wide = v.format == PxfBgra64;
    if (v.linear)
        wide ? AddPeriods<Mode, true, true>(v, m, c, period, u, src, sum, tiles)
             : AddPeriods<Mode, true, false>(v, m, c, period, u, src, sum, tiles);
    else
        wide ? AddPeriods<Mode, false, true>(v, m, c, period, u, src, sum, tiles)
             : AddPeriods<Mode, false, false>(v, m, c, period, u, src, sum, tiles);
}

template <int Mode>
ZU_AVX2 void AddViewOfMode(const RastViewsLane &v, uint32_t m, const RastCompositor &c,
                           uint64_t u, const unsigned char *src, WidePixel *sum, int blocks)
{
    const bool wide = v.format == PxfBgra64;
    if (v.linear)
        wide ? AddView<Mode, true, true>(v, m, c, u, src, sum, blocks)
             : AddView<Mode, true, false>(v, m, c, u, src, sum, blocks);
    else
        wide ? AddView<Mode, false, true>(v, m, c, u, src, sum, blocks)
             : AddView<Mode, false, false>(v, m, c, u, src, sum, blocks);
}

}  // namespace

ZU_AVX2 void RastViewsRowAvx2(const RastViewsRow &row)
{
    if (row.comp.forceAlpha1 && row.comp.forceAlpha2)
        RastViewsRowBlocks(row, AddViewOfMode<kModeOpaqueAdd>,
                                 AddPeriodsOfMode<kModeOpaqueAdd>);
    else
        RastViewsRowBlocks(row, AddViewOfMode<kModeAdd>, AddPeriodsOfMode<kModeAdd>);
}

}  // namespace zu

#endif
