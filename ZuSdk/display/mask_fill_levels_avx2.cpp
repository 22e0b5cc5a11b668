// Level runs of gentle ramps with AVX2 (see mask_fill_levels.h). Between two
// changes of the sign of its phase, a lane's magnitude, and with it its
// value and narrowed level, moves one way from column to column: such a
// piece of the run goes from the level of its first column to that of its
// last, through every level between, each reached at a column that the
// straight ramp gives.
#include "display/mask_fill_levels.h"

#include <cstring>

#include "platform/simd.h"

#if defined(ZU_SIMD_MASK_AVX2)

namespace zu {

namespace {

// A lane's levels over a run: level[i] from column[i] on, up to column[i + 1]
// (the run's end after the last).
constexpr int kLevelEventsMax = 3 * 64;  // three pieces of up to 64 levels

struct LaneLevels {
    int count = 0;
    alignas(16) uint32_t column[kLevelEventsMax + 4];  // room for a group of four
    alignas(16) uint32_t level[kLevelEventsMax + 4];

    // One level from column c on.
    void Add(uint32_t c, uint32_t l)
    {
        if (count > 0 && column[count - 1] == c) {
            level[count - 1] = l;
        } else if (count == 0 || level[count - 1] != l) {
            column[count] = c;
            level[count++] = l;
        }
    }
};

inline uint32_t NarrowOne(uint32_t v, LaneNarrowing n)
{
    const uint32_t s = (v + n.add) >> n.shift;
    return s < n.limit ? s : n.limit;
}

// One lane of one row.
struct LevelLane {
    const MaskFillPlan *plan;
    MaskRowConstants row;
    uint32_t start;  // the lane's phase at column 0
    LaneNarrowing narrow;
    int stepShift;   // the phase step is 1 << stepShift

    uint32_t Phase(uint32_t column) const { return start + column * plan->step; }
    uint32_t Level(uint32_t column) const
    {
        return NarrowOne(MaskTexelValue(row, plan->ampScaled, Phase(column)), narrow);
    }
};

// The first column in (lo, hi] at which far holds, given that it does not
// at lo, does at hi and never stops holding in between.
template <typename Far>
uint32_t FirstFar(uint32_t lo, uint32_t hi, Far far)
{
    while (hi - lo > 1) {
        const uint32_t m = lo + (hi - lo) / 2;
        if (far(m))
            hi = m;
        else
            lo = m;
    }
    return hi;
}

// The levels of columns c0 and c1, both on the lane's ramp, evaluated
// together as MaskTexelValue evaluates each: on a ramp neither clamp applies.
ZU_AVX2 inline void RampLevels(const LevelLane &lane, uint32_t c0, uint32_t c1, uint32_t *l0,
                               uint32_t *l1)
{
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m128i phase = _mm_setr_epi32(static_cast<int>(lane.Phase(c0)),
                                         static_cast<int>(lane.Phase(c1)), 0, 0);
    const __m128d a = _mm_and_pd(_mm_cvtepi32_pd(phase), magnitude);
    const __m128d v = _mm_add_pd(
        _mm_sub_pd(_mm_set1_pd(lane.row.centre), _mm_mul_pd(a, _mm_set1_pd(lane.plan->ampScaled))),
        _mm_set1_pd(0.5));
    const LaneNarrowing n = lane.narrow;
    const __m128i level = _mm_min_epi32(
        _mm_srli_epi32(_mm_add_epi32(_mm_cvttpd_epi32(v), _mm_set1_epi32(static_cast<int>(n.add))),
                       static_cast<int>(n.shift)),
        _mm_set1_epi32(static_cast<int>(n.limit)));
    *l0 = static_cast<uint32_t>(_mm_cvtsi128_si32(level));
    *l1 = static_cast<uint32_t>(_mm_extract_epi32(level, 1));
}

// A change found from the straight ramp is taken as it stands when it lies
// at least this far (in columns) from a column. The evaluation's roundings
// move a change by far less than a millionth of a column.
constexpr double kLevelGuard = 1.0 / 256;

// The level changes of one lane over columns [begin, end), in which the
// lane is on its ramp and its magnitude rises (rising) or falls throughout.
// Level k is reached while the value is at least t = (k << shift) - add,
// that is while the magnitude is at most about (centre + 0.5 - t) / scale.
// Changes that land too near a column for that to decide are searched among
// the exact values.
ZU_AVX2 void PieceLevels(const LevelLane &lane, uint32_t begin, uint32_t end, bool rising,
                         LaneLevels *out)
{
    uint32_t first;
    uint32_t last;
    RampLevels(lane, begin, end - 1, &first, &last);
    out->Add(begin, first);
    if (first == last)
        return;
    const MaskFillPlan &plan = *lane.plan;
    const bool falling = last < first;  // the levels
    const uint32_t p = lane.Phase(begin);
    const double a = static_cast<int32_t>(p) < 0 ? 4294967296.0 - p : static_cast<double>(p);
    const double sgn = rising ? 1.0 : -1.0;
    // In columns: the change to level k (rising levels) or from level k
    // (falling) comes just after est0 + k * estK.
    const double est0 = begin + sgn * ((lane.row.centre + 0.5 + lane.narrow.add) /
                                           plan.ampScaled - a) / plan.step;
    const double estK = -sgn * static_cast<double>(1u << lane.narrow.shift) /
                        (plan.ampScaled * plan.step);
    const int n = static_cast<int>(falling ? first - last : last - first);
    const int dk = falling ? -1 : 1;
    const int k0 = static_cast<int>(falling ? first : first + 1);
    const __m256d guardLow = _mm256_set1_pd(kLevelGuard);
    const __m256d guardHigh = _mm256_set1_pd(1.0 - kLevelGuard);
    const __m256d lowest = _mm256_set1_pd(begin);
    const __m256d highest = _mm256_set1_pd(end - 2.0);
    const __m128i kSteps = _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(dk));
    const __m128i levelOffset = _mm_set1_epi32(falling ? -1 : 0);
    const int at = out->count;
    // Changes come at least a column apart and each moves one level: they
    // go in as they are, four at a time.
    for (int i = 0; i < n; i += 4) {
        const __m128i k = _mm_add_epi32(_mm_set1_epi32(k0 + dk * i), kSteps);
        const __m256d est = _mm256_add_pd(
            _mm256_set1_pd(est0), _mm256_mul_pd(_mm256_cvtepi32_pd(k), _mm256_set1_pd(estK)));
        const __m256d whole = _mm256_floor_pd(est);
        const __m256d frac = _mm256_sub_pd(est, whole);
        const __m256d ok = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(frac, guardLow, _CMP_GT_OQ),
                          _mm256_cmp_pd(frac, guardHigh, _CMP_LT_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(whole, lowest, _CMP_GE_OQ),
                          _mm256_cmp_pd(whole, highest, _CMP_LE_OQ)));
        uint32_t *column = out->column + at + i;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(column),
                         _mm_add_epi32(_mm256_cvttpd_epi32(whole), _mm_set1_epi32(1)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out->level + at + i),
                         _mm_add_epi32(k, levelOffset));
        const int count = n - i < 4 ? n - i : 4;
        const unsigned wanted = (1u << count) - 1;
        const unsigned good = static_cast<unsigned>(_mm256_movemask_pd(ok)) & wanted;
        if (good == wanted)
            continue;
        for (int j = 0; j < count; ++j) {
            if (good & (1u << j))
                continue;
            const uint32_t kj = static_cast<uint32_t>(k0 + dk * (i + j));
            const auto far = [&](uint32_t col) {
                const uint32_t l = lane.Level(col);
                return falling ? l < kj : l >= kj;
            };
            // The change is next to the straight ramp's column; the whole
            // piece is searched only if it is not.
            uint32_t lo = begin;
            uint32_t hi = end - 1;
            const uint32_t near = column[j];
            if (near >= begin + 2 && near + 1 < end && !far(near - 2) && far(near + 1)) {
                lo = near - 2;
                hi = near + 1;
            }
            column[j] = FirstFar(lo, hi, far);
        }
    }
    out->count = at + n;
}

// The levels of one lane on its ramp over a run, piece by piece.
ZU_AVX2 void LaneLevelsFind(const LevelLane &lane, const MaskRun &run, LaneLevels *out)
{
    out->count = 0;
    uint32_t col = run.begin;
    while (col < run.end) {
        // The magnitude rises while the phase is below 2^31 and falls while
        // it is above: the piece lasts until the phase crosses 2^31 or 2^32.
        const uint32_t p = lane.Phase(col);
        const bool negative = static_cast<int32_t>(p) < 0;
        const uint64_t bound = negative ? uint64_t(1) << 32 : uint64_t(1) << 31;
        const uint64_t steps = (bound - p + lane.plan->step - 1) >> lane.stepShift;
        const uint64_t left = run.end - col;
        const uint32_t end = col + static_cast<uint32_t>(steps < left ? steps : left);
        PieceLevels(lane, col, end, !negative, out);
        col = end;
    }
    out->column[out->count] = run.end;
}

// n bytes (even) of the 16-bit pattern v at d.
ZU_AVX2 inline void Repeat16(unsigned char *d, size_t n, __m256i v)
{
    if (n - 32 <= 96) {
        // 32 to 128 bytes: four stores, the later ones moved back to end at n.
        const size_t last = n - 32;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + (last < 32 ? last : 32)), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + (last < 64 ? last : 64)), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + last), v);
        return;
    }
    if (n < 32) {
        alignas(32) unsigned char t[32];
        _mm256_store_si256(reinterpret_cast<__m256i *>(t), v);
        std::memcpy(d, t, n);
        return;
    }
    size_t o = 0;
    for (; o + 32 < n; o += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + o), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + n - 32), v);
}

inline int StepShift(uint32_t step)
{
    return __builtin_ctz(step);
}

}  // namespace

ZU_AVX2 void MaskLevelRunAvx2(const MaskFillPlan &plan, MaskPack pack, const MaskRun &run,
                              const MaskRowConstants &row, unsigned char *rowStart)
{
    const bool green6 = pack == MaskPack::k565;
    const LaneNarrowing narrow[3] = {kNarrow5, green6 ? kNarrow6 : kNarrow5, kNarrow5};
    const int place[3] = {0, 5, green6 ? 11 : 10};
    // A lane on a ramp is never 0, so alpha is the coverage flag.
    uint32_t pixel = pack == MaskPack::k555 && plan.coverageAlpha ? 0x8000u : 0u;
    LaneLevels levels[3];
    int ramps[3];
    int rampCount = 0;
    for (int lane = 0; lane < 3; ++lane) {
        if (run.value[lane] != kMaskRunEvaluate) {
            pixel |= NarrowOne(static_cast<uint32_t>(run.value[lane]), narrow[lane]) << place[lane];
            continue;
        }
        const LevelLane l = {&plan, row, plan.start[lane], narrow[lane], StepShift(plan.step)};
        LaneLevelsFind(l, run, &levels[lane]);
        ramps[rampCount++] = lane;
    }
    if (rampCount == 1) {
        // The usual run: one lane on its ramp, the others fixed.
        const LaneLevels &l = levels[ramps[0]];
        const int shift = place[ramps[0]];
        for (int i = 0; i < l.count; ++i) {
            const uint32_t from = l.column[i];
            Repeat16(rowStart + from * 2, (l.column[i + 1] - from) * 2,
                     _mm256_set1_epi16(static_cast<short>(pixel | l.level[i] << shift)));
        }
        return;
    }
    // Two or three lanes: a pixel from each column at which some lane changes.
    int next[3] = {0, 0, 0};
    uint32_t col = run.begin;
    while (col < run.end) {
        uint32_t to = run.end;
        for (int i = 0; i < rampCount; ++i) {
            const int lane = ramps[i];
            const LaneLevels &l = levels[lane];
            if (next[lane] < l.count && l.column[next[lane]] == col) {
                const uint32_t bits = (1u << (16 - narrow[lane].shift)) - 1;
                pixel = (pixel & ~(bits << place[lane])) | l.level[next[lane]] << place[lane];
                ++next[lane];
            }
            if (l.column[next[lane]] < to)
                to = l.column[next[lane]];
        }
        Repeat16(rowStart + col * 2, (to - col) * 2,
                 _mm256_set1_epi16(static_cast<short>(pixel)));
        col = to;
    }
}

}  // namespace zu

#endif
