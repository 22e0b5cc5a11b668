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

// Columns run.begin to run.end - 1 of a row that starts at rowStart, in the
// plan's 16-bit format (pack k555 or k565); some lane of run is on a ramp.
// For plans that MaskRunsUsable and MaskCoarseWorthIt accept; AVX2.
void MaskLevelRunAvx2(const MaskFillPlan &plan, MaskPack pack, const MaskRun &run,
                      const MaskRowConstants &row, unsigned char *rowStart);

}  // namespace zu
