// Bilinear grid runs for 32-bit BGRA sources, four samples per AVX2
// register: each 128-bit half runs the SSE2 run's arithmetic on two samples
// (A and B in the low half, C and D in the high half), so the bytes are the
// reference's. The pixels come from a repeating pattern's pair table or,
// for a walk known to stay inside a non-repeating image, straight from it.
#include "raster/sampler_grid_avx2.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>

namespace zu {
namespace {

#define ZU_AVX2 __attribute__((target("avx2")))

// Samples a and b of one 128-bit half: a in lanes 0-3, b in lanes 4-7.
ZU_AVX2 inline __m256i Quarters(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    short as = static_cast<short>(a), bs = static_cast<short>(b);
    short cs = static_cast<short>(c), ds = static_cast<short>(d);
    return _mm256_setr_epi16(as, as, as, as, bs, bs, bs, bs, cs, cs, cs, cs, ds, ds, ds, ds);
}

ZU_AVX2 inline __m256i Join(const WidePixel *low, const WidePixel *high)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(high)), 1);
}

// Halved row pairs of four samples: "A" registers hold samples A and C,
// "B" registers B and D; up for the upper row, lo for the lower.
struct Quad {
    __m256i upA, loA, upB, loB;
};

// Pixels from the pair table. Only the low 32 bits of the 16.16 positions
// reach a column or row below 2^16, so they walk in 32-bit lanes (wrapping
// like the 64-bit positions' low halves).
struct TableFetch {
    const GridPairTable *table;
    __m128i uMask, vMask, shift, pu, pv, stepPu, stepPv;

    ZU_AVX2 explicit TableFetch(const GridSampler *s)
    {
        table = s->pairs;
        int widthShift = 0;
        while ((1u << widthShift) < table->width)
            ++widthShift;
        uMask = _mm_set1_epi32(static_cast<int>(s->uMask));
        vMask = _mm_set1_epi32(static_cast<int>(s->vMask));
        shift = _mm_cvtsi32_si128(widthShift);
        const uint32_t du = static_cast<uint32_t>(s->du), dv = static_cast<uint32_t>(s->dv);
        const uint32_t u0 = static_cast<uint32_t>(s->tapU[0]);
        const uint32_t v0 = static_cast<uint32_t>(s->tapV[0]);
        pu = _mm_setr_epi32(static_cast<int>(u0 + du), static_cast<int>(u0 + 2 * du),
                            static_cast<int>(u0 + 3 * du), static_cast<int>(u0 + 4 * du));
        pv = _mm_setr_epi32(static_cast<int>(v0 + dv), static_cast<int>(v0 + 2 * dv),
                            static_cast<int>(v0 + 3 * dv), static_cast<int>(v0 + 4 * dv));
        stepPu = _mm_set1_epi32(static_cast<int>(4 * du));
        stepPv = _mm_set1_epi32(static_cast<int>(4 * dv));
    }
    ZU_AVX2 Quad Next()
    {
        __m128i c0 = _mm_and_si128(_mm_srli_epi32(pu, 16), uMask);
        __m128i r0 = _mm_and_si128(_mm_srli_epi32(pv, 16), vMask);
        __m128i r1 = _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(pv, _mm_set1_epi32(0xFFFF)), 16),
                                   vMask);
        pu = _mm_add_epi32(pu, stepPu);
        pv = _mm_add_epi32(pv, stepPv);
        int32_t up[4], lo[4];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(up), _mm_add_epi32(_mm_sll_epi32(r0, shift), c0));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(lo), _mm_add_epi32(_mm_sll_epi32(r1, shift), c0));
        Quad q;
        q.upA = Join(table->pair[up[0]], table->pair[up[2]]);
        q.loA = Join(table->pair[lo[0]], table->pair[lo[2]]);
        q.upB = Join(table->pair[up[1]], table->pair[up[3]]);
        q.loB = Join(table->pair[lo[1]], table->pair[lo[3]]);
        return q;
    }
};

inline int Pixel(const unsigned char *p)
{
    int v;
    std::memcpy(&v, p, 4);
    return v;
}

// Pixels straight from an image whose taps all lie inside it: the plain
// column and row of every tap, as the SSE2 run's inside walk reads them.
struct InsideFetch {
    const unsigned char *pixels;
    ptrdiff_t stride;
    uint64_t u, v, du, dv;
    const unsigned char *row0, *row1;   // the two rows while v stands still

    explicit InsideFetch(const GridSampler *s)
        : pixels(s->pixels), stride(s->stride), u(s->tapU[0]), v(s->tapV[0]), du(s->du), dv(s->dv)
    {
        row0 = RowAt(v + dv);
        row1 = RowAt(v + dv + 0xFFFF);
    }
    const unsigned char *RowAt(uint64_t pos) const
    {
        return pixels + static_cast<ptrdiff_t>(static_cast<int64_t>(pos) >> 16) * stride;
    }
    // Upper pixel pair and lower pixel pair of the sample at the next step.
    void Step(int *p)
    {
        u += du;
        v += dv;
        ptrdiff_t c0 = static_cast<ptrdiff_t>(static_cast<int64_t>(u) >> 16) * 4;
        ptrdiff_t c1 = static_cast<ptrdiff_t>(static_cast<int64_t>(u + 0xFFFF) >> 16) * 4;
        const unsigned char *r0 = row0, *r1 = row1;
        if (dv != 0) {
            r0 = RowAt(v);
            r1 = RowAt(v + 0xFFFF);
        }
        p[0] = Pixel(r0 + c0);
        p[1] = Pixel(r0 + c1);
        p[2] = Pixel(r1 + c0);
        p[3] = Pixel(r1 + c1);
    }
    ZU_AVX2 Quad Next()
    {
        int a[4], b[4], c[4], d[4];
        Step(a);
        Step(b);
        Step(c);
        Step(d);
        // Bytes of the pairs A, B | C, D; unpacking gives A | C and B | D.
        __m256i up = _mm256_setr_epi32(a[0], a[1], b[0], b[1], c[0], c[1], d[0], d[1]);
        __m256i lo = _mm256_setr_epi32(a[2], a[3], b[2], b[3], c[2], c[3], d[2], d[3]);
        Quad q;
        q.upA = _mm256_srli_epi16(_mm256_unpacklo_epi8(up, up), 1);
        q.upB = _mm256_srli_epi16(_mm256_unpackhi_epi8(up, up), 1);
        q.loA = _mm256_srli_epi16(_mm256_unpacklo_epi8(lo, lo), 1);
        q.loB = _mm256_srli_epi16(_mm256_unpackhi_epi8(lo, lo), 1);
        return q;
    }
};

template <class Fetch>
ZU_AVX2 int RunBilinear4(GridSampler *s, WidePixel *out, int n)
{
    const int done = n & ~3;
    if (done == 0)
        return 0;
    const __m256i max15 = _mm256_set1_epi16(0x7FFF);
    const uint16_t su = s->fracStepU, sv = s->fracStepV;
    const uint16_t fu0 = s->fracU, fv0 = s->fracV;
    __m256i accU = Quarters(static_cast<uint16_t>(fu0 + su), static_cast<uint16_t>(fu0 + 2 * su),
                            static_cast<uint16_t>(fu0 + 3 * su), static_cast<uint16_t>(fu0 + 4 * su));
    __m256i accV = Quarters(static_cast<uint16_t>(fv0 + sv), static_cast<uint16_t>(fv0 + 2 * sv),
                            static_cast<uint16_t>(fv0 + 3 * sv), static_cast<uint16_t>(fv0 + 4 * sv));
    const __m256i stepU = _mm256_set1_epi16(static_cast<short>(4 * su));
    const __m256i stepV = _mm256_set1_epi16(static_cast<short>(4 * sv));
    Fetch fetch(s);
    for (int i = 0; i < done; i += 4) {
        __m256i fu = _mm256_srli_epi16(accU, 1), gu = _mm256_sub_epi16(max15, fu);
        __m256i fv = _mm256_srli_epi16(accV, 1), gv = _mm256_sub_epi16(max15, fv);
        accU = _mm256_add_epi16(accU, stepU);
        accV = _mm256_add_epi16(accV, stepV);
        Quad q = fetch.Next();
        __m256i wA = _mm256_unpacklo_epi64(gu, fu), wB = _mm256_unpackhi_epi64(gu, fu);
        __m256i tuA = _mm256_mulhi_epu16(q.upA, wA), tlA = _mm256_mulhi_epu16(q.loA, wA);
        __m256i tuB = _mm256_mulhi_epu16(q.upB, wB), tlB = _mm256_mulhi_epu16(q.loB, wB);
        __m256i top = _mm256_add_epi16(_mm256_unpacklo_epi64(tuA, tuB),
                                       _mm256_unpackhi_epi64(tuA, tuB));
        __m256i bottom = _mm256_add_epi16(_mm256_unpacklo_epi64(tlA, tlB),
                                          _mm256_unpackhi_epi64(tlA, tlB));
        __m256i r = _mm256_adds_epu16(_mm256_slli_epi16(_mm256_mulhi_epu16(top, gv), 3),
                                      _mm256_slli_epi16(_mm256_mulhi_epu16(bottom, fv), 3));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(&out[i]), r);
    }
    // The record as after done reference samples.
    s->fracU = static_cast<uint16_t>(fu0 + static_cast<uint32_t>(done) * su);
    s->fracV = static_cast<uint16_t>(fv0 + static_cast<uint32_t>(done) * sv);
    uint64_t nn = static_cast<uint64_t>(done);
    for (int k = 0; k < 4; ++k) {
        s->tapU[k] += s->du * nn;
        s->tapV[k] += s->dv * nn;
    }
    return done;
}

}  // namespace

int GridBilinearPairsAvx2(GridSampler *s, WidePixel *out, int n)
{
    return RunBilinear4<TableFetch>(s, out, n);
}

int GridBilinearInsideAvx2(GridSampler *s, WidePixel *out, int n)
{
    return RunBilinear4<InsideFetch>(s, out, n);
}

}  // namespace zu

#endif
