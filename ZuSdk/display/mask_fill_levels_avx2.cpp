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
constexpr int kPieceChangesMax = 63;      // a 6-bit lane's levels 0 to 63
constexpr int kLevelEventsMax = 3 * (kPieceChangesMax + 1);  // three pieces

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
        return NarrowLane(MaskTexelValue(row, plan->ampScaled, Phase(column)), narrow);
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
// at least this far (in columns) from a column. Its magnitudes stay below
// 2^32 units of phase, so the roundings of the evaluation and of the
// straight ramp's columns move a change by less than 2^-18 of a column.
constexpr double kLevelGuard = 1.0 / 256;

// The level changes of one lane over columns [begin, end), in which the
// lane is on its ramp and its magnitude rises (rising) or falls throughout.
// Level k is reached while the value is at least t = (k << shift) - add,
// that is while the magnitude is at most about (centre + 0.5 - t) / scale.
// Changes that land too near a column for that to decide are searched among
// the exact values.
class PieceChanges {
public:
    ZU_AVX2 PieceChanges(const LevelLane &lane, uint32_t begin, uint32_t end, bool rising)
        : lane_(lane), begin_(begin), end_(end)
    {
        RampLevels(lane, begin, end - 1, &first, &last);
        falling_ = last < first;
        dk = falling_ ? -1 : 1;
        count = static_cast<int>(falling_ ? first - last : last - first);
        if (count == 0)
            return;
        const MaskFillPlan &plan = *lane.plan;
        const uint32_t p = lane.Phase(begin);
        const double a = static_cast<int32_t>(p) < 0 ? 4294967296.0 - p : static_cast<double>(p);
        const double sgn = rising ? 1.0 : -1.0;
        // In columns: the change to level k (rising levels) or from level k
        // (falling) comes just after est0 + k * estK.
        est0_ = begin + sgn * ((lane.row.centre + 0.5 + lane.narrow.add) / plan.ampScaled - a) /
                            plan.step;
        estK_ = -sgn * static_cast<double>(1u << lane.narrow.shift) / (plan.ampScaled * plan.step);
        k0_ = static_cast<int>(falling_ ? first : first + 1);
    }

    uint32_t first;  // the levels of the first and the last column
    uint32_t last;
    int count;       // changes: one per level between them
    int dk;          // +1 for rising levels, -1 for falling ones

    // The columns of every change: change i comes at column[i], and the
    // level from there on is first + dk * (i + 1). column has room for
    // count rounded up to a multiple of four.
    ZU_AVX2_INLINE void Columns(uint32_t *column) const
    {
        for (int i = 0; i < count; i += 4) {
            const unsigned good = Group(i, column + i);
            const int n = count - i < 4 ? count - i : 4;
            const unsigned wanted = (1u << n) - 1;
            if ((good & wanted) != wanted)
                Search(i, good, n, column + i);
        }
    }

private:
    // Changes i to i + 3 from the straight ramp; the set bits of the result
    // are those taken as they stand. Changes come at least a column apart.
    ZU_AVX2_INLINE unsigned Group(int i, uint32_t *column) const
    {
        const __m256d k = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(k0_ + dk * i)),
                                        _mm256_mul_pd(_mm256_setr_pd(0, 1, 2, 3),
                                                      _mm256_set1_pd(dk)));
        const __m256d est = _mm256_add_pd(_mm256_set1_pd(est0_),
                                          _mm256_mul_pd(k, _mm256_set1_pd(estK_)));
        const __m256d whole = _mm256_floor_pd(est);
        const __m256d frac = _mm256_sub_pd(est, whole);
        const __m256d ok = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(frac, _mm256_set1_pd(kLevelGuard), _CMP_GT_OQ),
                          _mm256_cmp_pd(frac, _mm256_set1_pd(1.0 - kLevelGuard), _CMP_LT_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(whole, _mm256_set1_pd(begin_), _CMP_GE_OQ),
                          _mm256_cmp_pd(whole, _mm256_set1_pd(end_ - 2.0), _CMP_LE_OQ)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(column),
                         _mm_add_epi32(_mm256_cvttpd_epi32(whole), _mm_set1_epi32(1)));
        return static_cast<unsigned>(_mm256_movemask_pd(ok));
    }

    ZU_AVX2 void Search(int i, unsigned good, int n, uint32_t *column) const
    {
        for (int j = 0; j < n; ++j) {
            if (good & (1u << j))
                continue;
            const uint32_t k = static_cast<uint32_t>(k0_ + dk * (i + j));
            const bool falling = falling_;
            const LevelLane &lane = lane_;
            const auto far = [&](uint32_t col) {
                const uint32_t l = lane.Level(col);
                return falling ? l < k : l >= k;
            };
            // The change is next to the straight ramp's column; the whole
            // piece is searched only if it is not.
            uint32_t lo = begin_;
            uint32_t hi = end_ - 1;
            const uint32_t near = column[j];
            if (near >= begin_ + 2 && near + 1 < end_ && !far(near - 2) && far(near + 1)) {
                lo = near - 2;
                hi = near + 1;
            }
            column[j] = FirstFar(lo, hi, far);
        }
    }

    const LevelLane &lane_;
    uint32_t begin_;
    uint32_t end_;
    bool falling_;
    double est0_ = 0.0;
    double estK_ = 0.0;
    int k0_ = 0;
};

// The pieces of a run in which one lane's magnitude moves one way, in
// column order.
class Pieces {
public:
    Pieces(const LevelLane &lane, const MaskRun &run) : lane_(lane), col_(run.begin), end_(run.end)
    {
    }

    // The next piece: columns [*begin, *end), rising or falling.
    bool Next(uint32_t *begin, uint32_t *end, bool *rising)
    {
        if (col_ >= end_)
            return false;
        // The magnitude rises while the phase is below 2^31 and falls while
        // it is above: the piece lasts until the phase crosses 2^31 or 2^32.
        const uint32_t p = lane_.Phase(col_);
        const bool negative = static_cast<int32_t>(p) < 0;
        const uint64_t bound = negative ? uint64_t(1) << 32 : uint64_t(1) << 31;
        const uint64_t steps = (bound - p + lane_.plan->step - 1) >> lane_.stepShift;
        const uint64_t left = end_ - col_;
        *begin = col_;
        *end = col_ + static_cast<uint32_t>(steps < left ? steps : left);
        *rising = !negative;
        col_ = *end;
        return true;
    }

private:
    const LevelLane &lane_;
    uint32_t col_;
    uint32_t end_;
};

// The levels of one lane on its ramp over a run.
ZU_AVX2 void LaneLevelsFind(const LevelLane &lane, const MaskRun &run, LaneLevels *out)
{
    out->count = 0;
    uint32_t begin, end;
    bool rising;
    for (Pieces pieces(lane, run); pieces.Next(&begin, &end, &rising);) {
        const PieceChanges changes(lane, begin, end, rising);
        out->Add(begin, changes.first);
        const int at = out->count;
        changes.Columns(out->column + at);
        for (int i = 0; i < changes.count; ++i)
            out->level[at + i] = changes.first + static_cast<uint32_t>(changes.dk * (i + 1));
        out->count = at + changes.count;
    }
    out->column[out->count] = run.end;
}

// n bytes (even) of the 16-bit pattern v at d.
ZU_AVX2_INLINE inline void Repeat16(unsigned char *d, size_t n, __m256i v)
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

// 64 pixels of v at d.
ZU_AVX2_INLINE inline void Store4x32(unsigned char *d, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 32), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 64), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 96), v);
}

// The pixels v from column from to column to of a row at rowStart. With over
// set, the row goes on for 64 pixels after to, and a level that lasts less
// takes four stores of 64 pixels from from on: the next level's stores, or
// the next run's, come later and overwrite what ran past to.
ZU_AVX2_INLINE inline void Pixels16(unsigned char *rowStart, uint32_t from, uint32_t to,
                                    __m256i v, bool over)
{
    unsigned char *d = rowStart + from * 2;
    if (!over || to - from > 64)
        Repeat16(d, (to - from) * 2, v);
    else
        Store4x32(d, v);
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
    int ramps[3];
    int rampCount = 0;
    for (int lane = 0; lane < 3; ++lane) {
        if (run.value[lane] == kMaskRunEvaluate)
            ramps[rampCount++] = lane;
        else
            pixel |= NarrowLane(static_cast<uint32_t>(run.value[lane]), narrow[lane]) << place[lane];
    }
    const int stepShift = __builtin_ctz(plan.step);
    // Stores may run past a level's end unless the run ends within 64 pixels
    // of the row's.
    const bool over = run.end + 64 <= plan.width;
    if (rampCount == 1) {
        // The usual run: one lane on its ramp, the others fixed. Each
        // level's pixels are written once the next change shows where they end.
        const int lane = ramps[0];
        const LevelLane l = {&plan, row, plan.start[lane], narrow[lane], stepShift};
        const int shift = place[lane];
        // A level between two changes lasts at most 63 columns where the
        // straight ramp gives it at most 62; the top level spans half a
        // level more, but can only be a piece's first or last. Where stores
        // may run past, each level between two changes is four stores.
        const double perLevel =
            static_cast<double>(1u << l.narrow.shift) / (plan.ampScaled * plan.step);
        const bool short4 = over && perLevel <= 62.0;
        uint32_t begin, end;
        bool rising;
        for (Pieces pieces(l, run); pieces.Next(&begin, &end, &rising);) {
            const PieceChanges changes(l, begin, end, rising);
            alignas(16) uint32_t column[kPieceChangesMax + 4];
            changes.Columns(column);
            // Pixels as 16-bit lanes: a level step adds or takes 1 << shift,
            // which never carries into the other lanes.
            __m256i now = _mm256_set1_epi16(static_cast<short>(pixel | changes.first << shift));
            const __m256i step = _mm256_set1_epi16(static_cast<short>(changes.dk * (1 << shift)));
            uint32_t from = begin;
            int i = 0;
            if (short4 && changes.count > 0) {
                Pixels16(rowStart, from, column[0], now, over);
                for (i = 1; i < changes.count; ++i) {
                    now = _mm256_add_epi16(now, step);
                    Store4x32(rowStart + column[i - 1] * 2, now);
                }
                from = column[changes.count - 1];
                now = _mm256_add_epi16(now, step);
            }
            for (; i < changes.count; ++i) {
                Pixels16(rowStart, from, column[i], now, over);
                from = column[i];
                now = _mm256_add_epi16(now, step);
            }
            Pixels16(rowStart, from, end, now, over);
        }
        return;
    }
    LaneLevels levels[3];
    for (int i = 0; i < rampCount; ++i) {
        const int lane = ramps[i];
        const LevelLane l = {&plan, row, plan.start[lane], narrow[lane], stepShift};
        LaneLevelsFind(l, run, &levels[lane]);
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
        Pixels16(rowStart, col, to, _mm256_set1_epi16(static_cast<short>(pixel)), over);
        col = to;
    }
}

}  // namespace zu

#endif
