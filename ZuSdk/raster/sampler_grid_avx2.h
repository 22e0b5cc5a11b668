// Grid sampler runs with AVX2 (64-bit build only). Each writes the first n
// rounded down to a multiple of four samples of a bilinear sampler, advances
// the record past them and returns how many it wrote; only called when the
// processor has AVX2.
#pragma once

#include "raster/sampler.h"

namespace zu {

// From the pair table, which must cover the sampler's wrap masks.
int GridBilinearPairsAvx2(GridSampler *s, WidePixel *out, int n);

// From a 32-bit BGRA image, for n samples whose taps were checked to stay
// inside it along both axes.
int GridBilinearInsideAvx2(GridSampler *s, WidePixel *out, int n);

}  // namespace zu
