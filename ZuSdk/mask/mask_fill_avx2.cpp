// The mask fill with AVX2, for processors (and systems) that have it; the
// same bytes as the scalar fill. Each row is split into runs (see
// mask_fill_runs.h): a run in which every lane is constant is one repeated
// pixel, written with the string store where it is long and its pixel a
// 16- or 32-bit word, else with wide stores (streamed past the caches when
// the mask is large). In the other runs only the lanes on a ramp are
// evaluated, eight columns at a time in double precision, and packed into
// the buffer format directly. Rows of gentle ramps in 5- and 6-bit formats
// are runs of one pixel between the lanes' level changes instead
// (mask_fill_levels.h). Masks narrower than 64 texels are evaluated whole.
#include "mask/mask_fill.h"

#include <cstring>

#include "mask/mask_fill_levels.h"
#include "mask/mask_fill_pack.h"
#include "mask/mask_fill_runs.h"
#include "mask/mask_fill_string_avx2.h"
#include "platform/fpu_precision.h"
#include "platform/simd.h"

#if defined(ZU_SIMD_MASK_AVX2)

namespace zu {

namespace {

// Masks of more than this many bytes are written with non-temporal stores:
// they would not stay in even a large last-level cache anyway. Smaller ones
// stay cached for the caller, who reads them next.
constexpr size_t kStreamBytes = size_t(24) << 20;

struct Fill {
    const MaskFillPlan *plan;
    MaskPack pack;
    size_t bytes;
    PixelStoreRoutine store;
    bool stream;
    bool levelRuns;       // rows are runs of one pixel between level changes (16-bit formats)
    MaskLevelPlan levels;
    MaskPattern pattern;
};

ZU_AVX2 inline __m256i PatternAt(const MaskPattern &pt, size_t offset)
{
    return _mm256_loadu_si256(
        reinterpret_cast<const __m256i *>(pt.bytes + offset % pt.period));
}

// n bytes of the pixel p repeated at d, which starts on a pixel.
ZU_AVX2 void ConstantRun(Fill *f, const WidePixel &p, unsigned char *d, size_t n)
{
    if (n >= kMaskStringStoreBytes && (f->bytes == 2 || f->bytes == 4)) {
        unsigned char one[8];
        f->store(one, p);
        if (f->bytes == 2)
            std::memcpy(one + 2, one, 2);
        uint32_t word;
        std::memcpy(&word, one, 4);
        MaskWordRun(d, n, word, f->bytes);
        return;
    }
    MaskPatternSet(&f->pattern, p, *f->plan, 32);
    const MaskPattern &pt = f->pattern;
    if (n <= 64) {
        std::memcpy(d, pt.bytes, n);
        return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), PatternAt(pt, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 32), PatternAt(pt, 32));
    // From the first aligned address on, aligned stores; the two stores above
    // cover everything before it.
    const size_t align = f->stream ? 64 : 32;
    size_t o = align - (reinterpret_cast<uintptr_t>(d) & (align - 1));
    const __m256i r0 = PatternAt(pt, o);
    const __m256i r1 = PatternAt(pt, o + 32);
    const __m256i r2 = PatternAt(pt, o + 64);
    if (f->stream) {
        for (; o + 96 <= n; o += 96) {
            _mm256_stream_si256(reinterpret_cast<__m256i *>(d + o), r0);
            _mm256_stream_si256(reinterpret_cast<__m256i *>(d + o + 32), r1);
            _mm256_stream_si256(reinterpret_cast<__m256i *>(d + o + 64), r2);
        }
    } else {
        for (; o + 96 <= n; o += 96) {
            _mm256_store_si256(reinterpret_cast<__m256i *>(d + o), r0);
            _mm256_store_si256(reinterpret_cast<__m256i *>(d + o + 32), r1);
            _mm256_store_si256(reinterpret_cast<__m256i *>(d + o + 64), r2);
        }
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
// alpha is full) into d in the buffer format: 8 * bytes bytes.
template <MaskPack pack>
ZU_AVX2 inline void Put8(const Fill &f, unsigned char *d, __m256i vb, __m256i vg, __m256i vr,
                         __m256i lit)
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
    case MaskPack::kStore: {
        alignas(32) uint32_t lanes[4][8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(lanes[0]), vb);
        _mm256_store_si256(reinterpret_cast<__m256i *>(lanes[1]), vg);
        _mm256_store_si256(reinterpret_cast<__m256i *>(lanes[2]), vr);
        _mm256_store_si256(reinterpret_cast<__m256i *>(lanes[3]), lit);
        for (int k = 0; k < 8; ++k) {
            WidePixel p;
            for (int lane = 0; lane < 4; ++lane)
                p.lane[lane] = static_cast<uint16_t>(lanes[lane][k]);
            d = f.store(d, p);
        }
        return;
    }
    }
}

// One lane's values for a group; a lane on a ramp advances its phase.
template <bool ramp>
ZU_AVX2_INLINE inline __m256i LaneValues(__m256i *phase, __m256i fixed, __m256i advance,
                                         __m256d scale, __m256d c)
{
    if (!ramp)
        return fixed;
    const __m256i v = RampValues(*phase, scale, c);
    *phase = _mm256_add_epi32(*phase, advance);
    return v;
}

// The columns of a run, evaluated eight at a time; the set bits of lanes (1
// blue, 2 green, 4 red) are the lanes on a ramp, the others hold fixed
// values. A lane on a ramp is never 0, so alpha is the coverage flag.
template <MaskPack pack, unsigned lanes>
ZU_AVX2 void RampColumns(const Fill &f, const MaskRun &run, __m256i *phase, const __m256i *fixed,
                         __m256d scale, __m256d c, __m256i lit, unsigned char *d)
{
    const __m256i advance = _mm256_set1_epi32(static_cast<int>(8 * f.plan->step));
    const size_t bytes = f.bytes;
    uint32_t col = run.begin;
    for (; run.end - col >= 8; col += 8, d += 8 * bytes) {
        const __m256i vb = LaneValues<(lanes & 1) != 0>(&phase[0], fixed[0], advance, scale, c);
        const __m256i vg = LaneValues<(lanes & 2) != 0>(&phase[1], fixed[1], advance, scale, c);
        const __m256i vr = LaneValues<(lanes & 4) != 0>(&phase[2], fixed[2], advance, scale, c);
        Put8<pack>(f, d, vb, vg, vr, lit);
    }
    if (col < run.end) {
        // The last few columns: the pixels after them are not ours.
        const __m256i vb = LaneValues<(lanes & 1) != 0>(&phase[0], fixed[0], advance, scale, c);
        const __m256i vg = LaneValues<(lanes & 2) != 0>(&phase[1], fixed[1], advance, scale, c);
        const __m256i vr = LaneValues<(lanes & 4) != 0>(&phase[2], fixed[2], advance, scale, c);
        alignas(32) unsigned char t[8 * 8];
        Put8<pack>(f, t, vb, vg, vr, lit);
        std::memcpy(d, t, (run.end - col) * bytes);
    }
}

// The columns of a run in which some lane is on a ramp.
template <MaskPack pack>
ZU_AVX2 void RampRun(const Fill &f, const MaskRun &run, const MaskRowConstants &row,
                     unsigned char *rowStart)
{
    const MaskFillPlan &plan = *f.plan;
    const uint32_t s = plan.step;
    const __m256d scale = _mm256_set1_pd(plan.ampScaled);
    const __m256d c = _mm256_set1_pd(row.centre);
    const __m256i columns = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                               _mm256_set1_epi32(static_cast<int>(s)));
    __m256i phase[3];
    __m256i fixed[3];
    unsigned lanes = 0;
    for (int lane = 0; lane < 3; ++lane) {
        phase[lane] = _mm256_add_epi32(
            _mm256_set1_epi32(static_cast<int>(plan.start[lane] + run.begin * s)), columns);
        const bool ramp = run.value[lane] == kMaskRunEvaluate;
        lanes |= ramp ? 1u << lane : 0u;
        fixed[lane] = _mm256_set1_epi32(ramp ? 0 : run.value[lane]);
    }
    const __m256i lit = plan.coverageAlpha ? _mm256_set1_epi32(-1) : _mm256_setzero_si256();
    unsigned char *d = rowStart + run.begin * f.bytes;
    // One loop for each set of lanes on a ramp, so that the fixed lanes'
    // narrowing and packing leave the loop.
    switch (lanes) {
    case 1: RampColumns<pack, 1>(f, run, phase, fixed, scale, c, lit, d); break;
    case 2: RampColumns<pack, 2>(f, run, phase, fixed, scale, c, lit, d); break;
    case 3: RampColumns<pack, 3>(f, run, phase, fixed, scale, c, lit, d); break;
    case 4: RampColumns<pack, 4>(f, run, phase, fixed, scale, c, lit, d); break;
    case 5: RampColumns<pack, 5>(f, run, phase, fixed, scale, c, lit, d); break;
    case 6: RampColumns<pack, 6>(f, run, phase, fixed, scale, c, lit, d); break;
    default: RampColumns<pack, 7>(f, run, phase, fixed, scale, c, lit, d); break;
    }
}

// Narrow masks: every column of every lane evaluated with both clamps,
// eight columns at a time (the width is a multiple of 8).
ZU_AVX2 inline __m256i ClampedValues(__m256i phase, __m256d scale, __m256d centre,
                                     __m256d plateau)
{
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d a0 = _mm256_and_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(phase)), magnitude);
    const __m256d a1 = _mm256_and_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(phase, 1)),
                                     magnitude);
    __m256d v0 = _mm256_sub_pd(centre, _mm256_mul_pd(a0, scale));
    __m256d v1 = _mm256_sub_pd(centre, _mm256_mul_pd(a1, scale));
    v0 = _mm256_add_pd(_mm256_min_pd(_mm256_max_pd(v0, zero), plateau), half);
    v1 = _mm256_add_pd(_mm256_min_pd(_mm256_max_pd(v1, zero), plateau), half);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(v0)),
                                   _mm256_cvttpd_epi32(v1), 1);
}

template <MaskPack pack>
ZU_AVX2 void FillDense(const Fill &f, unsigned char *first, ptrdiff_t pitch)
{
    const MaskFillPlan &plan = *f.plan;
    const uint32_t s = plan.step;
    const __m256d scale = _mm256_set1_pd(plan.ampScaled);
    const __m256i columns = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                               _mm256_set1_epi32(static_cast<int>(s)));
    const __m256i advance = _mm256_set1_epi32(static_cast<int>(8 * s));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i coverage = plan.coverageAlpha ? _mm256_set1_epi32(-1) : zero;
    unsigned char *rowStart = first;
    for (int32_t r = 0; r < plan.rows; ++r, rowStart += pitch) {
        const MaskRowConstants row = MaskRowPrepare(plan, plan.widths[r]);
        const __m256d c = _mm256_set1_pd(row.centre);
        const __m256d top = _mm256_set1_pd(row.plateau);
        __m256i phase[3];
        for (int lane = 0; lane < 3; ++lane)
            phase[lane] = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(plan.start[lane])),
                                           columns);
        unsigned char *d = rowStart;
        for (uint32_t col = 0; col < plan.width; col += 8, d += 8 * f.bytes) {
            const __m256i vb = ClampedValues(phase[0], scale, c, top);
            const __m256i vg = ClampedValues(phase[1], scale, c, top);
            const __m256i vr = ClampedValues(phase[2], scale, c, top);
            for (int lane = 0; lane < 3; ++lane)
                phase[lane] = _mm256_add_epi32(phase[lane], advance);
            const __m256i lit = _mm256_andnot_si256(
                _mm256_cmpeq_epi32(_mm256_or_si256(_mm256_or_si256(vb, vg), vr), zero), coverage);
            Put8<pack>(f, d, vb, vg, vr, lit);
        }
    }
}

template <MaskPack pack>
ZU_AVX2 void FillRows(Fill *f, unsigned char *first, ptrdiff_t pitch)
{
    const MaskFillPlan &plan = *f->plan;
    if (plan.width < 64 || !MaskRunsUsable(plan)) {
        FillDense<pack>(*f, first, pitch);
        return;
    }
    unsigned char *rowStart = first;
    if ((pack == MaskPack::k555 || pack == MaskPack::k565) && f->levelRuns) {
        for (int32_t r = 0; r < plan.rows; ++r, rowStart += pitch)
            MaskLevelRowAvx2(f->levels, MaskRowPrepare(plan, plan.widths[r]), rowStart);
        return;
    }
    MaskRowRuns runs;
    for (int32_t r = 0; r < plan.rows; ++r, rowStart += pitch) {
        const MaskRowConstants row = MaskRowPrepare(plan, plan.widths[r]);
        MaskRowRunsFind(plan, row, &runs);
        for (int i = 0; i < runs.count; ++i) {
            const MaskRun &run = runs.run[i];
            if (run.value[0] == kMaskRunEvaluate || run.value[1] == kMaskRunEvaluate ||
                run.value[2] == kMaskRunEvaluate) {
                RampRun<pack>(*f, run, row, rowStart);
                continue;
            }
            ConstantRun(f, MaskRunPixel(plan, run), rowStart + run.begin * f->bytes,
                        (run.end - run.begin) * f->bytes);
        }
    }
    if (f->stream)
        _mm_sfence();  // the streamed bytes are visible before the caller unlocks
}

}  // namespace

namespace {

void FillAvx2(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch, bool alwaysStream)
{
    ScopedX87Double precision;
    Fill f;
    f.plan = &plan;
    f.pack = MaskPackFor(plan.format);
    f.bytes = static_cast<size_t>(plan.bytes);
    f.store = plan.store;
    f.stream = alwaysStream ||
               static_cast<size_t>(plan.rows) * plan.width * f.bytes > kStreamBytes;
    f.levelRuns = (f.pack == MaskPack::k555 || f.pack == MaskPack::k565) &&
                  MaskRunsUsable(plan) && MaskCoarseWorthIt(plan);
    if (f.levelRuns)
        f.levels = MaskLevelPrepare(plan, f.pack);
    switch (f.pack) {
    case MaskPack::k555: FillRows<MaskPack::k555>(&f, first, pitch); break;
    case MaskPack::k565: FillRows<MaskPack::k565>(&f, first, pitch); break;
    case MaskPack::kBgr24: FillRows<MaskPack::kBgr24>(&f, first, pitch); break;
    case MaskPack::kBgra32: FillRows<MaskPack::kBgra32>(&f, first, pitch); break;
    case MaskPack::kRgba32: FillRows<MaskPack::kRgba32>(&f, first, pitch); break;
    case MaskPack::kArgb32: FillRows<MaskPack::kArgb32>(&f, first, pitch); break;
    case MaskPack::kBgra64: FillRows<MaskPack::kBgra64>(&f, first, pitch); break;
    case MaskPack::kRgba64: FillRows<MaskPack::kRgba64>(&f, first, pitch); break;
    case MaskPack::kArgb64: FillRows<MaskPack::kArgb64>(&f, first, pitch); break;
    case MaskPack::kStore: FillRows<MaskPack::kStore>(&f, first, pitch); break;
    }
}

}  // namespace

void MaskFillAvx2(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch)
{
    FillAvx2(plan, first, pitch, false);
}

void MaskFillAvx2Streamed(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch)
{
    FillAvx2(plan, first, pitch, true);
}

}  // namespace zu

#endif
