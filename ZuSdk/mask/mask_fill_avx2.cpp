// The mask fill's AVX2 kernels: the same bytes as the scalar fill. A
// constant run is one repeated pixel in 32-byte stores; in a ramp run the
// lanes on a ramp are evaluated eight columns at a time in double precision
// and packed into the buffer format directly.
#include <cstring>

#include "mask/mask_fill_kernels.h"
#include "mask/mask_fill_pack.h"
#include "platform/simd.h"
#include "raster/pixel_format.h"

#if defined(ZU_SIMD_MASK_AVX2)

namespace zu {

namespace {

ZU_AVX2 inline __m256i PatternAt(const MaskPattern &pt, size_t offset)
{
    return _mm256_loadu_si256(
        reinterpret_cast<const __m256i *>(pt.bytes + offset % pt.period));
}

// The values of eight columns of one lane on a ramp. Inside a ramp the clamps
// to 0 and to the plateau never apply, so centre - t + 0.5 truncated is the
// value, with the same roundings as the scalar evaluation.
ZU_AVX2 inline __m256i RampValues(__m256i phase, __m256d scale, __m256d centre)
{
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d half = _mm256_set1_pd(0.5);
    // |signed phase| converts exactly, 2^31 included.
    const __m256d a0 = _mm256_and_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(phase)), magnitude);
    const __m256d a1 = _mm256_and_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(phase, 1)),
                                     magnitude);
    const __m256d v0 = _mm256_add_pd(_mm256_sub_pd(centre, _mm256_mul_pd(a0, scale)), half);
    const __m256d v1 = _mm256_add_pd(_mm256_sub_pd(centre, _mm256_mul_pd(a1, scale)), half);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(v0)),
                                   _mm256_cvttpd_epi32(v1), 1);
}

// Lane values w narrowed as the store routines narrow them.
ZU_AVX2_INLINE inline __m256i Narrow(__m256i w, LaneNarrowing n)
{
    const __m256i s = _mm256_srli_epi32(
        _mm256_add_epi32(w, _mm256_set1_epi32(static_cast<int>(n.add))), static_cast<int>(n.shift));
    return _mm256_min_epi32(s, _mm256_set1_epi32(static_cast<int>(n.limit)));
}

// Eight 16-bit pixels held in the low halves of 32-bit lanes.
ZU_AVX2 inline void Put16(unsigned char *d, __m256i px)
{
    const __m256i w = _mm256_permute4x64_epi64(_mm256_packus_epi32(px, px), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm256_castsi256_si128(w));
}

// Eight 64-bit pixels from their low and high 32-bit halves.
ZU_AVX2 inline void Put64(unsigned char *d, __m256i lo, __m256i hi)
{
    const __m256i a = _mm256_unpacklo_epi32(lo, hi);  // pixels 0, 1 | 4, 5
    const __m256i b = _mm256_unpackhi_epi32(lo, hi);  // pixels 2, 3 | 6, 7
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 32),
                        _mm256_permute2x128_si256(a, b, 0x31));
}

// Eight pixels (lane values blue, green, red, and all ones in lit where
// alpha is full) into d in the buffer format.
template <MaskPack pack>
ZU_AVX2 inline void Put8(unsigned char *d, __m256i vb, __m256i vg, __m256i vr, __m256i lit)
{
    switch (pack) {
    case MaskPack::k555:
        Put16(d, _mm256_or_si256(
                     _mm256_or_si256(Narrow(vb, kNarrow5),
                                     _mm256_slli_epi32(Narrow(vg, kNarrow5), 5)),
                     _mm256_or_si256(_mm256_slli_epi32(Narrow(vr, kNarrow5), 10),
                                     _mm256_and_si256(lit, _mm256_set1_epi32(0x8000)))));
        return;
    case MaskPack::k565:
        Put16(d, _mm256_or_si256(
                     _mm256_or_si256(Narrow(vb, kNarrow5),
                                     _mm256_slli_epi32(Narrow(vg, kNarrow6), 5)),
                     _mm256_slli_epi32(Narrow(vr, kNarrow5), 11)));
        return;
    case MaskPack::kBgr24:
    case MaskPack::kBgra32:
    case MaskPack::kRgba32:
    case MaskPack::kArgb32: {
        const __m256i b8 = Narrow(vb, kNarrow8);
        const __m256i g8 = Narrow(vg, kNarrow8);
        const __m256i r8 = Narrow(vr, kNarrow8);
        const __m256i a8 = _mm256_and_si256(lit, _mm256_set1_epi32(0xFF));
        __m256i px;
        if (pack == MaskPack::kRgba32)
            px = _mm256_or_si256(_mm256_or_si256(r8, _mm256_slli_epi32(g8, 8)),
                                 _mm256_or_si256(_mm256_slli_epi32(b8, 16), _mm256_slli_epi32(a8, 24)));
        else if (pack == MaskPack::kArgb32)
            px = _mm256_or_si256(_mm256_or_si256(a8, _mm256_slli_epi32(r8, 8)),
                                 _mm256_or_si256(_mm256_slli_epi32(g8, 16), _mm256_slli_epi32(b8, 24)));
        else
            px = _mm256_or_si256(_mm256_or_si256(b8, _mm256_slli_epi32(g8, 8)),
                                 _mm256_or_si256(_mm256_slli_epi32(r8, 16), _mm256_slli_epi32(a8, 24)));
        if (pack != MaskPack::kBgr24) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), px);
            return;
        }
        // Drop every fourth byte: twelve bytes from each half.
        const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                                 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m256i s = _mm256_shuffle_epi8(px, squeeze);
        alignas(32) unsigned char t[32];
        _mm256_store_si256(reinterpret_cast<__m256i *>(t), s);
        std::memcpy(d, t, 12);
        std::memcpy(d + 12, t + 16, 12);
        return;
    }
    case MaskPack::kBgra64:
    case MaskPack::kRgba64:
    case MaskPack::kArgb64: {
        const __m256i a16 = _mm256_and_si256(lit, _mm256_set1_epi32(0xFFFF));
        if (pack == MaskPack::kBgra64)
            Put64(d, _mm256_or_si256(vb, _mm256_slli_epi32(vg, 16)),
                  _mm256_or_si256(vr, _mm256_slli_epi32(a16, 16)));
        else if (pack == MaskPack::kRgba64)
            Put64(d, _mm256_or_si256(vr, _mm256_slli_epi32(vg, 16)),
                  _mm256_or_si256(vb, _mm256_slli_epi32(a16, 16)));
        else
            Put64(d, _mm256_or_si256(a16, _mm256_slli_epi32(vr, 16)),
                  _mm256_or_si256(vg, _mm256_slli_epi32(vb, 16)));
        return;
    }
    }
}

// The columns of a run, eight at a time. A lane on a ramp is never 0, so
// alpha is the coverage flag throughout.
template <MaskPack pack>
ZU_AVX2 void RampColumns(const MaskFillPlan &plan, const MaskRun &run,
                         const MaskRowConstants &row, unsigned char *rowStart)
{
    const uint32_t s = plan.step;
    const size_t bytes = static_cast<size_t>(plan.bytes);
    const __m256d scale = _mm256_set1_pd(plan.ampScaled);
    const __m256d c = _mm256_set1_pd(row.centre);
    const __m256i columns = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                               _mm256_set1_epi32(static_cast<int>(s)));
    const __m256i advance = _mm256_set1_epi32(static_cast<int>(8 * s));
    __m256i phase[3];
    __m256i fixed[3];
    bool ramp[3];
    for (int lane = 0; lane < 3; ++lane) {
        phase[lane] = _mm256_add_epi32(
            _mm256_set1_epi32(static_cast<int>(plan.start[lane] + run.begin * s)), columns);
        ramp[lane] = run.value[lane] == kMaskRunEvaluate;
        fixed[lane] = _mm256_set1_epi32(ramp[lane] ? 0 : run.value[lane]);
    }
    const __m256i lit = plan.coverageAlpha ? _mm256_set1_epi32(-1) : _mm256_setzero_si256();
    unsigned char *d = rowStart + run.begin * bytes;
    for (uint32_t col = run.begin; col < run.end; col += 8, d += 8 * bytes) {
        const __m256i vb = ramp[0] ? RampValues(phase[0], scale, c) : fixed[0];
        const __m256i vg = ramp[1] ? RampValues(phase[1], scale, c) : fixed[1];
        const __m256i vr = ramp[2] ? RampValues(phase[2], scale, c) : fixed[2];
        for (int lane = 0; lane < 3; ++lane)
            phase[lane] = _mm256_add_epi32(phase[lane], advance);
        if (run.end - col >= 8) {
            Put8<pack>(d, vb, vg, vr, lit);
        } else {
            // The last few columns: the pixels after them are not ours.
            alignas(32) unsigned char t[8 * 8];
            Put8<pack>(t, vb, vg, vr, lit);
            std::memcpy(d, t, (run.end - col) * bytes);
        }
    }
}

}  // namespace

ZU_AVX2 void MaskConstantRunAvx2(const MaskFillPlan &plan, MaskPattern *pattern,
                                 const WidePixel &p, unsigned char *d, size_t n)
{
    MaskPatternSet(pattern, p, plan, 32);
    const MaskPattern &pt = *pattern;
    if (n <= 64) {
        std::memcpy(d, pt.bytes, n);
        return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), PatternAt(pt, 0));
    // From the first aligned address on, aligned stores; the store above
    // covers everything before it.
    size_t o = 32 - (reinterpret_cast<uintptr_t>(d) & 31);
    const __m256i r0 = PatternAt(pt, o);
    const __m256i r1 = PatternAt(pt, o + 32);
    const __m256i r2 = PatternAt(pt, o + 64);
    for (; o + 96 <= n; o += 96) {
        _mm256_store_si256(reinterpret_cast<__m256i *>(d + o), r0);
        _mm256_store_si256(reinterpret_cast<__m256i *>(d + o + 32), r1);
        _mm256_store_si256(reinterpret_cast<__m256i *>(d + o + 64), r2);
    }
    if (o + 32 <= n) {
        _mm256_store_si256(reinterpret_cast<__m256i *>(d + o), r0);
        o += 32;
    }
    if (o + 32 <= n) {
        _mm256_store_si256(reinterpret_cast<__m256i *>(d + o), r1);
        o += 32;
    }
    if (o < n)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + n - 32), PatternAt(pt, n - 32));
}

ZU_AVX2 void MaskRampRunAvx2(const MaskFillPlan &plan, const MaskRun &run,
                             const MaskRowConstants &row, unsigned char *rowStart)
{
    MaskPack pack = MaskPack::k555;
    MaskPackFor(plan.format, &pack);
    switch (pack) {
    case MaskPack::k555: RampColumns<MaskPack::k555>(plan, run, row, rowStart); break;
    case MaskPack::k565: RampColumns<MaskPack::k565>(plan, run, row, rowStart); break;
    case MaskPack::kBgr24: RampColumns<MaskPack::kBgr24>(plan, run, row, rowStart); break;
    case MaskPack::kBgra32: RampColumns<MaskPack::kBgra32>(plan, run, row, rowStart); break;
    case MaskPack::kRgba32: RampColumns<MaskPack::kRgba32>(plan, run, row, rowStart); break;
    case MaskPack::kArgb32: RampColumns<MaskPack::kArgb32>(plan, run, row, rowStart); break;
    case MaskPack::kBgra64: RampColumns<MaskPack::kBgra64>(plan, run, row, rowStart); break;
    case MaskPack::kRgba64: RampColumns<MaskPack::kRgba64>(plan, run, row, rowStart); break;
    case MaskPack::kArgb64: RampColumns<MaskPack::kArgb64>(plan, run, row, rowStart); break;
    }
}

}  // namespace zu

#endif
