// Grid sampler runs with AVX2 (64-bit build only).
#pragma once

#include "raster/sampler.h"

namespace zu {

// Writes the first n rounded down to a multiple of four samples of a
// bilinear sampler over its pair table and advances the record past them;
// returns how many it wrote. Only called when the processor has AVX2 and
// the pair table covers the sampler's wrap masks.
int GridBilinearPairsAvx2(GridSampler *s, WidePixel *out, int n);

}  // namespace zu
