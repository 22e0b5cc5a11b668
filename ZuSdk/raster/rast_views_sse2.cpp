// The ZuRastViews row loop with SSE2: a 32-bit or 64-bit view added to tiles of
// four periods and to blocks two pixels a register, through the
// compositing arithmetic of the SSE2 loops, so the bytes are the
// reference's; and the row buffer's loads, clearing and stores that the
// AVX2 level shares.
#include "platform/simd.h"
#include "raster/rast_kernels.h"

#if defined(ZU_SIMD_SSE2)

#include "raster/rast_composite_simd.h"
#include "raster/rast_views_blocks.h"

namespace zu {
using namespace simd;
namespace {

// The destination's channel order: blue first as the buffer's lanes (0),
// red first (1), or another (2, through its load and store routines).
int DstOrder(const RastViewsRow &row)
{
    const PixelFormat d = row.dstLayout->code;
    return d == PxfBgra64 ? 0 : d == PxfRgba64 ? 1 : 2;
}

// View v's mask samples at the positions ta and tb, as two pixels.
ZU_SSE2 inline __m128i MaskSamples(const RastViewsLane &v, uint32_t m, uint32_t ta, uint32_t tb)
{
    const uint32_t ca = (ta >> 16) & m, cb = (tb >> 16) & m;
    if (!v.linear)
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v.texels + ca)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v.texels + cb)));
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(v.pairs + 2 * ca));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(v.pairs + 2 * cb));
    const int fa = static_cast<uint16_t>(ta) >> 1, fb = static_cast<uint16_t>(tb) >> 1;
    const __m128i f = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(fa)),
                                         _mm_set1_epi16(static_cast<short>(fb)));
    const __m128i g = _mm_sub_epi16(_mm_set1_epi16(0x7FFF), f);
    const __m128i h0 = _mm_unpacklo_epi64(pa, pb), h1 = _mm_unpackhi_epi64(pa, pb);
    return _mm_adds_epu16(_mm_slli_epi16(_mm_mulhi_epu16(g, h0), 2),
                          _mm_slli_epi16(_mm_mulhi_epu16(f, h1), 2));
}

// Two pixels of a view from p on: 32-bit pixels widened (each byte v to
// v * 0x0101), or 64-bit ones as they are.
template <bool Wide>
ZU_SSE2 inline __m128i Source2(const unsigned char *p)
{
    if (Wide)
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    return _mm_unpacklo_epi8(x, x);
}

template <int Mode, bool Swap, bool Wide>
ZU_SSE2 void AddView(const RastViewsLane &v, uint32_t m, const RastCompositor &c, uint64_t u,
                     const unsigned char *src, WidePixel *sum, int blocks)
{
    const CompositeConstants k = Constants(c);
    const uint32_t s = static_cast<uint32_t>(v.step);
    for (int b = 0; b < blocks; ++b, u += kRastViewsBlock * v.step) {
        if (!RastViewsReaches(v, m, u))
            continue;
        const int bytes = Wide ? 8 : 4;
        const unsigned char *p = src + b * bytes * kRastViewsBlock;
        __m128i *d = reinterpret_cast<__m128i *>(sum + b * kRastViewsBlock);
        uint32_t t = static_cast<uint32_t>(u);
        for (int j = 0; j < kRastViewsBlock / 2; ++j, t += 2 * s) {
            __m128i a = Source2<Wide>(p + 2 * bytes * j);
            if (Swap)
                a = SwapRedBlue(a);
            const __m128i add = Composite2(Mode, k, a, MaskSamples(v, m, t, t + s),
                                           _mm_setzero_si128());
            _mm_store_si128(d + j, _mm_adds_epu16(_mm_load_si128(d + j), add));
        }
    }
}

// Two pixels gap bytes apart: 32-bit ones widened (each byte v to
// v * 0x0101), 64-bit ones as they are.
template <bool Wide>
ZU_SSE2 inline __m128i Source2Apart(const unsigned char *p, ptrdiff_t gap)
{
    if (Wide)
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + gap)));
    const __m128i x =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(*reinterpret_cast<const int32_t *>(p)),
                           _mm_cvtsi32_si128(*reinterpret_cast<const int32_t *>(p + gap)));
    return _mm_unpacklo_epi8(x, x);
}

// The view added to tiles of four periods, as the AVX2 loop does: a
// period's pixel with those one, two and three periods on, two a register;
// the tiles' pixels of a period that none of the view's taps may reach are
// skipped.
template <int Mode, bool Swap, bool Wide>
ZU_SSE2 void AddPeriods(const RastViewsLane &v, uint32_t m, const RastCompositor &c, int period,
                        uint64_t u, const unsigned char *src, WidePixel *sum, int tiles)
{
    const CompositeConstants k = Constants(c);
    const uint32_t s = static_cast<uint32_t>(v.step);
    const uint32_t apart = static_cast<uint32_t>(period) * s;
    const int bytes = Wide ? 8 : 4;
    const ptrdiff_t gap = bytes * static_cast<ptrdiff_t>(period), tileBytes = 4 * gap;
    const unsigned char *next = src + v.stride, *nextEnd = next + tileBytes * tiles;
    const uint32_t t0 = static_cast<uint32_t>(u);
    for (uint32_t bits = RastViewsPeriodReach(v, m, period, tiles, t0); bits != 0;
         bits &= bits - 1) {
        const int r = PlatTrailingZeros(bits);
        uint32_t t = t0 + static_cast<uint32_t>(r) * s;
        const unsigned char *p = src + bytes * r;
        __m128i *d = reinterpret_cast<__m128i *>(sum + 4 * r);
        for (int tile = 0; tile < tiles; ++tile, t += 4 * apart, p += tileBytes, d += 2 * period) {
            if (next < nextEnd) {
                _mm_prefetch(reinterpret_cast<const char *>(next), _MM_HINT_T0);
                next += 64;
            }
            for (int h = 0; h < 2; ++h) {
                const uint32_t th = t + 2 * static_cast<uint32_t>(h) * apart;
                __m128i a = Source2Apart<Wide>(p + 2 * h * gap, gap);
                if (Swap)
                    a = SwapRedBlue(a);
                const __m128i add =
                    Composite2(Mode, k, a, MaskSamples(v, m, th, th + apart), _mm_setzero_si128());
                _mm_store_si128(d + h, _mm_adds_epu16(_mm_load_si128(d + h), add));
            }
        }
    }
}

template <int Mode>
ZU_SSE2 void AddPeriodsOfMode(const RastViewsLane &v, uint32_t m, const RastCompositor &c,
                              int period, uint64_t u, const unsigned char *src, WidePixel *sum,
                              int tiles)
{
    if (v.format == PxfBgra64)
        AddPeriods<Mode, false, true>(v, m, c, period, u, src, sum, tiles);
    else if (v.format == PxfRgba32)
        AddPeriods<Mode, true, false>(v, m, c, period, u, src, sum, tiles);
    else
        AddPeriods<Mode, false, false>(v, m, c, period, u, src, sum, tiles);
}

template <int Mode>
ZU_SSE2 void AddViewOfMode(const RastViewsLane &v, uint32_t m, const RastCompositor &c,
                           uint64_t u, const unsigned char *src, WidePixel *sum, int blocks)
{
    if (v.format == PxfBgra64)
        AddView<Mode, false, true>(v, m, c, u, src, sum, blocks);
    else if (v.format == PxfRgba32)
        AddView<Mode, true, false>(v, m, c, u, src, sum, blocks);
    else
        AddView<Mode, false, false>(v, m, c, u, src, sum, blocks);
}

}  // namespace

ZU_SSE2 void RastViewsLoadSse2(const RastViewsRow &row, int i0, int n, int tiles, int period,
                               WidePixel *sum)
{
    const int order = DstOrder(row);
    const unsigned char *d = row.dst + static_cast<ptrdiff_t>(i0) * 8;
    const __m128i keep = _mm_set_epi16(0, -2, -2, -2, 0, -2, -2, -2);
    const int tiled = tiles * 4 * period;
    if (order == 2) {
        for (int i = 0; i < n; ++i) {
            const int slot = i < tiled ? RastViewsPeriodSlot(i, period) : i;
            row.dstLayout->load(d + 8 * i, &sum[slot]);
            for (int l = 0; l < 3; ++l)
                sum[slot].lane[l] = static_cast<uint16_t>(sum[slot].lane[l] & ~1u);
            sum[slot].lane[3] = 0;
        }
        return;
    }
    // As RastViewsForTiled, whose callable would not take this function's
    // instruction set. The pixels after these (the next chunk, or the next
    // row where rows follow each other) are fetched a tile at a time.
    for (int t = 0, base = 0; t < tiles; ++t, base += 4 * period) {
        for (int q = 0; q < 32 * period; q += 64)
            _mm_prefetch(reinterpret_cast<const char *>(d + 8 * (n + base) + q), _MM_HINT_T0);
        for (int j = 0; j < 4; ++j)
            for (int r = 0; r < period; ++r) {
                __m128i v = _mm_loadl_epi64(
                    reinterpret_cast<const __m128i *>(d + 8 * (base + j * period + r)));
                if (order == 1)
                    v = SwapRedBlue(v);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(sum + base + 4 * r + j),
                                 _mm_and_si128(v, keep));
            }
    }
    int i = tiled;
    for (; i + 2 <= n; i += 2) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 8 * i));
        if (order == 1)
            x = SwapRedBlue(x);
        _mm_store_si128(reinterpret_cast<__m128i *>(sum + i), _mm_and_si128(x, keep));
    }
    if (i < n) {
        __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(d + 8 * i));
        if (order == 1)
            x = SwapRedBlue(x);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(sum + i), _mm_and_si128(x, keep));
    }
}

ZU_SSE2 void RastViewsClearLowSse2(WidePixel *sum, int n)
{
    const __m128i keep = _mm_set1_epi16(-2);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        __m128i *p = reinterpret_cast<__m128i *>(sum + i);
        _mm_store_si128(p, _mm_and_si128(_mm_load_si128(p), keep));
    }
    if (i < n)
        for (int l = 0; l < 3; ++l)
            sum[i].lane[l] = static_cast<uint16_t>(sum[i].lane[l] & ~1u);
}

ZU_SSE2 void RastViewsStoreSse2(const RastViewsRow &row, int i0, int n, int tiles, int period,
                                const WidePixel *sum)
{
    const int order = DstOrder(row);
    unsigned char *d = row.dst + static_cast<ptrdiff_t>(i0) * 8;
    const int tiled = tiles * 4 * period;
    if (order == 2) {
        for (int i = 0; i < n; ++i)
            row.dstLayout->store(d + 8 * i, sum[i < tiled ? RastViewsPeriodSlot(i, period) : i]);
        return;
    }
    for (int t = 0, base = 0; t < tiles; ++t, base += 4 * period)
        for (int j = 0; j < 4; ++j)
            for (int r = 0; r < period; ++r) {
                __m128i v = _mm_loadl_epi64(
                    reinterpret_cast<const __m128i *>(sum + base + 4 * r + j));
                if (order == 1)
                    v = SwapRedBlue(v);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(d + 8 * (base + j * period + r)), v);
            }
    int i = tiled;
    for (; i + 2 <= n; i += 2) {
        __m128i x = _mm_load_si128(reinterpret_cast<const __m128i *>(sum + i));
        if (order == 1)
            x = SwapRedBlue(x);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 8 * i), x);
    }
    if (i < n) {
        __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(sum + i));
        if (order == 1)
            x = SwapRedBlue(x);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + 8 * i), x);
    }
}

ZU_SSE2 void RastViewsRowSse2(const RastViewsRow &row)
{
    if (row.comp.forceAlpha1 && row.comp.forceAlpha2)
        RastViewsRowBlocks(row, AddViewOfMode<kModeOpaqueAdd>,
                                 AddPeriodsOfMode<kModeOpaqueAdd>);
    else
        RastViewsRowBlocks(row, AddViewOfMode<kModeAdd>, AddPeriodsOfMode<kModeAdd>);
}

}  // namespace zu

#endif
