// The mask fill's kernels as a table, one row per instruction-set level. A
// row names one algorithm: "scalar" is the reference, evaluating every
// texel; the others split each row into runs (mask_fill_runs.h) and hand
// each run to one of two kernels, one for a run in which every lane is
// constant and one for a run in which some lane is on a ramp. The level in
// use is worked out in mask_fill_kernels.cpp from the platform's cached
// processor probe and a cap that tests and benchmarks lower; no kernel looks
// at the processor.
#pragma once

#include <cstddef>

#include "mask/mask_fill.h"
#include "mask/mask_fill_runs.h"

namespace zu {

enum MaskLevel { kMaskReference = 0, kMaskSse2 = 1, kMaskAvx2 = 2 };

// The highest level there is; a build or processor may offer less.
constexpr MaskLevel kMaskTopLevel = kMaskAvx2;

// bytes of the pixel p repeated from d on, which starts on a pixel; pattern
// keeps the repeated pixel from one call to the next.
typedef void (*MaskConstantRunFunction)(const MaskFillPlan &plan, MaskPattern *pattern,
                                        const WidePixel &p, unsigned char *d, size_t bytes);
// The columns of run (some lane on a ramp) into the row at rowStart.
typedef void (*MaskRampRunFunction)(const MaskFillPlan &plan, const MaskRun &run,
                                    const MaskRowConstants &row, unsigned char *rowStart);

struct MaskFillKernels {
    const char *name;                  // the algorithm, as failures and benchmarks name it
    MaskConstantRunFunction constant;  // both null in the scalar row
    MaskRampRunFunction ramp;
};

// The level in use: the best the processor has, never above the cap.
MaskLevel MaskLevelInUse();

// Caps the level (tests compare every level with the reference, benchmarks
// time each); not thread-safe.
void MaskSetLevelCap(MaskLevel cap);

// The row that fills plan at the level in use: the scalar row for masks the
// runs do not serve (MaskRunsServe).
const MaskFillKernels &MaskFillKernelsFor(const MaskFillPlan &plan);

// The kernels behind the table; each may only run on a processor that has
// its level, and only for plans MaskRunsServe accepts.
void MaskConstantRunSse2(const MaskFillPlan &plan, MaskPattern *pattern, const WidePixel &p,
                         unsigned char *d, size_t bytes);
void MaskRampRunSse2(const MaskFillPlan &plan, const MaskRun &run, const MaskRowConstants &row,
                     unsigned char *rowStart);
void MaskConstantRunAvx2(const MaskFillPlan &plan, MaskPattern *pattern, const WidePixel &p,
                         unsigned char *d, size_t bytes);
void MaskRampRunAvx2(const MaskFillPlan &plan, const MaskRun &run, const MaskRowConstants &row,
                     unsigned char *rowStart);

}  // namespace zu
