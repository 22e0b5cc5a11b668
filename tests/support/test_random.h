// Small deterministic helpers shared by the seeded random tests: a generator
// whose whole state is one word, so that a case is replayed from its
// number, and the list of every pixel layout.
#pragma once

#include <cstdint>

#include "ZuSdk.h"

// xorshift64 over the state the caller derives from a case number.
struct XorShiftRng {
    uint64_t s;
    explicit XorShiftRng(uint64_t state) : s(state) {}
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    uint32_t below(uint32_t n) { return next() % n; }
    float uniform(float lo, float hi) { return lo + (hi - lo) * (next() & 0xFFFFFF) / 16777216.0f; }
};

// Every supported pixel layout, in the order of the public header.
const PixelFormat kAllPixelFormats[] = {Pxf555,    Pxf565,    PxfBgr24,  PxfBgra32, PxfRgba32,
                                        PxfArgb32, PxfBgra64, PxfRgba64, PxfArgb64};
constexpr uint32_t kAllPixelFormatCount = sizeof kAllPixelFormats / sizeof kAllPixelFormats[0];
