// The calibration window's arithmetic (see calibration_steps.h).
#include "dialogs/calibration_steps.h"

#include <cstdlib>

namespace zu {

namespace {

// Converts between the viewing values in DisplayUsage and the step shown by the control.
// CalibrationStart has to run first, because the distance range and step count come from it.
// CalibrationEnterPage then derives the step from usage, and CalibrationStep moves the step and
// writes the value back. Setting maskDirty asks for a new view mask before the next picture.
void EnterDistancePage(CalibrationState *cal, DisplayUsage *usage)
{
    cal->referenceStep = cal->distanceReferenceStep;
    uint32_t d = usage->viewDistance;
    if (d < cal->minDistance)
        d = cal->minDistance;
    if (d > cal->maxDistance)
        d = cal->maxDistance;
    // The clamped value is stored back, so the mask is built for a distance inside the range that
    // the control covers.
    usage->viewDistance = d;
    // A type whose range is empty has only the one distance.
    const uint32_t range = cal->maxDistance - cal->minDistance;
    // Rounds to nearest because StepDistance truncates. With range 200 to 1800 and 57 steps, step
    // 14 stores 592; coming back, 392 * 57 / 1600 = 13.97 gives 14 again, where truncation would
    // give 13.
    cal->step = range == 0 ? 0
                           : static_cast<int32_t>(static_cast<double>(d - cal->minDistance) *
                                                      cal->stepCount / range +
                                                  0.5);
    cal->maskDirty = true;
}

void EnterCenteringPage(CalibrationState *cal, const DisplayUsage &usage)
{
    cal->referenceStep = cal->stepCount / 2;
    // Flipping the top bit puts centering 0 in the middle: 0x80000000 * 57 >> 32 = 28, the
    // reference step. As phase is below 2^32, the step stays below the count.
    const uint64_t phase = usage.centering ^ 0x80000000u;
    const uint64_t n = cal->stepCount > 0 ? static_cast<uint32_t>(cal->stepCount) : 0;
    cal->step = static_cast<int32_t>((phase * n) >> 32);
}

void StepDistance(CalibrationState *cal, DisplayUsage *usage, int delta)
{
    const int32_t n = cal->stepCount;
    int32_t step = cal->step + delta;
    if (step < 0)
        step = 0;
    if (step > n - 1)
        step = n - 1;
    cal->step = step;
    const uint64_t range = cal->maxDistance - cal->minDistance;
    // The product is taken in 64 bits so it cannot overflow. The last step stays below
    // maxDistance: 200 + 1600 * 56 / 57 = 1771.
    usage->viewDistance = cal->minDistance + static_cast<uint32_t>(range * step / n);
    cal->maskDirty = true;
}

void StepCentering(CalibrationState *cal, DisplayUsage *usage, int delta)
{
    const int32_t n = cal->stepCount;
    int32_t step = cal->step + delta;
    while (step < 0)
        step += n;
    while (step >= n)
        step -= n;
    cal->step = step;
    // Needs step below n, which the loops ensure; otherwise the quotient would not fit the 32-bit
    // cast.
    const uint64_t phase = (static_cast<uint64_t>(step) << 32) / static_cast<uint32_t>(n);
    usage->centering = static_cast<uint32_t>(phase) ^ 0x80000000u;
    cal->maskDirty = true;
}

// Strict comparison: 29 pixels away hits, 30 does not.
bool Near(int32_t centre, int value) { return std::abs(centre - value) < kArrowReach; }

}  // namespace

// Reads windowWidth, so the window size must be stored beforehand. Width 1024 gives 57 steps and
// reference step 14.
void CalibrationStart(CalibrationState *cal, uint32_t defaultDistance)
{
    cal->minDistance = defaultDistance / 3;
    cal->maxDistance = defaultDistance * 3;
    cal->paintCountdown = 3;
    cal->stepCount = (cal->windowWidth - 100) / 16;
    // The default lies a quarter into its range, (d - d/3) / (3d - d/3) = 2/8, hence this fraction
    // of the steps.
    cal->distanceReferenceStep = 2 * cal->stepCount / 8;
    cal->maskDirty = true;
    const float ninth = 1.0f / 9.0f;
    for (int i = 0; i < kCalibrationBoundaries; ++i)
        cal->windowBounds[i] = static_cast<float>(i) * ninth;
}

bool CalibrationEnterPage(CalibrationState *cal, DisplayUsage *usage, uint32_t page)
{
    // Stored even when the result is false, so later clicks and help requests see the new page.
    cal->page = page;
    if (page == kPageDistance)
        EnterDistancePage(cal, usage);
    else if (page == kPageCentering)
        EnterCenteringPage(cal, *usage);
    else
        return false;
    return true;
}

bool CalibrationStep(CalibrationState *cal, DisplayUsage *usage, int delta)
{
    // Without a single step (a window of 116 pixels or less) there is nothing
    // to choose from.
    if (cal->stepCount <= 0)
        return false;
    if (cal->page == kPageDistance)
        StepDistance(cal, usage, delta);
    else if (cal->page == kPageCentering)
        StepCentering(cal, usage, delta);
    else
        return false;
    return true;
}

CalibrationHit CalibrationHitTest(const CalibrationState &cal, int x, int y)
{
    const int yb = cal.windowHeight - y;  // from the bottom edge, as the pictures are
    const bool buttonRow = 0 < yb && yb < kButtonHeight;
    // Buttons are tested before arrows and win where the areas overlap. The comparisons are
    // strict, so a click exactly on a button's border misses it.
    if (buttonRow && 0 < x && x < kButtonWidth)
        return CalibrationHit::kClose;
    if (cal.page < kPageCentering && buttonRow && cal.windowWidth - kButtonWidth < x &&
        x < cal.windowWidth)
        return CalibrationHit::kNext;
    if (cal.page == kPageDistance || cal.page == kPageCentering) {
        if (Near(cal.minusX, x) && Near(cal.minusY, yb))
            return CalibrationHit::kMinus;
        if (Near(cal.plusX, x) && Near(cal.plusY, yb))
            return CalibrationHit::kPlus;
    }
    return CalibrationHit::kNone;
}

const char *CalibrationHelpTopic(uint32_t page)
{
    switch (page) {
    case kPagePixelAccuracy: return "#Cal_PixelAccuracy";
    case kPageDistance: return "#Cal_ViewerDistance";
    case kPageCentering: return "#Cal_ViewerCentering";
    default: return "#Calibrate";
    }
}

}  // namespace zu
