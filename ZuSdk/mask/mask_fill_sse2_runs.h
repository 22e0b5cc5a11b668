// The SSE2 fill of wide masks over runs of constant and evaluated columns.
#pragma once

#include <cstddef>

#include "mask/mask_fill.h"

namespace zu {

// Fills the mask and returns true for plans the runs serve (64 texels wide
// or more, power-of-two stepping); false, writing nothing, for the others.
// Only where SSE2 is available; the caller holds the x87 precision guard.
bool MaskFillSse2Runs(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch);

}  // namespace zu
