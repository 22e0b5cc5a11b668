// The mask fill's SSE2 kernels: the same bytes as the scalar fill. A
// constant run is one repeated pixel in 16-byte stores; in a ramp run the
// lanes on a ramp are evaluated four columns at a time in double precision
// and packed into the buffer format directly (the 64-bit formats through
// the plan's store routine).
#include <cstring>

#include "mask/mask_fill_kernels.h"
#include "mask/mask_fill_pack.h"
#include "platform/simd.h"
#include "raster/pixel_format.h"

#if defined(ZU_SIMD_SSE2)

namespace zu {

namespace {

ZU_SSE2 inline __m128i PatternAt(const MaskPattern &pt, size_t offset)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(pt.bytes + offset % pt.period));
}

// Four columns of one lane on a ramp, where neither clamp applies.
ZU_SSE2 inline __m128i RampValues(__m128i phase, __m128d scale, __m128d centre)
{
    const __m128d magnitude = _mm_castsi128_pd(_mm_set_epi32(0x7FFFFFFF, -1, 0x7FFFFFFF, -1));
    const __m128d half = _mm_set1_pd(0.5);
    // |signed phase| converts exactly, 2^31 included.
    const __m128d a0 = _mm_and_pd(_mm_cvtepi32_pd(phase), magnitude);
    const __m128d a1 = _mm_and_pd(_mm_cvtepi32_pd(_mm_srli_si128(phase, 8)), magnitude);
    const __m128d v0 = _mm_add_pd(_mm_sub_pd(centre, _mm_mul_pd(a0, scale)), half);
    const __m128d v1 = _mm_add_pd(_mm_sub_pd(centre, _mm_mul_pd(a1, scale)), half);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(v0), _mm_cvttpd_epi32(v1));
}

// Lane values w narrowed as the store routines narrow them.
ZU_SSE2 inline __m128i Narrow(__m128i w, LaneNarrowing n)
{
    const __m128i s = _mm_srli_epi32(_mm_add_epi32(w, _mm_set1_epi32(static_cast<int>(n.add))),
                                     static_cast<int>(n.shift));
    return _mm_min_epi16(s, _mm_set1_epi32(static_cast<int>(n.limit)));  // high halves are 0
}

// Four packed 16-bit pixels from 32-bit lanes that hold them.
ZU_SSE2 inline void Put16(unsigned char *d, __m128i px)
{
    const __m128i s = _mm_srai_epi32(_mm_slli_epi32(px, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_packs_epi32(s, s));
}

// Four pixels into d in the buffer format: vb, vg, vr hold the 16-bit lane
// values, lit is all ones where the alpha lane is full.
ZU_SSE2 inline void Put4(MaskPack pack, PixelStoreRoutine store, unsigned char *d, __m128i vb,
                         __m128i vg, __m128i vr, __m128i lit)
{
    switch (pack) {
    case MaskPack::k555:
        Put16(d, _mm_or_si128(_mm_or_si128(Narrow(vb, kNarrow5),
                                           _mm_slli_epi32(Narrow(vg, kNarrow5), 5)),
                              _mm_or_si128(_mm_slli_epi32(Narrow(vr, kNarrow5), 10),
                                           _mm_and_si128(lit, _mm_set1_epi32(0x8000)))));
        return;
    case MaskPack::k565:
        Put16(d, _mm_or_si128(_mm_or_si128(Narrow(vb, kNarrow5),
                                           _mm_slli_epi32(Narrow(vg, kNarrow6), 5)),
                              _mm_slli_epi32(Narrow(vr, kNarrow5), 11)));
        return;
    case MaskPack::kBgr24:
    case MaskPack::kBgra32:
    case MaskPack::kRgba32:
    case MaskPack::kArgb32: {
        const __m128i b8 = Narrow(vb, kNarrow8);
        const __m128i g8 = Narrow(vg, kNarrow8);
        const __m128i r8 = Narrow(vr, kNarrow8);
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
    case MaskPack::kArgb64: {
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

}  // namespace

ZU_SSE2 void MaskConstantRunSse2(const MaskFillPlan &plan, MaskPattern *pattern,
                                 const WidePixel &p, unsigned char *d, size_t n)
{
    MaskPatternSet(pattern, p, plan, 16);
    const MaskPattern &pt = *pattern;
    if (n <= 32) {
        std::memcpy(d, pt.bytes, n);
        return;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), PatternAt(pt, 0));
    // From the first aligned address on, aligned stores; the store above
    // covers everything before it.
    size_t o = 16 - (reinterpret_cast<uintptr_t>(d) & 15);
    const __m128i r0 = PatternAt(pt, o);
    const __m128i r1 = PatternAt(pt, o + 16);
    const __m128i r2 = PatternAt(pt, o + 32);
    for (; o + 48 <= n; o += 48) {
        _mm_store_si128(reinterpret_cast<__m128i *>(d + o), r0);
        _mm_store_si128(reinterpret_cast<__m128i *>(d + o + 16), r1);
        _mm_store_si128(reinterpret_cast<__m128i *>(d + o + 32), r2);
    }
    if (o + 16 <= n) {
        _mm_store_si128(reinterpret_cast<__m128i *>(d + o), r0);
        o += 16;
    }
    if (o + 16 <= n) {
        _mm_store_si128(reinterpret_cast<__m128i *>(d + o), r1);
        o += 16;
    }
    if (o < n)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + n - 16), PatternAt(pt, n - 16));
}

// The columns of a run, four at a time. A lane on a ramp is never 0, so
// alpha is the coverage flag throughout.
ZU_SSE2 void MaskRampRunSse2(const MaskFillPlan &plan, const MaskRun &run,
                             const MaskRowConstants &row, unsigned char *rowStart)
{
    MaskPack pack = MaskPack::k555;
    MaskPackFor(plan.format, &pack);
    const uint32_t s = plan.step;
    const size_t bytes = static_cast<size_t>(plan.bytes);
    const __m128d scale = _mm_set1_pd(plan.ampScaled);
    const __m128d c = _mm_set1_pd(row.centre);
    const __m128i columns = _mm_set_epi32(static_cast<int>(3 * s), static_cast<int>(2 * s),
                                          static_cast<int>(s), 0);
    const __m128i advance = _mm_set1_epi32(static_cast<int>(4 * s));
    __m128i phase[3];
    __m128i fixed[3];
    bool ramp[3];
    for (int lane = 0; lane < 3; ++lane) {
        phase[lane] = _mm_add_epi32(
            _mm_set1_epi32(static_cast<int>(plan.start[lane] + run.begin * s)), columns);
        ramp[lane] = run.value[lane] == kMaskRunEvaluate;
        fixed[lane] = _mm_set1_epi32(ramp[lane] ? 0 : run.value[lane]);
    }
    const __m128i lit = plan.coverageAlpha ? _mm_set1_epi32(-1) : _mm_setzero_si128();
    unsigned char *d = rowStart + run.begin * bytes;
    for (uint32_t col = run.begin; col < run.end; col += 4, d += 4 * bytes) {
        const __m128i vb = ramp[0] ? RampValues(phase[0], scale, c) : fixed[0];
        const __m128i vg = ramp[1] ? RampValues(phase[1], scale, c) : fixed[1];
        const __m128i vr = ramp[2] ? RampValues(phase[2], scale, c) : fixed[2];
        for (int lane = 0; lane < 3; ++lane)
            phase[lane] = _mm_add_epi32(phase[lane], advance);
        if (run.end - col >= 4) {
            Put4(pack, plan.store, d, vb, vg, vr, lit);
        } else {
            // The last few columns: the pixels after them are not ours.
            alignas(16) unsigned char t[4 * 8];
            Put4(pack, plan.store, t, vb, vg, vr, lit);
            std::memcpy(d, t, (run.end - col) * bytes);
        }
    }
}

}  // namespace zu

#endif
