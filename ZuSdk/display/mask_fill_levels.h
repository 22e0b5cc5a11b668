// Gentle ramps in 5- and 6-bit formats: a lane keeps each narrowed level over
// dozens of columns, so a run of columns in which some lane is on its ramp is
// written as runs of one pixel, cut where some lane's level changes. The
// changes are found from the straight ramp and checked against the exact
// evaluation where they land near a column; every pixel is the scalar fill's.
#pragma once

#include "display/mask_fill.h"
#include "display/mask_fill_pack.h"
#include "display/mask_fill_runs.h"

namespace zu {

// What the level runs of one fill share.
struct MaskLevelPlan {
    const MaskFillPlan *fill;
    uint32_t alpha;           // the coverage flag's bit, or 0
    LaneNarrowing narrow[3];  // blue, green, red
    int place[3];             // each lane's lowest bit in the pixel
    int stepShift;            // the phase step is 1 << stepShift
    double invStep;           // 1 / step
    double columnsPerUnit;    // columns over which a ramp's value moves by 1
    bool fourStores[3];       // a level between two changes lasts at most 63 columns
};

// For plans in a 16-bit format (pack k555 or k565) that MaskRunsUsable and
// MaskCoarseWorthIt accept.
MaskLevelPlan MaskLevelPrepare(const MaskFillPlan &plan, MaskPack pack);

// Columns run.begin to run.end - 1 of a row that starts at rowStart; some
// lane of run is on a ramp. AVX2.
void MaskLevelRunAvx2(const MaskLevelPlan &levels, const MaskRun &run,
                      const MaskRowConstants &row, unsigned char *rowStart);

}  // namespace zu
