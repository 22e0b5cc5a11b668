// Level runs of gentle ramps with AVX2 (see mask_fill_levels.h). Between two
// changes of the sign of its phase, a lane's magnitude, and with it its
// value and narrowed level, moves one way from column to column: such a
// piece of the run goes from the level of its first column to that of its
// last, through every level between, each reached at a column that the
// straight ramp gives. Positions in a row are byte offsets (two per column).
#include "display/mask_fill_levels.h"

#include <cstring>

#include "platform/bits.h"
#include "platform/simd.h"

namespace zu {

MaskLevelPlan MaskLevelPrepare(const MaskFillPlan &plan, MaskPack pack)
{
    const bool green6 = pack == MaskPack::k565;
    MaskLevelPlan lp;
    lp.fill = &plan;
    // A lane on a ramp is never 0, so alpha is the coverage flag.
    lp.alpha = pack == MaskPack::k555 && plan.coverageAlpha ? 0x8000u : 0u;
    lp.narrow[0] = kNarrow5;
    lp.narrow[1] = green6 ? kNarrow6 : kNarrow5;
    lp.narrow[2] = kNarrow5;
    lp.place[0] = 0;
    lp.place[1] = 5;
    lp.place[2] = green6 ? 11 : 10;
    lp.stepShift = PlatTrailingZeros(plan.step);
    lp.invStep = 1.0 / plan.step;  // exact: the step is a power of two
    lp.columnsPerUnit = 1.0 / (plan.ampScaled * plan.step);
    // Between two changes a level lasts at most one column more than the
    // straight ramp gives it. The top level spans half a level more, but can
    // only be a piece's first or last.
    for (int lane = 0; lane < 3; ++lane)
        lp.fourStores[lane] = (1u << lp.narrow[lane].shift) * lp.columnsPerUnit <= 62.0;
    return lp;
}

}  // namespace zu

#if defined(ZU_SIMD_MASK_AVX2)

namespace zu {

namespace {

constexpr int kPieceChangesMax = 63;                          // a 6-bit lane's levels 0 to 63
constexpr int kLevelEventsMax = 3 * (kPieceChangesMax + 1);  // a run has up to three pieces

// One lane of one row.
struct LevelLane {
    const MaskLevelPlan *levels;
    MaskRowConstants row;
    uint32_t start;  // the lane's phase at column 0
    LaneNarrowing narrow;

    uint32_t Phase(uint32_t column) const { return start + column * levels->fill->step; }
    uint32_t Level(uint32_t column) const
    {
        return NarrowLane(MaskTexelValue(row, levels->fill->ampScaled, Phase(column)), narrow);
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
        _mm_sub_pd(_mm_set1_pd(lane.row.centre),
                   _mm_mul_pd(a, _mm_set1_pd(lane.levels->fill->ampScaled))),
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
// at least this far (in 2^-32 columns) from a column boundary: 1/256 of a
// column. Its magnitudes stay below 2^32 units of phase, so the roundings of
// the evaluation and of the straight ramp's columns move a change by less
// than 2^-18 of a column.
constexpr uint32_t kLevelGuard = 1u << 24;

// The level changes of one lane over columns [begin, end), in which the
// lane is on its ramp and its magnitude rises (rising) or falls throughout.
// Level k is reached while the value is at least t = (k << shift) - add,
// that is while the magnitude is at most about (centre + 0.5 - t) / scale.
// The straight ramp's change columns are kept in 32.32 fixed point; changes
// that land too near a column boundary for that to decide are searched
// among the exact values.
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
        const MaskLevelPlan &lp = *lane.levels;
        const uint32_t p = lane.Phase(begin);
        const double a = static_cast<int32_t>(p) < 0 ? 4294967296.0 - p : static_cast<double>(p);
        const double sgn = rising ? 1.0 : -1.0;
        // In columns, the change to level k (rising levels) or from level k
        // (falling) comes at the column after est0 + k * estK; the changes
        // come in column order, at least a column apart.
        const double est0 =
            begin + sgn * ((lane.row.centre + 0.5 + lane.narrow.add) * lp.columnsPerUnit -
                           a * lp.invStep);
        const double estK = -sgn * static_cast<double>(1u << lane.narrow.shift) * lp.columnsPerUnit;
        k0_ = static_cast<int>(falling_ ? first : first + 1);
        const double firstColumn = est0 + 1.0 + k0_ * estK;
        const double columnStep = dk * estK;
        const double lastColumn = firstColumn + (count - 1) * columnStep;
        // Inside the piece and in order, as they must be; else every change
        // is searched.
        if (firstColumn >= begin + 1.0 && lastColumn < end && columnStep >= 0.0) {
            first_ = static_cast<uint64_t>(firstColumn * 4294967296.0);
            step_ = static_cast<uint64_t>(columnStep * 4294967296.0);
        }
    }

    uint32_t first;  // the levels of the first and the last column
    uint32_t last;
    int count;       // changes: one per level between them
    int dk;          // +1 for rising levels, -1 for falling ones

    // The straight ramp's column of change 0, and the step to the next.
    uint64_t FirstColumn() const { return first_; }
    uint64_t ColumnStep() const { return step_; }

    // The column of change i, at which the level becomes first + dk * (i + 1),
    // given its straight ramp's column ramp.
    ZU_AVX2_INLINE uint32_t Column(int i, uint64_t ramp) const
    {
        const uint32_t frac = static_cast<uint32_t>(ramp);
        const uint32_t column = static_cast<uint32_t>(ramp >> 32);
        if (frac - (kLevelGuard + 1) < 0u - 2 * kLevelGuard - 1)
            return column;
        return Search(i, column);
    }

private:
    ZU_AVX2 __attribute__((noinline)) uint32_t Search(int i, uint32_t near) const
    {
        const uint32_t k = static_cast<uint32_t>(k0_ + dk * i);
        const bool falling = falling_;
        const LevelLane &lane = lane_;
        const auto far = [&](uint32_t col) {
            const uint32_t l = lane.Level(col);
            return falling ? l < k : l >= k;
        };
        // The change is next to the straight ramp's column; the whole
        // piece is searched only if it is not.
        if (near >= begin_ + 2 && near + 1 < end_ && !far(near - 2) && far(near + 1))
            return FirstFar(near - 2, near + 1, far);
        return FirstFar(begin_, end_ - 1, far);
    }

    const LevelLane &lane_;
    uint32_t begin_;
    uint32_t end_;
    bool falling_;
    int k0_ = 0;
    uint64_t first_ = 0;  // 32.32 fixed point; 0 for none
    uint64_t step_ = 0;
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
        const uint64_t steps =
            (bound - p + lane_.levels->fill->step - 1) >> lane_.levels->stepShift;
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

// 64 pixels of v at d.
ZU_AVX2_INLINE inline void Store4x32(unsigned char *d, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 32), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 64), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 96), v);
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

// The pixels v from byte offset from to offset to of a row at rowStart.
// With over set, the row goes on for 64 pixels after to, and a level that
// lasts less takes four stores of 64 pixels from from on: the next level's
// stores, or the next run's, come later and overwrite what ran past to.
ZU_AVX2_INLINE inline void Pixels16(unsigned char *rowStart, uint32_t from, uint32_t to,
                                    __m256i v, bool over)
{
    if (!over || to - from > 128)
        Repeat16(rowStart + from, to - from, v);
    else
        Store4x32(rowStart + from, v);
}

// A run with one lane on its ramp, the others fixed (pixel): each level's
// pixels are written once the next change shows where they end.
ZU_AVX2 void OneLaneRun(const LevelLane &lane, int shift, bool four, const MaskRun &run,
                        uint32_t pixel, bool over, unsigned char *rowStart)
{
    uint32_t begin, end;
    bool rising;
    for (Pieces pieces(lane, run); pieces.Next(&begin, &end, &rising);) {
        const PieceChanges changes(lane, begin, end, rising);
        // Pixels as 16-bit lanes: a level step adds or takes 1 << shift,
        // which never carries into the other lanes.
        __m256i now = _mm256_set1_epi16(static_cast<short>(pixel | changes.first << shift));
        const __m256i step = _mm256_set1_epi16(static_cast<short>(changes.dk * (1 << shift)));
        const uint64_t columnStep = changes.ColumnStep();
        uint64_t ramp = changes.FirstColumn();
        const int count = changes.count;
        uint32_t from = 2 * begin;
        for (int i = 0; i < count; ++i, ramp += columnStep) {
            const uint32_t to = 2 * changes.Column(i, ramp);
            Pixels16(rowStart, from, to, now, over);
            from = to;
            now = _mm256_add_epi16(now, step);
            if (four)
                break;
        }
        if (four) {
            // The levels between two changes: four stores each.
            for (int i = 1; i < count; ++i) {
                ramp += columnStep;
                const uint32_t to = 2 * changes.Column(i, ramp);
                Store4x32(rowStart + from, now);
                from = to;
                now = _mm256_add_epi16(now, step);
            }
        }
        Pixels16(rowStart, from, 2 * end, now, over);
    }
}

// A lane's pixel bits over a run: bits[i] from byte offset at[i] on, up to
// at[i + 1]; at[count] is the run's end.
struct LaneLevels {
    int count;
    uint32_t at[kLevelEventsMax + 1];
    uint32_t bits[kLevelEventsMax];

    // Bits b from offset o on; o is past every offset before it.
    void Add(uint32_t o, uint32_t b)
    {
        if (count == 0 || bits[count - 1] != b) {
            at[count] = o;
            bits[count++] = b;
        }
    }
};

// The levels of one lane on its ramp over a run, as bits at shift.
ZU_AVX2 void LaneLevelsFind(const LevelLane &lane, int shift, const MaskRun &run,
                            LaneLevels *out)
{
    out->count = 0;
    uint32_t begin, end;
    bool rising;
    for (Pieces pieces(lane, run); pieces.Next(&begin, &end, &rising);) {
        const PieceChanges changes(lane, begin, end, rising);
        out->Add(2 * begin, changes.first << shift);
        uint32_t bits = changes.first << shift;
        const uint32_t step = static_cast<uint32_t>(changes.dk * (1 << shift));
        const uint64_t columnStep = changes.ColumnStep();
        uint64_t ramp = changes.FirstColumn();
        int n = out->count;
        for (int i = 0; i < changes.count; ++i, ramp += columnStep) {
            bits += step;
            out->at[n] = 2 * changes.Column(i, ramp);
            out->bits[n++] = bits;
        }
        out->count = n;
    }
    out->at[out->count] = 2 * run.end;
}

// A run with two or three lanes on their ramps: a pixel from each offset at
// which some lane changes. A fixed lane is one level over the whole run.
ZU_AVX2 void LanesRun(const MaskLevelPlan &lp, const MaskRowConstants &row, const MaskRun &run,
                      bool over, unsigned char *rowStart)
{
    LaneLevels levels[3];
    for (int lane = 0; lane < 3; ++lane) {
        LaneLevels &l = levels[lane];
        if (run.value[lane] == kMaskRunEvaluate) {
            const LevelLane one = {&lp, row, lp.fill->start[lane], lp.narrow[lane]};
            LaneLevelsFind(one, lp.place[lane], run, &l);
        } else {
            l.count = 1;
            l.at[0] = 2 * run.begin;
            l.bits[0] = NarrowLane(static_cast<uint32_t>(run.value[lane]), lp.narrow[lane])
                        << lp.place[lane];
            l.at[1] = 2 * run.end;
        }
    }
    // Each lane's next change and its bits until then.
    const uint32_t *nextB = levels[0].at + 1, *bitsB = levels[0].bits;
    const uint32_t *nextG = levels[1].at + 1, *bitsG = levels[1].bits;
    const uint32_t *nextR = levels[2].at + 1, *bitsR = levels[2].bits;
    const uint32_t end = 2 * run.end;
    uint32_t from = 2 * run.begin;
    for (;;) {
        const uint32_t nb = *nextB;
        const uint32_t ng = *nextG;
        const uint32_t nr = *nextR;
        const uint32_t bg = nb < ng ? nb : ng;
        const uint32_t to = bg < nr ? bg : nr;
        const uint32_t pixel = lp.alpha | *bitsB | *bitsG | *bitsR;
        Pixels16(rowStart, from, to, _mm256_set1_epi16(static_cast<short>(pixel)), over);
        if (to == end)
            return;
        const size_t b = nb == to, g = ng == to, r = nr == to;
        nextB += b;
        bitsB += b;
        nextG += g;
        bitsG += g;
        nextR += r;
        bitsR += r;
        from = to;
    }
}

}  // namespace

ZU_AVX2 void MaskLevelRunAvx2(const MaskLevelPlan &lp, const MaskRun &run,
                              const MaskRowConstants &row, unsigned char *rowStart)
{
    // Stores may run past a level's end unless the run ends within 64 pixels
    // of the row's.
    const bool over = run.end + 64 <= lp.fill->width;
    uint32_t pixel = lp.alpha;
    int ramp = -1;
    for (int lane = 0; lane < 3; ++lane) {
        if (run.value[lane] != kMaskRunEvaluate) {
            pixel |= NarrowLane(static_cast<uint32_t>(run.value[lane]), lp.narrow[lane])
                     << lp.place[lane];
        } else if (ramp >= 0) {
            LanesRun(lp, row, run, over, rowStart);
            return;
        } else {
            ramp = lane;
        }
    }
    const LevelLane lane = {&lp, row, lp.fill->start[ramp], lp.narrow[ramp]};
    OneLaneRun(lane, lp.place[ramp], over && lp.fourStores[ramp], run, pixel, over, rowStart);
}

}  // namespace zu

#endif
