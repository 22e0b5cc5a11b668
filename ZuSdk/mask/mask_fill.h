// Filling the view mask texture. Each row is the coverage profile of one
// window width; each column one phase step of a period; the blue, green and
// red lanes are the three sub-pixels, whose phases differ by the display's
// sub-pixel offsets. Phases are 32-bit fixed-point fractions of a period, so
// plain unsigned wrap-around is the periodicity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ZuSdk.h"
#include "mask/mask_geometry.h"
#include "raster/pixel_format.h"

namespace zu {

// x * 2^32 + 0.5 truncated toward zero, modulo 2^32; 0 for NaN or infinity.
uint32_t PhaseFix(double x);

// Everything the fill needs, computed once per texture.
struct MaskFillPlan {
    uint32_t width;        // texels per row (a power of two)
    int32_t rows;          // rows to write, one per width
    const float *widths;   // rows entries
    uint32_t start[3];     // start phase of the blue, green and red lanes
    uint32_t step;         // phase advance per texel: 2^32 / width
    // Kept in double: rounded to float, the row constants of a wide mask
    // would be off by up to 32 of 65535 where the coverage ramps.
    double wmin;           // footprint in periods, at least one texel
    double amp;            // 65535 / wmin
    double ampScaled;      // amp * 2^-32: a raw phase times this is u * amp
    bool coverageAlpha;    // alpha 0xFFFF where any colour lane is non-zero
    PixelFormat format;    // layout code of the buffer
    int bytes;             // bytes per texel
    PixelStoreRoutine store;
};

// Blue and red sub-pixel offsets (pixels) relative to green.
struct SubPixelOffsets {
    float redX, redY, blueX, blueY;
};

// format is the buffer's, flags included; layout is its layout.
MaskFillPlan MaskFillPrepare(uint32_t width, int32_t rows, const float *widths,
                             const MaskGeometry &geometry, const SubPixelOffsets &offsets,
                             float footprint, PixelFormat format, const PixelLayout &layout);

// The two constants of one row: a texel's value is centre - u * amp clamped
// to 0 and plateau. Non-finite results (a degenerate display) become 0.
struct MaskRowConstants {
    double centre;
    double plateau;
};

MaskRowConstants MaskRowPrepare(const MaskFillPlan &plan, float width);

// x truncated toward zero, for 0 <= x < 2^31: the same as a conversion to
// int32_t, without the rounding-mode switches that x87 code needs for one.
inline int32_t MaskTruncate(double x)
{
    const double magic = 4503599627370496.0;  // 2^52: the units land in the low bits
    const double y = x + magic;                // rounded to the nearest integer
    uint64_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    int32_t n = static_cast<int32_t>(static_cast<uint32_t>(bits));
    if (y - magic > x)
        --n;
    return n;
}

// The 16-bit coverage of a sub-pixel at raw phase for one row: the share of
// the footprint [u - wmin/2, u + wmin/2] inside the window [-w/2, w/2], with
// u = |phase| (signed) in periods, scaled to 65535 and rounded. Evaluated in
// double precision; every implementation of the fill must give these values.
inline uint16_t MaskTexelValue(const MaskRowConstants &row, double ampScaled, uint32_t phase)
{
    const int32_t s = static_cast<int32_t>(phase);
    const uint32_t a = s < 0 ? 0u - phase : phase;
    double v = row.centre - static_cast<double>(a) * ampScaled;
    v = v > 0.0 ? v : 0.0;
    v = v < row.plateau ? v : row.plateau;
    return static_cast<uint16_t>(MaskTruncate(v + 0.5));
}

// Writes plan.rows rows of plan.width pixels through plan.store; row r
// starts at first + r * pitch. The reference that every faster fill must
// match.
void MaskFillScalar(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch);

// The fill for the processor in use (mask_fill_kernels.h): the same bytes as
// MaskFillScalar.
void MaskFill(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch);

}  // namespace zu
