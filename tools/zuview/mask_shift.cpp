/*
 * Works out how far the centering must move so that a mask laid from a rectangle's corner
 * continues the one laid from the picture's corner. Phases are read by building the mask for
 * chosen points and taking its coordinates. Measure must run first: it finds which way the
 * centering moves the phase, and Shifted relies on that sign and on the variant stored with it.
 */
#include "mask_shift.h"

#include <cmath>

#include "memory_mask.h"
#include "trace_text.h"

namespace zv {
namespace {

// The mask's phases at the handle's usage at four points (x, y pixels).
bool Phases(ZuHandle *display, unsigned variant, const float points[8], float phases[4],
            std::string *error)
{
    const float boundaries[2] = {0, 0.5f};
    const float *lists[1] = {boundaries};
    unsigned counts[1] = {1};
    // Only the coordinates are needed; the texels are dropped again.
    zutool::MemoryMask scratch;
    // Two coordinates come back for each point; the phase is the first of them, at indices 0, 2, 4
    // and 6.
    float tex[8];
    zutool::ClearTrace();
    const bool ok = ZuDisMaskGet(display, points, 1, counts, lists, zutool::MemoryMaskLock,
                                 &scratch, zutool::MemoryMaskUnlock, &scratch,
                                 ZU_MASK_VARIANT(variant)) &&
                    ZuDisMaskUse(display, 0, 0.5f, tex, nullptr);
    // Taken before the next library call, so that the message describes the call that failed.
    const std::string trace = zutool::TraceText();
    ZuDisMaskGet(display, nullptr, 0, nullptr, nullptr, zutool::MemoryMaskLock, &scratch,
                 zutool::MemoryMaskUnlock, &scratch, 0);
    if (!ok) {
        *error = "the display's view mask cannot be built\n" + trace;
        return false;
    }
    for (int i = 0; i < 4; ++i)
        phases[i] = tex[2 * i];
    return true;
}

// Also brings negative values into one period: -0.25 - (-1) gives 0.75.
double Fraction(double v)
{
    return v - std::floor(v);
}

} // namespace

bool MaskShift::Measure(ZuHandle *display, unsigned variant, std::string *error)
{
    variant_ = variant;
    // Forgets the cached gain, which may belong to another display or variant.
    distance_ = 0;
    DisplayUsage usage, turned;
    ZuDis2Used(display, &usage);
    turned = usage;
    turned.centering += 1u << 30;   // a quarter of a period on
    const float origin[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    float before[4], after[4];
    bool ok = Phases(display, variant, origin, before, error) && ZuDis2Uset(display, &turned) &&
              Phases(display, variant, origin, after, error);
    // Puts the caller's usage back whether or not the measurements succeeded.
    ZuDis2Uset(display, &usage);
    if (!ok)
        return false;
    // A quarter period forward leaves a fraction near 0.25, backward one near 0.75. Wrapping does
    // no harm: from 0.9 to 0.15 is -0.75, whose fraction is 0.25, so the direction is +1.
    direction_ = Fraction(static_cast<double>(after[0]) - before[0]) < 0.5 ? 1 : -1;
    return true;
}

bool MaskShift::PhaseGain(ZuHandle *display, float x, float y, double *gain, std::string *error)
{
    const float points[8] = {0, 0, x, y, 0, 0, x, y};
    float phases[4];
    if (!Phases(display, variant_, points, phases, error))
        return false;
    *gain = static_cast<double>(phases[1]) - phases[0];
    return true;
}

bool MaskShift::Shifted(ZuHandle *display, unsigned left, unsigned top, DisplayUsage *usage,
                        std::string *error)
{
    ZuDis2Used(display, usage);
    if (left == 0 && top == 0)
        return true;
    // The gain is kept per distance and corner; a change of centering alone does not build the
    // mask again.
    if (distance_ != usage->viewDistance || left_ != left || top_ != top) {
        if (!PhaseGain(display, static_cast<float>(left), static_cast<float>(top), &gain_, error))
            return false;
        distance_ = usage->viewDistance;
        left_ = left;
        top_ = top;
    }
    // With a gain of 2.3 and direction -1 the fraction of -2.3 is 0.7, so the centering moves on
    // by 0.7 of a period. A shift that rounds to 2^32 would not fit an unsigned; it is a whole
    // period, so 0 replaces it.
    const double shift = Fraction(direction_ * gain_) * 4294967296.0;
    usage->centering += static_cast<unsigned>(std::floor(shift + 0.5) >= 4294967296.0
                                                  ? 0.0
                                                  : std::floor(shift + 0.5));
    return true;
}

} // namespace zv
