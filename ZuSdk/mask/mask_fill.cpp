// The scalar mask fill and what it is prepared from.
#include "mask/mask_fill.h"

#include <cmath>

#include "platform/fpu_precision.h"

namespace zu {

namespace {

// Fills a mask texture one pixel at a time from a plan. MaskFillPrepare turns geometry and offsets
// into fixed-point phases and a slope; MaskFillScalar then derives two constants per row and walks
// the columns, handing three lane values and an alpha to the plan's store routine.
constexpr double kTwo32 = 4294967296.0;

inline double Finite(double x)
{
    return std::isfinite(x) ? x : 0.0;
}

}  // namespace

uint32_t PhaseFix(double x)
{
    const double y = x * kTwo32 + 0.5;
    // Testing y rather than x also catches a finite x whose product overflows.
    if (!std::isfinite(y))
        return 0;
    // trunc is exact; fmod keeps the value exact and inside +-2^32, where the
    // conversion to a 64-bit integer is defined.
    const double wrapped = std::fmod(std::trunc(y), kTwo32);
    // Negative values wrap into the upper half: x = -0.25 gives -1073741823, stored as 3221225473.
    return static_cast<uint32_t>(static_cast<int64_t>(wrapped));
}

MaskFillPlan MaskFillPrepare(uint32_t width, int32_t rows, const float *widths,
                             const MaskGeometry &geometry, const SubPixelOffsets &offsets,
                             float footprint, PixelFormat format, const PixelLayout &layout)
{
    MaskFillPlan plan;
    plan.width = width;
    plan.rows = rows;
    // Only the pointer is kept, so the widths must outlive every fill with this plan.
    plan.widths = widths;
    const double kx = geometry.kx;
    const double ky = geometry.ky;
    plan.start[kLaneBlue] = PhaseFix(kx * offsets.blueX + ky * offsets.blueY);
    plan.start[kLaneGreen] = 0;
    plan.start[kLaneRed] = PhaseFix(kx * offsets.redX + ky * offsets.redY);
    plan.step = PhaseFix(1.0 / width);
    const double texel = 1.0 / width;
    const double fp = static_cast<double>(footprint) * kx;
    // The one-texel floor keeps the division below finite when fp is zero; a NaN fp also falls
    // back to texel.
    plan.wmin = fp > texel ? fp : texel;
    plan.amp = 65535.0 / plan.wmin;
    plan.ampScaled = plan.amp / kTwo32;
    plan.coverageAlpha = (format & PxfCoverageAlpha) != 0;
    plan.format = layout.code;
    plan.bytes = layout.bytes;
    plan.store = layout.store;
    return plan;
}

MaskRowConstants MaskRowPrepare(const MaskFillPlan &plan, float width)
{
    const double w = width;
    const double wmin = plan.wmin;
    const double amp = plan.amp;
    MaskRowConstants row;
    // With wmin 0.25 and w 0.5, amp is 262140, centre 98302.5 and plateau 65535; at u = 0.25 the
    // texel is 32768.
    row.centre = Finite((wmin + w) * amp / 2.0);
    row.plateau = Finite((w < wmin ? w : wmin) * amp);
    return row;
}

void MaskFillScalar(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch)
{
    const PixelStoreRoutine store = plan.store;
    // MaskTruncate needs sums rounded to double; x87 extended precision would keep fraction bits.
    ScopedX87Double precision;
    unsigned char *rowStart = first;
    for (int32_t r = 0; r < plan.rows; ++r, rowStart += pitch) {
        const MaskRowConstants row = MaskRowPrepare(plan, plan.widths[r]);
        uint32_t phase[3] = {plan.start[0], plan.start[1], plan.start[2]};
        unsigned char *d = rowStart;
        for (uint32_t c = 0; c < plan.width; ++c) {
            WidePixel p;
            unsigned any = 0;
            for (int lane = 0; lane < 3; ++lane) {
                p.lane[lane] = MaskTexelValue(row, plan.ampScaled, phase[lane]);
                any |= p.lane[lane];
                phase[lane] += plan.step;
            }
            p.lane[3] = plan.coverageAlpha && any != 0 ? 0xFFFFu : 0u;
            d = store(d, p);
        }
    }
}

}  // namespace zu
