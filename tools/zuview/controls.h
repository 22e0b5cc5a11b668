// What the keys do to the display's usage: steps of distance and centering.
#pragma once

#include <ZuSdk.h>

namespace zv {

constexpr unsigned kMinDistance = 100, kMaxDistance = 100000;   // mm

// The distance moved by steps of 10 mm (50 with shift), kept within
// kMinDistance to kMaxDistance.
unsigned SteppedDistance(unsigned distance, int steps, bool shift);

// The centering moved by steps of 0.01 of a period (0.05 with shift),
// wrapping round one period.
unsigned SteppedCentering(unsigned centering, int steps, bool shift);

} // namespace zv
