// Gentle ramps in 5- and 6-bit formats: a lane keeps each narrowed level over
// dozens of columns, so a row is written as runs of one pixel between the
// columns at which some lane's level changes. A lane's level is the number of
// thresholds its value reaches; its value falls as the magnitude of its phase
// grows, so for each threshold there is a largest magnitude that reaches it,
// found once per row, and the columns within that magnitude are one cyclic
// interval, each inside the one before. The changes of every lane thus come
// from integer arithmetic, and every pixel is the scalar fill's.
#pragma once

#include "mask/mask_fill.h"
#include "mask/mask_fill_pack.h"
#include "mask/mask_fill_runs.h"

namespace zu {

// What the rows of one fill share.
struct MaskLevelPlan {
    const MaskFillPlan *fill;
    bool alpha;               // 5-5-5 with coverage alpha: bit 15 where a lane is not 0
    bool green6;              // 5-6-5: green has 6 bits, blue and red 5
    int place[3];             // each lane's lowest bit in the pixel (blue, green, red)
    int stepShift;            // the phase step is 1 << stepShift
    double inverseScale;      // 1 / ampScaled
    double guard;             // see MaskLevelPrepare
};

// For plans in a 16-bit format (pack k555 or k565) that MaskRunsUsable and
// MaskCoarseWorthIt accept.
MaskLevelPlan MaskLevelPrepare(const MaskFillPlan &plan, MaskPack pack);

// One row of plan.width pixels at rowStart, whose constants are row. AVX2.
void MaskLevelRowAvx2(const MaskLevelPlan &levels, const MaskRowConstants &row,
                      unsigned char *rowStart);

}  // namespace zu
