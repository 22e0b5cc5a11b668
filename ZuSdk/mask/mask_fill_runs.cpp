// Splitting mask rows into constant and evaluated runs, and the row loop
// that hands the runs to a level's kernels.
#include "mask/mask_fill_runs.h"

#include <cstring>

#include "mask/mask_fill_kernels.h"
#include "mask/mask_fill_pack.h"
#include "platform/bits.h"
#include "platform/fpu_precision.h"
#include "raster/pixel_format.h"

namespace zu {

namespace {

constexpr uint32_t kHalfTurn = 0x80000000u;  // |phase| never exceeds this

// Columns of the widest row that runs serve: a column times 16 fits 32 bits.
constexpr uint32_t kRunsWidthMax = 1u << 27;

inline uint32_t PhaseMagnitude(uint32_t phase)
{
    return static_cast<int32_t>(phase) < 0 ? 0u - phase : phase;
}

// Sorts 12 keys with a fixed network of compare-exchanges (Batcher's
// odd-even merge sort), which has no branches to mispredict.
inline void SortKeys12(uint32_t *k)
{
    static const unsigned char kPairs[][2] = {
        {0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {8, 10},
        {9, 11}, {1, 2}, {5, 6}, {9, 10}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {2, 4}, {3, 5}, {1, 2},
        {3, 4}, {5, 6}, {9, 10}, {0, 8}, {1, 9}, {2, 10}, {3, 11}, {4, 8}, {5, 9}, {6, 10},
        {7, 11}, {2, 4}, {3, 5}, {6, 8}, {7, 9}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}
    };
#pragma GCC unroll 64
    for (const auto &p : kPairs) {
        const uint32_t a = k[p[0]];
        const uint32_t b = k[p[1]];
        k[p[0]] = a < b ? a : b;
        k[p[1]] = a < b ? b : a;
    }
}

}  // namespace

uint32_t MaskLastMagnitudeAtLeast(const MaskRowConstants &row, double ampScaled, uint32_t level)
{
    const double guess = (row.centre + 0.5 - level) / ampScaled;
    uint32_t lo = 0;
    uint32_t hi = kHalfTurn;
    if (guess > 64.0 && guess < 2147483000.0) {
        const uint32_t g = static_cast<uint32_t>(guess);
        if (MaskTexelValue(row, ampScaled, g) >= level) {
            if (MaskTexelValue(row, ampScaled, g + 1) < level)
                return g;
            lo = g + 1;
        } else {
            hi = g;
        }
        const uint32_t margin = 4;
        if (lo == 0 && MaskTexelValue(row, ampScaled, g - margin) >= level)
            lo = g - margin;
        if (hi == kHalfTurn && MaskTexelValue(row, ampScaled, g + margin) < level)
            hi = g + margin;
    }
    if (hi == kHalfTurn && MaskTexelValue(row, ampScaled, hi) >= level)
        return hi;
    while (hi - lo > 1) {  // value(lo) >= level > value(hi)
        const uint32_t m = lo + (hi - lo) / 2;
        if (MaskTexelValue(row, ampScaled, m) >= level)
            lo = m;
        else
            hi = m;
    }
    return lo;
}

MaskColumnArc MaskColumnsWithin(uint32_t start, uint32_t limit, uint32_t width, int shift)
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

bool MaskRunsServe(const MaskFillPlan &plan)
{
    const uint32_t w = plan.width;
    MaskPack pack;
    if (w < kMaskRunsWidthMin || w > kRunsWidthMax || (w & (w - 1)) != 0 ||
        !MaskPackFor(plan.format, &pack))
        return false;
    return plan.step == (1u << (32 - PlatTrailingZeros(w)));
}

void MaskRowRunsFind(const MaskFillPlan &plan, const MaskRowConstants &row, MaskRowRuns *runs)
{
    const uint32_t width = plan.width;
    const int shift = PlatTrailingZeros(plan.step);
    const uint32_t top = MaskTexelValue(row, plan.ampScaled, 0);  // the plateau value
    if (top == 0) {
        runs->count = 1;
        runs->run[0] = {0, width, {0, 0, 0}};
        return;
    }
    const uint32_t plateauLimit = MaskLastMagnitudeAtLeast(row, plan.ampScaled, top);
    const uint32_t nonZeroLimit = MaskLastMagnitudeAtLeast(row, plan.ampScaled, 1);
    // Each lane's class at column 0, and the columns at which it changes, as
    // keys column * 16 + lane * 4 + kind: kind 0 and 2 start the lane's
    // ramp, 1 its plateau and 3 its zeros. Sorted, the keys give the runs in
    // column order; where a ramp is shorter than a column, a lane's two
    // changes at one column come in the order that leaves the second class.
    const int32_t kindValue[4] = {kMaskRunEvaluate, static_cast<int32_t>(top), kMaskRunEvaluate, 0};
    int32_t value[3];
    uint32_t keys[12];
    int keyCount = 0;
    for (int lane = 0; lane < 3; ++lane) {
        const uint32_t a = PhaseMagnitude(plan.start[lane]);
        const int32_t inner = a <= plateauLimit ? static_cast<int32_t>(top) : kMaskRunEvaluate;
        value[lane] = a > nonZeroLimit ? 0 : inner;
        const uint32_t tag = static_cast<uint32_t>(lane) * 4;
        const MaskColumnArc nz = MaskColumnsWithin(plan.start[lane], nonZeroLimit, width, shift);
        if (nz.count != 0 && nz.count < width) {
            keys[keyCount++] = nz.first << 4 | tag;
            keys[keyCount++] = ((nz.first + nz.count) & (width - 1)) << 4 | (tag + 3);
        }
        const MaskColumnArc pl = MaskColumnsWithin(plan.start[lane], plateauLimit, width, shift);
        if (pl.count != 0 && pl.count < width) {
            keys[keyCount++] = pl.first << 4 | (tag + 1);
            keys[keyCount++] = ((pl.first + pl.count) & (width - 1)) << 4 | (tag + 2);
        }
    }
    for (int i = keyCount; i < 12; ++i)
        keys[i] = 0xFFFFFFFFu;
    SortKeys12(keys);
    int count = 0;
    uint32_t begin = 0;
    const auto runTo = [&](uint32_t end) {
        runs->run[count++] = {begin, end, {value[0], value[1], value[2]}};
        begin = end;
    };
    for (int i = 0; i < keyCount; ++i) {
        const uint32_t col = keys[i] >> 4;
        if (col != begin)
            runTo(col);
        value[(keys[i] >> 2) & 3] = kindValue[keys[i] & 3];
    }
    runTo(width);
    runs->count = count;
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

void MaskFillRuns(const MaskFillPlan &plan, const MaskFillKernels &k, unsigned char *first,
                  ptrdiff_t pitch)
{
    ScopedX87Double precision;
    const size_t bytes = static_cast<size_t>(plan.bytes);
    MaskPattern pattern;
    MaskRowRuns runs;
    unsigned char *rowStart = first;
    for (int32_t r = 0; r < plan.rows; ++r, rowStart += pitch) {
        const MaskRowConstants row = MaskRowPrepare(plan, plan.widths[r]);
        MaskRowRunsFind(plan, row, &runs);
        for (int i = 0; i < runs.count; ++i) {
            const MaskRun &run = runs.run[i];
            if (run.value[0] == kMaskRunEvaluate || run.value[1] == kMaskRunEvaluate ||
                run.value[2] == kMaskRunEvaluate)
                k.ramp(plan, run, row, rowStart);
            else
                k.constant(plan, &pattern, MaskRunPixel(plan, run), rowStart + run.begin * bytes,
                           (run.end - run.begin) * bytes);
        }
    }
}

}  // namespace zu
