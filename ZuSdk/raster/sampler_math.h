// Float to integer conversions that are defined for every input: the
// rasterizer and the samplers run on caller-supplied coordinates, which may
// be huge, infinite or NaN.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/fpu_precision.h"

namespace zu {

// Largest magnitude a conversion gives: far beyond any image, small enough
// that sums of a few such values stay inside 64 bits.
constexpr int64_t kSatLimit = INT64_C(1) << 60;

// trunc(f) toward zero; NaN gives 0, values beyond +-2^60 give +-2^60.
inline int64_t TruncSat(float f)
{
    if (f != f)
        return 0;
    if (f >= 1.152921504606846976e18f)
        return kSatLimit;
    if (f <= -1.152921504606846976e18f)
        return -kSatLimit;
    return static_cast<int64_t>(f);
}

inline int64_t FloorSat(float f) { return TruncSat(std::floor(f)); }
inline int64_t CeilSat(float f) { return TruncSat(std::ceil(f)); }

inline int64_t ClampI64(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace zu
