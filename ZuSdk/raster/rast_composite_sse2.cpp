// SSE2 compositing and run loads: two pixels per register, the reference's
// 16-bit arithmetic lane for lane (unsigned high products, shifts, saturating
// adds), so the bytes are identical. 32-bit BGRA images are read and written
// directly; other layouts go through their routines.
#include <cstring>

#include "platform/simd.h"
#include "raster/rast_composite_simd.h"
#include "raster/rast_kernels.h"

#if defined(ZU_SIMD_SSE2)

namespace zu {
using namespace simd;
namespace {

// With n of 2 or more both pixels are loaded; otherwise eight bytes are read and the upper half of
// the register is zero, so the last step of an odd count doesn't read beyond the run. Callers pass
// the pixels still left, so n may well be larger than 2.
ZU_SSE2 inline __m128i Load2(const WidePixel *p, int n)
{
    return n >= 2 ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(p))
                  : _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
}

// The mirror of Load2: for a single pixel just the low eight bytes are written, and the upper
// half, computed from zero filling, is dropped.
ZU_SSE2 inline void Store2(WidePixel *p, __m128i v, int n)
{
    if (n >= 2)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p), v);
}

// Two 32-bit BGRA pixels (or one) to wide lanes and back.
ZU_SSE2 inline __m128i LoadBgra32(const unsigned char *s, int n)
{
    __m128i x;
    if (n >= 2) {
        x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s));
    } else {
        uint32_t v;
        std::memcpy(&v, s, 4);
        x = _mm_cvtsi32_si128(static_cast<int>(v));
    }
    // Pairing each byte with itself multiplies it by 257, so the full range is kept: 0x80 becomes
    // 0x8080 and 255 becomes 0xFFFF.
    return _mm_unpacklo_epi8(x, x);
}

ZU_SSE2 inline void StoreBgra32(unsigned char *d, __m128i v, int n)
{
    // Rounds each lane to its high byte: 0x7F80 plus 0x80 is 0x8000, giving 0x80. The add must
    // saturate, since 0xFFF0 would otherwise wrap to 0x0070 and turn a full channel into 0. After
    // the shift no lane exceeds 255, so the pack below doesn't clip.
    __m128i r = _mm_srli_epi16(_mm_adds_epu16(v, _mm_set1_epi16(0x80)), 8);
    r = _mm_packus_epi16(r, r);
    if (n >= 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d), r);
    } else {
        // One pixel is written as exactly four bytes, leaving whatever follows the run in the
        // destination untouched.
        uint32_t x = static_cast<uint32_t>(_mm_cvtsi128_si32(r));
        std::memcpy(d, &x, 4);
    }
}

}  // namespace

namespace {

// Four pixels into a 32-bit BGRA destination per iteration, the composite
// mode fixed at compile time. Source 1 comes as wide samples or, when s1Bytes is
// set, straight from a 32-bit BGRA row.
template <int Mode>
ZU_SSE2 void DirectRun(const CompositeConstants &k, const unsigned char *s1Bytes,
                       const WidePixel *s1, const WidePixel *s2, unsigned char *dst, int count)
{
    const __m128i round = _mm_set1_epi16(0x80);
    int i = 0;
    // dst moves with the loop while the sources are indexed by i, so the tail loop below can carry
    // on from both without adjustment.
    for (; i + 4 <= count; i += 4, dst += 16) {
        __m128i a0, a1;
        if (s1Bytes) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s1Bytes + 4 * i));
            a0 = _mm_unpacklo_epi8(x, x);
            a1 = _mm_unpackhi_epi8(x, x);
        } else {
            a0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s1 + i));
            a1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s1 + i + 2));
        }
        __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s2 + i));
        __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s2 + i + 2));
        __m128i d0 = _mm_setzero_si128(), d1 = d0;
        // Mode is a template constant, so the replacing modes compile without this load;
        // Composite2 ignores d for them and the zero registers merely fill the argument.
        if (ModeReadsDestination(Mode)) {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst));
            d0 = _mm_unpacklo_epi8(d, d);
            d1 = _mm_unpackhi_epi8(d, d);
        }
        // The same rounding as StoreBgra32, done on two registers so that one pack writes four
        // pixels in order, r0 first.
        __m128i r0 = _mm_srli_epi16(_mm_adds_epu16(Composite2(Mode, k, a0, b0, d0), round), 8);
        __m128i r1 = _mm_srli_epi16(_mm_adds_epu16(Composite2(Mode, k, a1, b1, d1), round), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(r0, r1));
    }
    // Up to three pixels remain, taken as a pair and then a single one: with count 7, i is 4 and n
    // is 3 (two pixels), then i is 6 and n is 1.
    for (; i < count; i += 2) {
        int n = count - i;
        __m128i a = s1Bytes ? LoadBgra32(s1Bytes + 4 * i, n) : Load2(s1 + i, n);
        __m128i d = ModeReadsDestination(Mode) ? LoadBgra32(dst, n) : _mm_setzero_si128();
        StoreBgra32(dst, Composite2(Mode, k, a, Load2(s2 + i, n), d), n);
        dst += n >= 2 ? 8 : 4;
    }
}

}  // namespace

// The samples s1 are read only when s1Bytes is null, so a caller passing bytes may leave s1 null.
// count needs no alignment or multiple; zero writes nothing.
ZU_SSE2 void RastDirectSse2(const RastCompositor &c, const unsigned char *s1Bytes,
                            const WidePixel *s1, const WidePixel *s2, unsigned char *dst,
                            int count)
{
    CompositeConstants k = Constants(c);
    WithMode(c, [&](auto mode) {
        DirectRun<decltype(mode)::value>(k, s1Bytes, s1, s2, dst, count);
    });
}

// Into a 64-bit destination whose words are the lanes themselves (Swap:
// red first), two pixels per step.
template <int Mode, bool Swap>
ZU_SSE2 void Direct64(const CompositeConstants &k, const WidePixel *s1, const WidePixel *s2,
                      unsigned char *dst, int count)
{
    // For an odd count dst still steps 16 bytes after the last single pixel; that pointer isn't
    // used again, and the caller works out its own end position.
    for (int i = 0; i < count; i += 2, dst += 16) {
        const int n = count - i;
        WidePixel *d = reinterpret_cast<WidePixel *>(dst);
        __m128i v = _mm_setzero_si128();
        if (ModeReadsDestination(Mode)) {
            v = Load2(d, n);
            // The samples are in lane order, so a red-first destination is exchanged before the
            // arithmetic and the result exchanged back when stored. The exchange is its own
            // inverse, and words are stored whole, without the rounding to bytes.
            if (Swap)
                v = SwapRedBlue(v);
        }
        __m128i r = Composite2(Mode, k, Load2(s1 + i, n), Load2(s2 + i, n), v);
        Store2(d, Swap ? SwapRedBlue(r) : r, n);
    }
}

template <bool Swap>
ZU_SSE2 void Direct64Blend(const RastCompositor &c, const WidePixel *s1, const WidePixel *s2,
                           unsigned char *dst, int count)
{
    const CompositeConstants k = Constants(c);
    WithMode(c, [&](auto mode) { Direct64<decltype(mode)::value, Swap>(k, s1, s2, dst, count); });
}

// Composites count pixels at cursor and returns the position just past them, so that consecutive
// runs along a row can be chained.
ZU_SSE2 unsigned char *RastCompositeRunSse2(const RastCompositor &c, const RastImage &dst,
                                            const WidePixel *s1, const WidePixel *s2,
                                            unsigned char *cursor, int count)
{
    if (dst.format == PxfBgra32) {
        RastDirectSse2(c, nullptr, s1, s2, cursor, count);
        return cursor + 4 * static_cast<ptrdiff_t>(count);
    }
    if (dst.format == PxfBgra64 || dst.format == PxfRgba64) {
        if (dst.format == PxfRgba64)
            Direct64Blend<true>(c, s1, s2, cursor, count);
        else
            Direct64Blend<false>(c, s1, s2, cursor, count);
        // The product is formed as ptrdiff_t because int could overflow: 8 times 268435456 pixels
        // is already 2 to the power 31.
        return cursor + 8 * static_cast<ptrdiff_t>(count);
    }
    // Other layouts go pixel by pixel through the image's load and store routines, with the mode
    // tested at run time rather than fixed by a template.
    CompositeConstants k = Constants(c);
    const int mode = ModeOf(c);
    const bool reads = ModeReadsDestination(mode);
    for (int i = 0; i < count; i += 2) {
        int n = count - i;
        __m128i d = _mm_setzero_si128();
        // Holds first the destination pixels and then the results. With one pixel left pair[1]
        // stays unset, which is harmless because Load2 and Store2 then touch pair[0] alone.
        WidePixel pair[2];
        if (reads) {
            // Loading goes through next and leaves cursor in place, since the stores below must
            // write to the same pixels; they are what advances it.
            const unsigned char *next = dst.load(cursor, &pair[0]);
            if (n >= 2)
                dst.load(next, &pair[1]);
            d = Load2(pair, n);
        }
        Store2(pair, Composite2(mode, k, Load2(s1 + i, n), Load2(s2 + i, n), d), n);
        cursor = dst.store(cursor, pair[0]);
        if (n >= 2)
            cursor = dst.store(cursor, pair[1]);
    }
    return cursor;
}

ZU_SSE2 void RastBgra32RowSse2(const RastCompositor &c, const unsigned char *src,
                               const WidePixel *s2, unsigned char *dst, int count)
{
    RastDirectSse2(c, src, nullptr, s2, dst, count);
}

// Source 2 is one sample for the whole run, so it is loaded once and no sample buffer is needed;
// otherwise the steps are those of DirectRun, with the mode chosen at run time.
ZU_SSE2 void RastBgra32ConstantSse2(const RastCompositor &c, const unsigned char *src,
                                    WidePixel s2, unsigned char *dst, int count)
{
    const CompositeConstants k = Constants(c);
    const int mode = ModeOf(c);
    const bool reads = ModeReadsDestination(mode);
    __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&s2));
    // The sample fills both halves, one per pixel; a single last pixel simply ignores the upper
    // one.
    b = _mm_unpacklo_epi64(b, b);
    const __m128i round = _mm_set1_epi16(0x80);
    int i = 0;
    for (; i + 4 <= count; i += 4, src += 16, dst += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
        __m128i d = _mm_setzero_si128(), dlo = d, dhi = d;
        if (reads) {
            d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst));
            dlo = _mm_unpacklo_epi8(d, d);
            dhi = _mm_unpackhi_epi8(d, d);
        }
        __m128i lo = Composite2(mode, k, _mm_unpacklo_epi8(x, x), b, dlo);
        __m128i hi = Composite2(mode, k, _mm_unpackhi_epi8(x, x), b, dhi);
        lo = _mm_srli_epi16(_mm_adds_epu16(lo, round), 8);
        hi = _mm_srli_epi16(_mm_adds_epu16(hi, round), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(lo, hi));
    }
    for (; i < count; i += 2) {
        int n = count - i;
        __m128i d = reads ? LoadBgra32(dst, n) : _mm_setzero_si128();
        StoreBgra32(dst, Composite2(mode, k, LoadBgra32(src, n), b, d), n);
        src += n >= 2 ? 8 : 4;
        dst += n >= 2 ? 8 : 4;
    }
}

// Gives the bytes of an opaque replace with source 2 at 0xFFFF in each colour lane, without the
// multiplications. There byte 133 widens to 34181, ends as 34172 and rounds to 133, while 134
// widens to 34438, ends as 34432 and rounds up to 135. Hence the added one from 134 on; 255
// saturates and stays 255.
ZU_SSE2 void RastByteCopySse2(const unsigned char *src, unsigned char *dst, int count)
{
    // SSE2 compares bytes as signed, so flipping the top bit of both sides gives the unsigned
    // order: 134 becomes 6 and passes against 5, 133 becomes 5 and doesn't. 255 would pass too and
    // wrap to 0 when one is added, so it is masked out separately through full.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i above = _mm_set1_epi8(static_cast<char>(133 ^ 0x80));
    const __m128i full = _mm_set1_epi8(-1);
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 4 <= count; i += 4, src += 16, dst += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
        // -1 where 134 <= v <= 254: subtracting it adds one.
        __m128i up = _mm_andnot_si128(_mm_cmpeq_epi8(v, full),
                                      _mm_cmpgt_epi8(_mm_xor_si128(v, bias), above));
        __m128i r = _mm_and_si128(_mm_sub_epi8(v, up), colour);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), r);
    }
    for (; i < count; ++i, src += 4, dst += 4) {
        for (int b = 0; b < 3; ++b)
            dst[b] = static_cast<unsigned char>(src[b] + (src[b] >= 134 && src[b] <= 254));
        // Alpha is written as zero, as the noAlpha mask does in the compositing loops and the
        // colour mask does above.
        dst[3] = 0;
    }
}

// Widens count pixels into out and returns the cursor past them. Alpha is widened like the other
// channels, not forced here; Composite2 applies the forcing later.
ZU_SSE2 const unsigned char *RastLoadRunSse2(const RastImage &img, const unsigned char *cursor,
                                             WidePixel *out, int count)
{
    const bool swap = img.format == PxfRgba32;
    // Only the two 32-bit layouts with one byte per channel are handled here; any other format is
    // left whole to the reference loader.
    if (img.format != PxfBgra32 && !swap)
        return RastLoadRunReference(img, cursor, out, count);
    int i = 0;
    for (; i + 4 <= count; i += 4, cursor += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(cursor));
        __m128i lo = _mm_unpacklo_epi8(x, x), hi = _mm_unpackhi_epi8(x, x);
        if (swap) {
            lo = SwapRedBlue(lo);
            hi = SwapRedBlue(hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&out[i]), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&out[i + 2]), hi);
    }
    // The last one to three pixels are read four bytes at a time, so neither the source row nor
    // out is touched beyond count.
    for (; i < count; ++i, cursor += 4) {
        const __m128i x = LoadBgra32(cursor, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&out[i]), swap ? SwapRedBlue(x) : x);
    }
    return cursor;
}

}  // namespace zu

#endif
