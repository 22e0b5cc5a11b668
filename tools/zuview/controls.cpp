#include "controls.h"

#include <cmath>

namespace zv {

unsigned SteppedDistance(unsigned distance, int steps, bool shift)
{
    long long d = static_cast<long long>(distance) + static_cast<long long>(steps) * (shift ? 50 : 10);
    if (d < kMinDistance)
        d = kMinDistance;
    if (d > kMaxDistance)
        d = kMaxDistance;
    return static_cast<unsigned>(d);
}

unsigned SteppedCentering(unsigned centering, int steps, bool shift)
{
    // One step in units of 2^-32 of a period; unsigned sums wrap round it.
    const double step = (shift ? 0.05 : 0.01) * 4294967296.0;
    const long long delta = std::llround(step * steps);
    return centering + static_cast<unsigned>(static_cast<unsigned long long>(delta));
}

} // namespace zv
