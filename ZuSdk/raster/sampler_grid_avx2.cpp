// Bilinear grid runs for 32-bit BGRA sources, four samples per AVX2
// register: each 128-bit half runs the SSE2 run's arithmetic on two samples
// (A and B in the low half, C and D in the high half), so the bytes are the
// reference's. The pixels come from a repeating pattern's pair table or,
// for a walk known to stay inside a non-repeating image, straight from it.
#include <cstring>

#include "platform/simd.h"
#include "raster/rast_kernels.h"

#if defined(ZU_SIMD_RAST_AVX2)

#include "raster/sampler_grid_avx2_core.h"

namespace zu {
namespace {

using avx2::Quad;
using avx2::TableFetch;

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
    ZU_AVX2_INLINE Quad Next()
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

// The same where every tap's next column lies inside the image too: each
// row pair is one 8-byte load. Where u has no fraction the second pixel is
// the next column rather than the reference's same one, but it carries
// weight 0.
struct InsidePairFetch : InsideFetch {
    explicit InsidePairFetch(const GridSampler *s) : InsideFetch(s) {}
    ZU_AVX2_INLINE void Step(__m128i *up, __m128i *lo)
    {
        u += du;
        v += dv;
        const ptrdiff_t c = static_cast<ptrdiff_t>(static_cast<int64_t>(u) >> 16) * 4;
        const unsigned char *r0 = row0, *r1 = row1;
        if (dv != 0) {
            r0 = RowAt(v);
            r1 = RowAt(v + 0xFFFF);
        }
        *up = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(r0 + c));
        *lo = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(r1 + c));
    }
    ZU_AVX2_INLINE Quad Next()
    {
        __m128i ua, la, ub, lb, uc, lc, ud, ld;
        Step(&ua, &la);
        Step(&ub, &lb);
        Step(&uc, &lc);
        Step(&ud, &ld);
        const __m256i up = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_unpacklo_epi64(ua, ub)), _mm_unpacklo_epi64(uc, ud), 1);
        const __m256i lo = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_unpacklo_epi64(la, lb)), _mm_unpacklo_epi64(lc, ld), 1);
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
    avx2::Fractions f(s);
    Fetch fetch(s);
    if (avx2::FractionsRepeat(*s)) {
        const avx2::Weights4 w = avx2::WeightsOf(f);
        for (int i = 0; i < done; i += 4)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(&out[i]),
                                avx2::Interpolate4(w, fetch.Next()));
    } else {
        for (int i = 0; i < done; i += 4)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(&out[i]), avx2::Bilinear4(&f, &fetch));
    }
    avx2::Advance(s, done);
    return done;
}

}  // namespace

// Four samples at a time; the SSE2 run takes the rest.
ZU_AVX2 void GridRunPairsAvx2(GridSampler *s, WidePixel *out, int n)
{
    const int done = s->pairs->entryShift == 1 ? RunBilinear4<avx2::TableFetchOf<true>>(s, out, n)
                                               : RunBilinear4<TableFetch>(s, out, n);
    if (done < n)
        GridRunPairsSse2(s, out + done, n - done);
}

ZU_AVX2 void GridRunInsideAvx2(GridSampler *s, WidePixel *out, int n)
{
    int done = 0;
    if (s->variant == kGridBilinear)
        done = GridNextColumnsInside(*s, n) ? RunBilinear4<InsidePairFetch>(s, out, n)
                                       : RunBilinear4<InsideFetch>(s, out, n);
    if (done < n)
        GridRunInsideSse2(s, out + done, n - done);
}

}  // namespace zu

#endif
