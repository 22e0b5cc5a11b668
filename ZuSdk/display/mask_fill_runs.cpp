// Splitting mask rows into constant and evaluated runs.
#include "display/mask_fill_runs.h"

#include <cstring>

#include "raster/pixel_format.h"

namespace zu {

namespace {

constexpr uint32_t kHalfTurn = 0x80000000u;  // |phase| never exceeds this

inline uint32_t PhaseMagnitude(uint32_t phase)
{
    return static_cast<int32_t>(phase) < 0 ? 0u - phase : phase;
}

// The largest magnitude a in 0 to 2^31 whose value is at least level, given
// that magnitude 0 reaches it. Values never rise with the magnitude, so a
// binary search over the exact per-texel evaluation finds it. It starts from
// a narrow bracket around where the unrounded ramp centre - a * amp + 0.5
// crosses level (the evaluation's roundings move that by far less than one
// unit of magnitude), and widens to the whole range when the bracket does
// not hold the answer.
uint32_t LastMagnitudeAtLeast(const MaskRowConstants &row, double ampScaled, uint32_t level)
{
    uint32_t lo = 0;
    uint32_t hi = kHalfTurn;
    if (MaskTexelValue(row, ampScaled, hi) >= level)
        return hi;
    const double guess = (row.centre + 0.5 - level) / ampScaled;
    if (guess > 64.0 && guess < 2147483000.0) {
        const uint32_t g = static_cast<uint32_t>(guess);
        const uint32_t margin = 4;
        if (MaskTexelValue(row, ampScaled, g - margin) >= level &&
            MaskTexelValue(row, ampScaled, g + margin) < level) {
            lo = g - margin;
            hi = g + margin;
        }
    }
    while (hi - lo > 1) {  // value(lo) >= level > value(hi)
        const uint32_t m = lo + (hi - lo) / 2;
        if (MaskTexelValue(row, ampScaled, m) >= level)
            lo = m;
        else
            hi = m;
    }
    return lo;
}

// The columns c (0 to width - 1) whose |start + c * step| is at most limit,
// as first column and count of a cyclic interval.
struct ColumnArc {
    uint32_t first;
    uint32_t count;
};

ColumnArc ColumnsWithin(uint32_t start, uint32_t limit, uint32_t width, int shift)
{
    if (limit >= kHalfTurn)
        return {0, width};
    // |p| <= limit exactly when (p + limit) mod 2^32 <= 2 * limit. Over a row
    // the values x + c * step visit every residue class of x modulo step
    // once; the smallest is x mod step, reached at column c0.
    const uint32_t x = start + limit;
    const uint32_t step = 1u << shift;
    const uint32_t smallest = x & (step - 1);
    const uint32_t span = 2 * limit;
    if (smallest > span)
        return {0, 0};
    const uint32_t c0 = (smallest - x) >> shift;
    return {c0, ((span - smallest) >> shift) + 1};
}

void AddArcEnds(const ColumnArc &arc, uint32_t width, uint32_t *ends, int *count)
{
    if (arc.count == 0 || arc.count >= width)
        return;
    ends[(*count)++] = arc.first;
    ends[(*count)++] = (arc.first + arc.count) & (width - 1);
}

int WidthShift(uint32_t width)
{
    int n = 0;
    while ((1u << n) < width)
        ++n;
    return 32 - n;
}

}  // namespace

bool MaskRunsUsable(const MaskFillPlan &plan)
{
    const uint32_t w = plan.width;
    if (w < 2 || w > kHalfTurn || (w & (w - 1)) != 0)
        return false;
    return plan.step == (1u << WidthShift(w));
}

void MaskRowRunsFind(const MaskFillPlan &plan, const MaskRowConstants &row, MaskRowRuns *runs)
{
    const uint32_t width = plan.width;
    const int shift = WidthShift(width);
    const uint32_t step = plan.step;
    const uint32_t top = MaskTexelValue(row, plan.ampScaled, 0);  // the plateau value
    uint32_t plateauLimit = 0;
    uint32_t nonZeroLimit = 0;
    uint32_t ends[2 + 12];
    int endCount = 0;
    ends[endCount++] = 0;
    ends[endCount++] = width;
    if (top != 0) {
        plateauLimit = LastMagnitudeAtLeast(row, plan.ampScaled, top);
        nonZeroLimit = LastMagnitudeAtLeast(row, plan.ampScaled, 1);
        for (int lane = 0; lane < 3; ++lane) {
            AddArcEnds(ColumnsWithin(plan.start[lane], plateauLimit, width, shift), width, ends,
                       &endCount);
            AddArcEnds(ColumnsWithin(plan.start[lane], nonZeroLimit, width, shift), width, ends,
                       &endCount);
        }
    }
    // Sort the few ends and drop repeats.
    for (int i = 1; i < endCount; ++i) {
        const uint32_t e = ends[i];
        int j = i;
        for (; j > 0 && ends[j - 1] > e; --j)
            ends[j] = ends[j - 1];
        ends[j] = e;
    }
    runs->count = 0;
    for (int i = 0; i + 1 < endCount; ++i) {
        if (ends[i] == ends[i + 1])
            continue;
        MaskRun &run = runs->run[runs->count++];
        run.begin = ends[i];
        run.end = ends[i + 1];
        // Every lane keeps its class over the run: judge it at the first column.
        for (int lane = 0; lane < 3; ++lane) {
            const uint32_t a = PhaseMagnitude(plan.start[lane] + run.begin * step);
            if (top == 0 || a > nonZeroLimit)
                run.value[lane] = 0;
            else if (a <= plateauLimit)
                run.value[lane] = static_cast<int32_t>(top);
            else
                run.value[lane] = kMaskRunEvaluate;
        }
    }
}

void MaskPatternFill(MaskPattern *pt, const WidePixel &p, const MaskFillPlan &plan,
                     size_t vectorBytes)
{
    const size_t bytes = static_cast<size_t>(plan.bytes);
    unsigned char one[8] = {};
    plan.store(one, p);
    // Eight pixels of three bytes, or one eight-byte word of the others,
    // repeated over the buffer with fixed-size copies.
    unsigned char unit[24];
    const size_t unitBytes = bytes == 3 ? 24 : 8;
    for (size_t at = 0; at < unitBytes; at += bytes)
        std::memcpy(unit + at, one, bytes == 3 ? 3 : bytes);
    static_assert(sizeof pt->bytes % 24 == 0, "whole units");
    if (bytes == 3) {
        for (size_t at = 0; at < sizeof pt->bytes; at += 24)
            std::memcpy(pt->bytes + at, unit, 24);
    } else {
        for (size_t at = 0; at < sizeof pt->bytes; at += 8)
            std::memcpy(pt->bytes + at, unit, 8);
    }
    pt->period = bytes == 3 ? 3 * vectorBytes : vectorBytes;
    pt->pixel = p;
    pt->valid = true;
}

WidePixel MaskRunPixel(const MaskFillPlan &plan, const MaskRun &run)
{
    WidePixel p;
    unsigned any = 0;
    for (int lane = 0; lane < 3; ++lane) {
        p.lane[lane] = static_cast<uint16_t>(run.value[lane]);
        any |= p.lane[lane];
    }
    p.lane[kLaneAlpha] = plan.coverageAlpha && any != 0 ? 0xFFFFu : 0u;
    return p;
}

}  // namespace zu
