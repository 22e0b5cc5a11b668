// One row of the mask split into runs of columns in which each lane is either
// constant (0, or the row's plateau value) or on a ramp that has to be
// evaluated. A texel's value only falls as |phase| grows, so per row two
// thresholds on |phase| separate plateau, ramp and zero; each lane's phase
// advances by a power-of-two step, so the columns below a threshold form one
// cyclic interval that integer arithmetic finds exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mask/mask_fill.h"

namespace zu {

// Three lanes, each with an interval for two thresholds and up to two ends
// per interval, plus the row ends: at most 13 runs.
constexpr int kMaskRunsMax = 16;

constexpr int32_t kMaskRunEvaluate = -1;

struct MaskRun {
    uint32_t begin;     // first column
    uint32_t end;       // one past the last column
    int32_t value[3];   // per lane (blue, green, red): every column's value,
                        // or kMaskRunEvaluate where the lane is on a ramp
};

struct MaskRowRuns {
    int count;
    MaskRun run[kMaskRunsMax];
};

// Narrower masks are written by the scalar fill: there finding a row's runs
// (about 0.15 us) costs most of what evaluating the whole row does.
constexpr uint32_t kMaskRunsWidthMin = 64;

// True when the runs serve plan: a power-of-two width from kMaskRunsWidthMin
// to 2^27, a step of exactly 2^32 / width, and a format the kernels pack
// (mask_fill_pack.h).
bool MaskRunsServe(const MaskFillPlan &plan);

// The runs of one row, in column order and covering 0 to plan.width. Only for
// plans that MaskRunsServe accepts.
void MaskRowRunsFind(const MaskFillPlan &plan, const MaskRowConstants &row, MaskRowRuns *runs);

// The largest magnitude of phase a in 0 to 2^31 whose value in row is at
// least level, given that magnitude 0 reaches it. Values never rise with the
// magnitude. Where the unrounded ramp centre - a * amp + 0.5 crosses level is
// the answer but for the evaluation's roundings, which move it by far less
// than one unit of magnitude: that guess and the next are checked first, then
// a binary search over the exact per-texel evaluation narrows a bracket
// around the guess, or the whole range where the bracket does not hold it.
uint32_t MaskLastMagnitudeAtLeast(const MaskRowConstants &row, double ampScaled, uint32_t level);

// The columns c (0 to width - 1) whose |start + c * step| is at most limit,
// for step = 1 << shift = 2^32 / width: a cyclic interval of count columns
// from first (count 0: none; count width: all).
struct MaskColumnArc {
    uint32_t first;
    uint32_t count;
};
MaskColumnArc MaskColumnsWithin(uint32_t start, uint32_t limit, uint32_t width, int shift);

// The pixel of a run in which every lane is constant.
WidePixel MaskRunPixel(const MaskFillPlan &plan, const MaskRun &run);

// One pixel repeated in the buffer format, for constant runs written with
// vector stores: a load of one vector at any offset below the period, and
// two more vectors after it, stay inside.
struct MaskPattern {
    bool valid = false;
    WidePixel pixel;
    size_t period = 0;   // bytes after which the pattern repeats
    alignas(32) unsigned char bytes[192];
};

// Makes pt the pixel p repeated, for stores of vectorBytes (16 or 32) bytes.
void MaskPatternFill(MaskPattern *pt, const WidePixel &p, const MaskFillPlan &plan,
                     size_t vectorBytes);

// The same, with nothing to do when pt holds p already.
inline void MaskPatternSet(MaskPattern *pt, const WidePixel &p, const MaskFillPlan &plan,
                           size_t vectorBytes)
{
    if (!pt->valid || std::memcmp(&pt->pixel, &p, sizeof p) != 0)
        MaskPatternFill(pt, p, plan, vectorBytes);
}

// The one row loop: each row's runs, every constant run to k.constant and
// every other to k.ramp. For plans that MaskRunsServe accepts, with kernels
// the processor has.
struct MaskFillKernels;
void MaskFillRuns(const MaskFillPlan &plan, const MaskFillKernels &k, unsigned char *first,
                  ptrdiff_t pitch);

}  // namespace zu
