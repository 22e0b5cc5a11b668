// Grid sampler runs with SSE2 for 32-bit sources and pair tables: the
// same taps as the reference (shared addressing) and the same 16-bit
// arithmetic, four lanes per pixel, so the bytes are identical.
#include <cstring>

#include "platform/simd.h"
#include "raster/rast_kernels.h"
#include "raster/sampler_grid_sse2_core.h"
#include "raster/sampler_grid_taps.h"

#if defined(ZU_SIMD_SSE2)

namespace zu {
namespace {

ZU_SSE2 inline __m128i LoadPair(const unsigned char *a, const unsigned char *b)
{
    uint32_t pa, pb;
    std::memcpy(&pa, a, 4);
    std::memcpy(&pb, b, 4);
    __m128i x = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(pa)),
                                   _mm_cvtsi32_si128(static_cast<int>(pb)));
    return _mm_unpacklo_epi8(x, x);  // each byte v becomes v * 0x0101
}

// Lanes 0-3 weighted by g, lanes 4-7 by f (15-bit weights).
ZU_SSE2 inline __m128i Weights(uint32_t g, uint32_t f)
{
    short gs = static_cast<short>(g), fs = static_cast<short>(f);
    return _mm_set_epi16(fs, fs, fs, fs, gs, gs, gs, gs);
}

// Every tap of a sampler moves by the same step and lies 0, 0x8000 or 0xFFFF
// from tap 0, so the runs walk tap 0 alone and derive the others' columns
// and rows from it: the same indices as the reference's four walks.
// Mode kWrap: both axes repeat within the image, so masking alone keeps
// them inside. kInside: the run was checked to stay inside, so the plain
// index is already the clamped one. kClamp: the full wrap-or-clamp rule.
enum IndexMode { kWrap, kInside, kClamp };

template <int Mode>
struct Indexer {
    const GridSampler *s;
    int64_t Col(uint64_t pos) const
    {
        if (Mode == kWrap)
            return (static_cast<int64_t>(pos) >> 16) & s->uMask;
        if (Mode == kInside)
            return static_cast<int64_t>(pos) >> 16;
        return GridIndex(pos, s->uMask, s->uLast);
    }
    int64_t Row(uint64_t pos) const
    {
        if (Mode == kWrap)
            return (static_cast<int64_t>(pos) >> 16) & s->vMask;
        if (Mode == kInside)
            return static_cast<int64_t>(pos) >> 16;
        return GridIndex(pos, s->vMask, s->vLast);
    }
    const unsigned char *At(int64_t col, int64_t row) const
    {
        return s->pixels + static_cast<ptrdiff_t>(col) * 4 + static_cast<ptrdiff_t>(row) * s->stride;
    }
};

template <int Mode>
ZU_SSE2 void RunNearest(GridSampler *s, WidePixel *out, int n)
{
    Indexer<Mode> ix{s};
    uint64_t u = s->tapU[0], v = s->tapV[0];
    for (int i = 0; i < n; ++i) {
        u += s->du;
        v += s->dv;
        const unsigned char *a = ix.At(ix.Col(u), ix.Row(v));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), LoadPair(a, a));
    }
    GridSettle(s, 1, n);
}

template <int Mode>
ZU_SSE2 void RunLinear(GridSampler *s, WidePixel *out, int n, bool alongU)
{
    Indexer<Mode> ix{s};
    uint64_t u = s->tapU[0], v = s->tapV[0];
    uint16_t acc = alongU ? s->fracU : s->fracV;
    const uint16_t step = alongU ? s->fracStepU : s->fracStepV;
    for (int i = 0; i < n; ++i) {
        u += s->du;
        v += s->dv;
        acc = static_cast<uint16_t>(acc + step);
        const unsigned char *a, *b;
        if (alongU) {
            int64_t row = ix.Row(v);
            a = ix.At(ix.Col(u), row);
            b = ix.At(ix.Col(u + 0xFFFF), row);
        } else {
            int64_t col = ix.Col(u);
            a = ix.At(col, ix.Row(v));
            b = ix.At(col, ix.Row(v + 0xFFFF));
        }
        uint32_t f = acc >> 1;
        __m128i p = _mm_srli_epi16(LoadPair(a, b), 1);
        __m128i t = _mm_slli_epi16(_mm_mulhi_epu16(p, Weights(0x7FFFu - f, f)), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), _mm_adds_epu16(t, _mm_srli_si128(t, 8)));
    }
    if (alongU)
        s->fracU = acc;
    else
        s->fracV = acc;
    GridSettle(s, 2, n);
}

// Halved upper and lower row pairs of one bilinear sample at (u, v): the
// pixels at columns c0, c1 of rows r0 and r1.
template <int Mode>
struct PixelPairs {
    Indexer<Mode> ix;
    ZU_SSE2 void operator()(uint64_t u, uint64_t v, __m128i *upper, __m128i *lower) const
    {
        int64_t c0 = ix.Col(u), c1 = ix.Col(u + 0xFFFF);
        int64_t r0 = ix.Row(v), r1 = ix.Row(v + 0xFFFF);
        *upper = _mm_srli_epi16(LoadPair(ix.At(c0, r0), ix.At(c1, r0)), 1);
        *lower = _mm_srli_epi16(LoadPair(ix.At(c0, r1), ix.At(c1, r1)), 1);
    }
};

// The same inside a 32-bit image whose next columns are inside too: one
// 8-byte load per row pair. Where u has no fraction the second pixel is the
// next column rather than the reference's same one, but it carries weight 0.
struct InsideRowPairs {
    const GridSampler *s;
    ZU_SSE2 void operator()(uint64_t u, uint64_t v, __m128i *upper, __m128i *lower) const
    {
        const ptrdiff_t c = static_cast<ptrdiff_t>(static_cast<int64_t>(u) >> 16) * 4;
        const unsigned char *r0 =
            s->pixels + static_cast<ptrdiff_t>(static_cast<int64_t>(v) >> 16) * s->stride;
        const unsigned char *r1 =
            s->pixels + static_cast<ptrdiff_t>(static_cast<int64_t>(v + 0xFFFF) >> 16) * s->stride;
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(r0 + c));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(r1 + c));
        *upper = _mm_srli_epi16(_mm_unpacklo_epi8(a, a), 1);
        *lower = _mm_srli_epi16(_mm_unpacklo_epi8(b, b), 1);
    }
};

// The same from a pair table of a repeating source: both row pairs from one
// block. Where u or v has no fraction the block's second column or lower
// row differs from the reference's tap but carries weight 0, so the result
// is the same.
struct TablePairs {
    const GridSampler *s;
    ZU_SSE2 void operator()(uint64_t u, uint64_t v, __m128i *upper, __m128i *lower) const
    {
        const GridPairTable *t = s->pairs;
        int64_t c0 = (static_cast<int64_t>(u) >> 16) & s->uMask;
        int64_t r0 = (static_cast<int64_t>(v) >> 16) & s->vMask;
        const WidePixel *block =
            GridPairEntry(*t, static_cast<size_t>(r0 * static_cast<int64_t>(t->width) + c0));
        *upper = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block));
        *lower = _mm_loadu_si128(reinterpret_cast<const __m128i *>(GridPairLower(*t, block)));
    }
};

// Bilinear samples two at a time (sampler_grid_sse2_core.h); an odd last
// one takes the low half of a pair whose second sample repeats it.
template <class Pairs>
ZU_SSE2 void RunBilinearWith(GridSampler *s, WidePixel *out, int n, const Pairs &pairs)
{
    uint64_t u = s->tapU[0], v = s->tapV[0];
    sse2::Fractions2 f(s);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        uint64_t uA = u + s->du, vA = v + s->dv;
        u = uA + s->du;
        v = vA + s->dv;
        __m128i upA, loA, upB, loB;
        pairs(uA, vA, &upA, &loA);
        pairs(u, v, &upB, &loB);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&out[i]),
                         sse2::Bilinear2(&f, upA, loA, upB, loB));
    }
    if (i < n) {
        u += s->du;
        v += s->dv;
        __m128i up, lo;
        pairs(u, v, &up, &lo);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), sse2::Bilinear2(&f, up, lo, up, lo));
    }
    s->fracU = static_cast<uint16_t>(s->fracU + static_cast<uint32_t>(n) * s->fracStepU);
    s->fracV = static_cast<uint16_t>(s->fracV + static_cast<uint32_t>(n) * s->fracStepV);
    GridSettle(s, 4, n);
}

template <int Mode>
ZU_SSE2 void RunBilinear(GridSampler *s, WidePixel *out, int n)
{
    RunBilinearWith(s, out, n, PixelPairs<Mode>{Indexer<Mode>{s}});
}

template <int Mode>
ZU_SSE2 void RunVariant(GridSampler *s, WidePixel *out, int n)
{
    switch (s->variant) {
    case kGridNearest: RunNearest<Mode>(s, out, n); return;
    case kGridLinearU: RunLinear<Mode>(s, out, n, true); return;
    case kGridLinearV: RunLinear<Mode>(s, out, n, false); return;
    default: RunBilinear<Mode>(s, out, n); return;
    }
}

}  // namespace

ZU_SSE2 void GridRunPairsSse2(GridSampler *s, WidePixel *out, int n)
{
    RunBilinearWith(s, out, n, TablePairs{s});
}

// Linear along u from the pair table: one load per sample. Where u has no
// fraction the pair's second pixel differs from the reference's tap but
// carries weight 0.
ZU_SSE2 void GridRunPairsLinearUSse2(GridSampler *s, WidePixel *out, int n)
{
    const GridPairTable *t = s->pairs;
    const int64_t w = t->width;
    uint64_t u = s->tapU[0], v = s->tapV[0];
    uint16_t acc = s->fracU;
    const uint16_t step = s->fracStepU;
    for (int i = 0; i < n; ++i) {
        u += s->du;
        v += s->dv;
        acc = static_cast<uint16_t>(acc + step);
        const int64_t c0 = (static_cast<int64_t>(u) >> 16) & s->uMask;
        const int64_t r = (static_cast<int64_t>(v) >> 16) & s->vMask;
        const __m128i p = _mm_loadu_si128(
            reinterpret_cast<const __m128i *>(GridPairEntry(*t, static_cast<size_t>(r * w + c0))));
        const uint32_t f = acc >> 1;
        const __m128i x = _mm_slli_epi16(_mm_mulhi_epu16(p, Weights(0x7FFFu - f, f)), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), _mm_adds_epu16(x, _mm_srli_si128(x, 8)));
    }
    s->fracU = acc;
    GridSettle(s, 2, n);
}

// Lanes 0 and 2 of n samples exchanged in place: the samples of a red-first
// source read as blue-first.
ZU_SSE2 void SwapRedBlueRunSse2(WidePixel *p, int n)
{
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        __m128i *at = reinterpret_cast<__m128i *>(&p[i]);
        const __m128i v = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xC6), 0xC6));
    }
    if (i < n) {
        const uint16_t b = p[i].lane[0];
        p[i].lane[0] = p[i].lane[2];
        p[i].lane[2] = b;
    }
}

ZU_SSE2 void GridRunWrapSse2(GridSampler *s, WidePixel *out, int n)
{
    RunVariant<kWrap>(s, out, n);
}

ZU_SSE2 void GridRunInsideSse2(GridSampler *s, WidePixel *out, int n)
{
    if (s->variant == kGridBilinear && GridNextColumnsInside(*s, n))
        RunBilinearWith(s, out, n, InsideRowPairs{s});
    else
        RunVariant<kInside>(s, out, n);
}

ZU_SSE2 void GridRunClampSse2(GridSampler *s, WidePixel *out, int n)
{
    RunVariant<kClamp>(s, out, n);
}

}  // namespace zu

#endif
