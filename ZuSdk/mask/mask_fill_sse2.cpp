// The mask fill with SSE2, for processors that have it; the same bytes as
// the scalar fill. Wide masks go over runs (mask_fill_sse2_runs.cpp); the
// others are taken in blocks of columns: the phase term u * amp of
// every sub-pixel is computed once per block and serves every row, a block
// whose three lanes are all 0 or all at the plateau is filled with one
// repeated pixel, and the others are evaluated two doubles at a time and
// packed into the buffer format directly where the format is a common one.
#include "mask/mask_fill.h"

#include <cstring>

#include "mask/mask_fill_runs.h"
#include "mask/mask_fill_sse2_pack.h"
#include "mask/mask_fill_sse2_runs.h"
#include "platform/fpu_precision.h"
#include "platform/simd.h"

#if defined(ZU_SIMD_SSE2)

namespace zu {

namespace {

constexpr uint32_t kBlock = 256;  // columns whose phase terms are computed together
constexpr uint32_t kGroup = 16;   // columns judged constant or not together
constexpr uint32_t kGroups = kBlock / kGroup;

// u * amp of each lane (blue, green, red) for the columns of one block, with
// its least and greatest value over each group and over the block.
struct BlockTerms {
    alignas(16) double t[3][kBlock];
    double gmin[3][kGroups];
    double gmax[3][kGroups];
    double tmin[3];
    double tmax[3];
};

ZU_SSE2 void BlockTermsCompute(const MaskFillPlan &plan, uint32_t c0, uint32_t n, BlockTerms *b)
{
    const __m128d scale = _mm_set1_pd(plan.ampScaled);
    const __m128d absMask = _mm_castsi128_pd(_mm_set_epi32(0x7FFFFFFF, -1, 0x7FFFFFFF, -1));
    const uint32_t s = plan.step;
    const __m128i offsets = _mm_set_epi32(static_cast<int>(3 * s), static_cast<int>(2 * s),
                                          static_cast<int>(s), 0);
    const __m128i advance = _mm_set1_epi32(static_cast<int>(4 * s));
    for (int lane = 0; lane < 3; ++lane) {
        __m128i phase = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(plan.start[lane] + c0 * s)),
                                      offsets);
        double *t = b->t[lane];
        __m128d blo = _mm_set1_pd(1e300);
        __m128d bhi = _mm_setzero_pd();
        for (uint32_t g = 0; g * kGroup < n; ++g) {
            __m128d lo = _mm_set1_pd(1e300);
            __m128d hi = _mm_setzero_pd();
            for (uint32_t i = g * kGroup; i < (g + 1) * kGroup; i += 4) {
                // |signed phase| converts exactly, 2^31 included.
                const __m128d a0 = _mm_and_pd(_mm_cvtepi32_pd(phase), absMask);
                const __m128d a1 = _mm_and_pd(_mm_cvtepi32_pd(_mm_srli_si128(phase, 8)), absMask);
                const __m128d t0 = _mm_mul_pd(a0, scale);
                const __m128d t1 = _mm_mul_pd(a1, scale);
                _mm_store_pd(t + i, t0);
                _mm_store_pd(t + i + 2, t1);
                lo = _mm_min_pd(lo, _mm_min_pd(t0, t1));
                hi = _mm_max_pd(hi, _mm_max_pd(t0, t1));
                phase = _mm_add_epi32(phase, advance);
            }
            lo = _mm_min_pd(lo, _mm_unpackhi_pd(lo, lo));
            hi = _mm_max_pd(hi, _mm_unpackhi_pd(hi, hi));
            _mm_store_sd(&b->gmin[lane][g], lo);
            _mm_store_sd(&b->gmax[lane][g], hi);
            blo = _mm_min_sd(blo, lo);
            bhi = _mm_max_sd(bhi, hi);
        }
        _mm_store_sd(&b->tmin[lane], blo);
        _mm_store_sd(&b->tmax[lane], bhi);
    }
}

// The values of four columns of one lane, as 32-bit integers.
ZU_SSE2 inline __m128i LaneValues(const double *t, __m128d centre, __m128d plateau)
{
    const __m128d zero = _mm_setzero_pd();
    const __m128d half = _mm_set1_pd(0.5);
    __m128d v0 = _mm_sub_pd(centre, _mm_load_pd(t));
    __m128d v1 = _mm_sub_pd(centre, _mm_load_pd(t + 2));
    v0 = _mm_add_pd(_mm_min_pd(_mm_max_pd(v0, zero), plateau), half);
    v1 = _mm_add_pd(_mm_min_pd(_mm_max_pd(v1, zero), plateau), half);
    const __m128i i = _mm_unpacklo_epi64(_mm_cvttpd_epi32(v0), _mm_cvttpd_epi32(v1));
    return _mm_and_si128(i, _mm_set1_epi32(0xFFFF));  // the 16-bit lane
}

struct RowJob {
    const BlockTerms *terms;
    uint32_t n;          // columns in the block
    double centre, plateau;
    int32_t constant[3]; // per lane: the value of every column, or -1
    bool coverageAlpha;
    MaskPack pack;
    int bytes;
    PixelStoreRoutine store;
    const MaskFillPlan *plan;
};

// Columns i0 to i0 + count - 1 of the block (count a multiple of 4) into d.
ZU_SSE2 void BlockRowEvaluate(const RowJob &job, uint32_t i0, uint32_t count, unsigned char *d)
{
    const __m128d centre = _mm_set1_pd(job.centre);
    const __m128d plateau = _mm_set1_pd(job.plateau);
    const __m128i zero = _mm_setzero_si128();
    const __m128i coverage = job.coverageAlpha ? _mm_set1_epi32(-1) : zero;
    const BlockTerms &b = *job.terms;
    const __m128i cb = _mm_set1_epi32(job.constant[kLaneBlue]);
    const __m128i cg = _mm_set1_epi32(job.constant[kLaneGreen]);
    const __m128i cr = _mm_set1_epi32(job.constant[kLaneRed]);
    for (uint32_t i = i0; i < i0 + count; i += 4) {
        const __m128i vb = job.constant[kLaneBlue] >= 0 ? cb
                           : LaneValues(b.t[kLaneBlue] + i, centre, plateau);
        const __m128i vg = job.constant[kLaneGreen] >= 0 ? cg
                           : LaneValues(b.t[kLaneGreen] + i, centre, plateau);
        const __m128i vr = job.constant[kLaneRed] >= 0 ? cr
                           : LaneValues(b.t[kLaneRed] + i, centre, plateau);
        // All ones where a colour lane is non-zero and coverage alpha is asked for.
        const __m128i lit = _mm_andnot_si128(
            _mm_cmpeq_epi32(_mm_or_si128(_mm_or_si128(vb, vg), vr), zero), coverage);
        MaskPut4(job.pack, job.store, d, vb, vg, vr, lit);
        d += 4 * job.bytes;
    }
}

// One pixel repeated over count columns (a multiple of 16); the pattern is
// kept while consecutive constant blocks repeat the same pixel.
ZU_SSE2 void RowConstant(const RowJob &job, const WidePixel &p, MaskPattern *pattern,
                         uint32_t count, unsigned char *d)
{
    const size_t bytes = static_cast<size_t>(job.bytes);
    MaskPatternSet(pattern, p, *job.plan, 16);
    // 16 pixels are 32, 48, 64 or 128 bytes: whole 16-byte pieces.
    const size_t pieces = bytes;
    const unsigned char *source = pattern->bytes;
    for (uint32_t i = 0; i < count; i += kGroup) {
        for (size_t k = 0; k < pieces; ++k, d += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + 16 * k)));
    }
}

// The value all columns whose terms lie in tmin..tmax have in one lane, or -1
// when they differ.
inline int32_t LaneConstant(double tmin, double tmax, double centre, double plateau)
{
    // centre - t falls as t grows, and rounding keeps that order.
    if (!(centre - tmin > 0.0))
        return 0;
    if (centre - tmax >= plateau)
        return static_cast<uint16_t>(MaskTruncate(plateau + 0.5));
    return -1;
}

// Judges the three lanes over a range of columns; true when all are constant.
inline bool LanesConstant(RowJob *job, const double *tmin, const double *tmax,
                          WidePixel *p)
{
    bool all = true;
    unsigned any = 0;
    for (int lane = 0; lane < 3; ++lane) {
        const int32_t c = LaneConstant(tmin[lane], tmax[lane], job->centre, job->plateau);
        job->constant[lane] = c;
        all = all && c >= 0;
        if (c >= 0) {
            p->lane[lane] = static_cast<uint16_t>(c);
            any |= static_cast<unsigned>(c);
        }
    }
    p->lane[kLaneAlpha] = job->coverageAlpha && any != 0 ? 0xFFFFu : 0u;
    return all;
}

// One row of one block: runs of constant groups from the pattern, the rest
// evaluated.
void BlockRow(RowJob *job, MaskPattern *pattern, unsigned char *d)
{
    const BlockTerms &b = *job->terms;
    WidePixel p;
    if (LanesConstant(job, b.tmin, b.tmax, &p)) {
        RowConstant(*job, p, pattern, job->n, d);
        return;
    }
    const size_t chunk = static_cast<size_t>(kGroup) * job->bytes;
    unsigned char *run = d;   // start of the pending run of constant groups
    uint32_t runGroups = 0;
    WidePixel runPixel = {};
    for (uint32_t g = 0; g * kGroup < job->n; ++g, d += chunk) {
        double gmin[3], gmax[3];
        for (int lane = 0; lane < 3; ++lane) {
            gmin[lane] = b.gmin[lane][g];
            gmax[lane] = b.gmax[lane][g];
        }
        const bool constant = LanesConstant(job, gmin, gmax, &p);
        if (runGroups != 0 &&
            (!constant || std::memcmp(&p, &runPixel, sizeof p) != 0)) {
            RowConstant(*job, runPixel, pattern, runGroups * kGroup, run);
            runGroups = 0;
        }
        if (!constant) {
            BlockRowEvaluate(*job, g * kGroup, kGroup, d);
            continue;
        }
        if (runGroups == 0) {
            run = d;
            runPixel = p;
        }
        ++runGroups;
    }
    if (runGroups != 0)
        RowConstant(*job, runPixel, pattern, runGroups * kGroup, run);
}

}  // namespace

void MaskFillSse2(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch)
{
    ScopedX87Double precision;
    if (MaskFillSse2Runs(plan, first, pitch))
        return;
    MaskRowConstants rows[kMaskRowsMax];
    for (int32_t r = 0; r < plan.rows; ++r)
        rows[r] = MaskRowPrepare(plan, plan.widths[r]);

    RowJob job;
    BlockTerms terms;
    MaskPattern pattern;
    job.terms = &terms;
    job.n = plan.width < kBlock ? plan.width : kBlock;
    job.coverageAlpha = plan.coverageAlpha;
    job.pack = MaskPackFor(plan.format);
    job.bytes = plan.bytes;
    job.store = plan.store;
    job.plan = &plan;
    for (uint32_t c0 = 0; c0 < plan.width; c0 += job.n) {
        BlockTermsCompute(plan, c0, job.n, &terms);
        unsigned char *rowStart = first + static_cast<ptrdiff_t>(c0) * job.bytes;
        for (int32_t r = 0; r < plan.rows; ++r, rowStart += pitch) {
            job.centre = rows[r].centre;
            job.plateau = rows[r].plateau;
            BlockRow(&job, &pattern, rowStart);
        }
    }
}

}  // namespace zu

#endif
