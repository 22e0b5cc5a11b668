// The SSE2 fill of wide masks over runs of constant and evaluated columns
// (see mask_fill_runs.h), for processors without AVX2; the same bytes as the
// scalar fill. Constant runs are one repeated pixel in 16-byte stores; in the
// other runs only the lanes on a ramp are evaluated, four columns at a time
// (for 5- and 6-bit channels only where eight columns do not narrow alike).
#include "mask/mask_fill_sse2_runs.h"

#include <cstring>

#include "mask/mask_fill_runs.h"
#include "mask/mask_fill_sse2_pack.h"
#include "platform/simd.h"

#if defined(ZU_SIMD_SSE2)

namespace zu {

namespace {

struct Fill {
    const MaskFillPlan *plan;
    MaskPack pack;
    size_t bytes;
    PixelStoreRoutine store;
    MaskPattern pattern;
};

ZU_SSE2 inline __m128i PatternAt(const Fill &f, size_t offset)
{
    const MaskPattern &pt = f.pattern;
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(pt.bytes + offset % pt.period));
}

// n bytes of the repeated pixel at d, which starts on a pixel.
ZU_SSE2 void ConstantRun(const Fill &f, unsigned char *d, size_t n)
{
    if (n <= 32) {
        std::memcpy(d, f.pattern.bytes, n);
        return;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), PatternAt(f, 0));
    size_t o = 16 - (reinterpret_cast<uintptr_t>(d) & 15);
    const __m128i r0 = PatternAt(f, o);
    const __m128i r1 = PatternAt(f, o + 16);
    const __m128i r2 = PatternAt(f, o + 32);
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
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + n - 16), PatternAt(f, n - 16));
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

// For 5- and 6-bit channels most groups of eight ramp columns narrow to one
// pixel. Along a ramp the value is monotonic in the column as long as the
// phase keeps its sign, so where the narrowed values of a group's first and
// last column agree in every evaluated lane and the phase keeps its sign, all
// eight columns give the first one's pixel (alpha is constant: a lane on a
// ramp is never 0). Takes 32 columns at a time; evaluates only the groups
// that differ. Returns the next column; phase and d follow it.
ZU_SSE2 uint32_t CoarseRamp16(const Fill &f, const MaskRun &run, __m128i *phase,
                              const __m128i *fixed, const bool *ramp, __m128d scale, __m128d c,
                              __m128i coverage, unsigned char **cursor)
{
    const uint32_t s = f.plan->step;
    const __m128i groups = _mm_set_epi32(static_cast<int>(24 * s), static_cast<int>(16 * s),
                                         static_cast<int>(8 * s), 0);
    const __m128i lastOffset = _mm_set1_epi32(static_cast<int>(7 * s));
    const __m128i half8 = _mm_set1_epi32(static_cast<int>(4 * s));
    const __m128i advance32 = _mm_set1_epi32(static_cast<int>(32 * s));
    const __m128i zero = _mm_setzero_si128();
    const bool is565 = f.pack == MaskPack::k565;
    unsigned char *d = *cursor;
    uint32_t col = run.begin;
    for (; run.end - col >= 32; col += 32) {
        __m128i v[3];
        __m128i same = _mm_set1_epi32(-1);
        for (int lane = 0; lane < 3; ++lane) {
            if (!ramp[lane]) {
                v[lane] = fixed[lane];
                continue;
            }
            // phase[lane] holds columns col to col + 3; the group starts are
            // col, col + 8, col + 16 and col + 24.
            const __m128i first = _mm_add_epi32(_mm_set1_epi32(_mm_cvtsi128_si32(phase[lane])),
                                                groups);
            const __m128i last = _mm_add_epi32(first, lastOffset);
            v[lane] = RampValues(first, scale, c);
            const __m128i w = RampValues(last, scale, c);
            const LaneNarrowing narrow = is565 && lane == kLaneGreen ? kNarrow6 : kNarrow5;
            const __m128i keepsSign = _mm_cmpgt_epi32(_mm_xor_si128(first, last),
                                                      _mm_set1_epi32(-1));
            same = _mm_and_si128(same, _mm_and_si128(
                keepsSign, _mm_cmpeq_epi32(MaskNarrow(v[lane], narrow), MaskNarrow(w, narrow))));
        }
        const __m128i lit = _mm_andnot_si128(
            _mm_cmpeq_epi32(_mm_or_si128(_mm_or_si128(v[0], v[1]), v[2]), zero), coverage);
        // The first pixel of each group, as four words.
        alignas(16) unsigned char firsts[16] = {};
        MaskPut4(f.pack, f.store, firsts, v[0], v[1], v[2], lit);
        const unsigned uniform = static_cast<unsigned>(
            _mm_movemask_ps(_mm_castsi128_ps(same)));
        for (int g = 0; g < 4; ++g, d += 16) {
            if (uniform & (1u << g)) {
                uint16_t px;
                std::memcpy(&px, firsts + 2 * g, 2);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d),
                                 _mm_set1_epi16(static_cast<short>(px)));
                continue;
            }
            const __m128i step8 = _mm_set1_epi32(static_cast<int>(8u * g * s));
            for (int k = 0; k < 2; ++k) {
                __m128i p[3];
                for (int lane = 0; lane < 3; ++lane) {
                    p[lane] = _mm_add_epi32(phase[lane], step8);
                    if (k != 0)
                        p[lane] = _mm_add_epi32(p[lane], half8);
                }
                const __m128i vb = ramp[0] ? RampValues(p[0], scale, c) : fixed[0];
                const __m128i vg = ramp[1] ? RampValues(p[1], scale, c) : fixed[1];
                const __m128i vr = ramp[2] ? RampValues(p[2], scale, c) : fixed[2];
                const __m128i litg = _mm_andnot_si128(
                    _mm_cmpeq_epi32(_mm_or_si128(_mm_or_si128(vb, vg), vr), zero), coverage);
                MaskPut4(f.pack, f.store, d + 8 * k, vb, vg, vr, litg);
            }
        }
        for (int lane = 0; lane < 3; ++lane)
            phase[lane] = _mm_add_epi32(phase[lane], advance32);
    }
    *cursor = d;
    return col;
}

// Columns run.begin to run.end - 1 of a run in which some lane is on a ramp,
// into the row that starts at rowStart.
ZU_SSE2 void RampRun(const Fill &f, const MaskRun &run, double centre, unsigned char *rowStart)
{
    const MaskFillPlan &plan = *f.plan;
    const uint32_t s = plan.step;
    const __m128d scale = _mm_set1_pd(plan.ampScaled);
    const __m128d c = _mm_set1_pd(centre);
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
    const __m128i zero = _mm_setzero_si128();
    const __m128i coverage = plan.coverageAlpha ? _mm_set1_epi32(-1) : zero;
    unsigned char *d = rowStart + run.begin * f.bytes;
    uint32_t col = run.begin;
    if ((f.pack == MaskPack::k555 || f.pack == MaskPack::k565) && MaskCoarseWorthIt(plan))
        col = CoarseRamp16(f, run, phase, fixed, ramp, scale, c, coverage, &d);
    for (; col < run.end; col += 4, d += 4 * f.bytes) {
        const __m128i vb = ramp[0] ? RampValues(phase[0], scale, c) : fixed[0];
        const __m128i vg = ramp[1] ? RampValues(phase[1], scale, c) : fixed[1];
        const __m128i vr = ramp[2] ? RampValues(phase[2], scale, c) : fixed[2];
        for (int lane = 0; lane < 3; ++lane)
            phase[lane] = _mm_add_epi32(phase[lane], advance);
        const __m128i lit = _mm_andnot_si128(
            _mm_cmpeq_epi32(_mm_or_si128(_mm_or_si128(vb, vg), vr), zero), coverage);
        if (run.end - col >= 4) {
            MaskPut4(f.pack, f.store, d, vb, vg, vr, lit);
        } else {
            // The last few columns: the pixels after them are not ours.
            alignas(16) unsigned char t[4 * 8];
            MaskPut4(f.pack, f.store, t, vb, vg, vr, lit);
            std::memcpy(d, t, (run.end - col) * f.bytes);
        }
    }
}

}  // namespace

bool MaskFillSse2Runs(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch)
{
    if (plan.width < 64 || !MaskRunsUsable(plan))
        return false;
    Fill f;
    f.plan = &plan;
    f.pack = MaskPackFor(plan.format);
    f.bytes = static_cast<size_t>(plan.bytes);
    f.store = plan.store;
    unsigned char *rowStart = first;
    MaskRowRuns runs;
    for (int32_t r = 0; r < plan.rows; ++r, rowStart += pitch) {
        const MaskRowConstants row = MaskRowPrepare(plan, plan.widths[r]);
        MaskRowRunsFind(plan, row, &runs);
        for (int i = 0; i < runs.count; ++i) {
            const MaskRun &run = runs.run[i];
            if (run.value[0] == kMaskRunEvaluate || run.value[1] == kMaskRunEvaluate ||
                run.value[2] == kMaskRunEvaluate) {
                RampRun(f, run, row.centre, rowStart);
                continue;
            }
            MaskPatternSet(&f.pattern, MaskRunPixel(plan, run), plan, 16);
            ConstantRun(f, rowStart + run.begin * f.bytes, (run.end - run.begin) * f.bytes);
        }
    }
    return true;
}

}  // namespace zu

#endif
