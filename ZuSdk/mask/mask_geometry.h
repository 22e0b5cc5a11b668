// The geometry of a view mask: how the phase under the optical layer advances
// across the pixel grid, the texture layout a mask code asks for, and the
// mask phases at the caller's corner points.
#pragma once

#include <cstdint>

#include "ZuSdk.h"

namespace zu {

// Bits of the distance word.
constexpr uint32_t kDistanceBits = 0x1FFFFFFFu;      // 0: handle, 1: type default, else mm
constexpr uint32_t kDistancePowerOfTwo = 0x20000000u; // mask rows rounded up to 2^k
constexpr uint32_t kDistanceVariantShift = 30;       // mask variant 0 to 3

// Phase advance per pixel column (kx) and per pixel row (ky), in periods.
struct MaskGeometry {
    float kx;
    float ky;
};

// Fills geometry for a viewer at distance millimetres. False when the stripes
// are too steep (|slant| of 1.5 radians or more); geometry is then untouched.
bool MaskGeometryCompute(const DisplayType &type, uint32_t distance, MaskGeometry *geometry);

// What a mask code asks for.
struct MaskLayout {
    uint32_t width;      // texels per row, one period: 2^(code & 15)
    PixelFormat format;  // requested buffer format
    float footprint;     // sampling footprint of a sub-pixel, in pixels
};

MaskLayout MaskLayoutFromCode(uint32_t code);

// The variant (0 to 3) a distance word or mask key selects.
inline uint32_t MaskVariant(uint32_t word)
{
    return word >> kDistanceVariantShift;
}

// Rows of the texture for count widths: count, or the smallest power of two
// not below it.
int32_t MaskRowCount(int32_t count, bool powerOfTwo);

// Mask phase at the four corner points (x, y pairs): the phase of the point
// plus the lateral centering (2^-32 units, mirrored for a negative gap) and
// half a texel and half a row advance, so that texel centres are sampled.
void MaskCornerPhases(uint32_t centering, bool mirrored, uint32_t textureWidth,
                      const MaskGeometry &geometry, const float corners[8],
                      float phases[4]);

}  // namespace zu
