// Bit counting that compilers have as one instruction.
#pragma once

#include <cstdint>

namespace zu {

// The number of zero bits below the lowest set bit of x, which is not 0.
inline int PlatTrailingZeros(uint32_t x)
{
#if defined(__GNUC__)
    return __builtin_ctz(x);
#else
    int n = 0;
    for (; (x & 1u) == 0; x >>= 1)
        ++n;
    return n;
#endif
}

// The number of set bits of x.
inline int PlatBitCount(uint32_t x)
{
#if defined(__GNUC__)
    return __builtin_popcount(x);
#else
    int n = 0;
    for (; x != 0; x &= x - 1)
        ++n;
    return n;
#endif
}

}  // namespace zu
