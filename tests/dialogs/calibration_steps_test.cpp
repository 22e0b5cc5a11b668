// The calibration window's arithmetic: start values, page entry, both step
// controls and the hit test.
#include <gtest/gtest.h>

#include "dialogs/calibration_steps.h"

namespace {

using zu::CalibrationHit;

// Bundles the window state with the usage it edits, so that Enter and Step work on the same pair
// and a test can read the result from either. The defaults give the 1600 x 1200 window of the
// expected numbers.
struct Calibration {
    zu::CalibrationState cal = {};
    DisplayUsage usage = {-1, -1, 700, 0};

    explicit Calibration(int width = 1600, int height = 1200, uint32_t defaultDistance = 700)
    {
        cal.page = zu::kPagePixelAccuracy;
        cal.windowWidth = width;
        cal.windowHeight = height;
        // Runs after the window size is set, because the number of steps is derived from the
        // width.
        zu::CalibrationStart(&cal, defaultDistance);
    }
    void Enter(uint32_t page) { zu::CalibrationEnterPage(&cal, &usage, page); }
    bool Step(int delta) { return zu::CalibrationStep(&cal, &usage, delta); }
};

// The range runs from a third of the default distance to three times it, 233 to 2100 for 700. The
// reference step is the default's place in it, truncated: (700 - 233) * 93 / 1867 = 23.
TEST(CalibrationSteps, StartValuesFollowTheWindowWidthAndTheDefaultDistance)
{
    Calibration c;
    EXPECT_EQ(c.cal.stepCount, 93);
    EXPECT_EQ(c.cal.distanceReferenceStep, 23);
    EXPECT_EQ(c.cal.minDistance, 233u);
    EXPECT_EQ(c.cal.maxDistance, 2100u);
    EXPECT_EQ(c.cal.paintCountdown, 3);
    EXPECT_TRUE(c.cal.maskDirty);
    for (int i = 0; i < zu::kCalibrationBoundaries; ++i) {
        // The volatile store drops any extra precision the compiler may keep in a register, so the
        // exact comparison below sees a true float.
        volatile float bound = static_cast<float>(i) * (1.0f / 9.0f);  // rounded to float
        EXPECT_EQ(c.cal.windowBounds[i], bound) << i;
    }
    c.Enter(zu::kPageCentering);
    EXPECT_EQ(c.cal.referenceStep, 46);
}

// Entering clamps the distance and derives the step from it, but keeps a distance already in range
// as it is: 700 stays 700 at step 23. Stepping goes the other way and recomputes the distance from
// the new step, 233 + 1867 * 24 / 93 = 714.
TEST(CalibrationSteps, DistancePageClampsAndStepsWithinTheRange)
{
    struct Case {
        uint32_t distance;  // usage on entering page 2
        int enteredStep;
        uint32_t enteredDistance;
        int delta;          // then one step
        int step;
        uint32_t stepped;
    };
    const Case cases[] = {
        {700, 23, 700, +1, 24, 233 + 1867 * 24 / 93},
        {3000, 93, 2100, -1, 92, 2079},   // the clamp gives step N, one down N - 1
        {3000, 93, 2100, +1, 92, 2079},   // above the last box: lowered to N - 1
        {100, 0, 233, -1, 0, 233},        // stays at step 0
        {233, 0, 233, +1, 1, 233 + 1867 / 93},
    };
    for (const Case &k : cases) {
        Calibration c;
        c.usage.viewDistance = k.distance;
        // CalibrationStart sets the flag, so it is cleared here to show that entering the page
        // sets it again. It is cleared once more before the step for the same reason.
        c.cal.maskDirty = false;
        c.Enter(zu::kPageDistance);
        EXPECT_EQ(c.cal.page, zu::kPageDistance);
        EXPECT_EQ(c.cal.referenceStep, 23);
        EXPECT_EQ(c.cal.step, k.enteredStep) << k.distance;
        EXPECT_EQ(c.usage.viewDistance, k.enteredDistance) << k.distance;
        EXPECT_TRUE(c.cal.maskDirty);
        c.cal.maskDirty = false;
        // The result is true even where the step stays at 0, so it tells that the page handled the
        // step, not that a value changed.
        EXPECT_TRUE(c.Step(k.delta));
        EXPECT_EQ(c.cal.step, k.step) << k.distance << " " << k.delta;
        EXPECT_EQ(c.usage.viewDistance, k.stepped) << k.distance << " " << k.delta;
        EXPECT_TRUE(c.cal.maskDirty);
    }
}

TEST(CalibrationSteps, CenteringPageWrapsAroundOnePeriod)
{
    Calibration c;
    c.usage.centering = 0;
    c.cal.maskDirty = false;
    c.Enter(zu::kPageCentering);
    EXPECT_EQ(c.cal.step, 46);  // centering 0 is the middle step
    EXPECT_FALSE(c.cal.maskDirty);

    struct Case {
        int from, delta, step;
    };
    // Leaving either end arrives at the other, 0 to 92 and 92 to 0, where the distance page stops
    // instead.
    const Case cases[] = {{0, -1, 92}, {92, +1, 0}, {1, -1, 0}, {46, +1, 47}, {46, -1, 45}};
    for (const Case &k : cases) {
        c.cal.step = k.from;
        EXPECT_TRUE(c.Step(k.delta));
        EXPECT_EQ(c.cal.step, k.step) << k.from << " " << k.delta;
        // The step's share of the full 32-bit range has its top bit flipped, which moves it by
        // half the range. The shift needs 64 bits, since step << 32 doesn't fit in 32.
        const uint32_t expected =
            static_cast<uint32_t>((static_cast<uint64_t>(k.step) << 32) / 93) ^ 0x80000000u;
        EXPECT_EQ(c.usage.centering, expected) << k.from << " " << k.delta;
    }
    c.cal.step = 1;
    c.Step(-1);
    EXPECT_EQ(c.usage.centering, 0x80000000u);  // step 0 is half a period off
    EXPECT_TRUE(c.cal.maskDirty);
}

// On the other pages Step must return false and leave the usage alone, so a caller can use the
// result to decide whether anything needs updating.
TEST(CalibrationSteps, OnlyTheDistanceAndCenteringPagesStep)
{
    for (uint32_t page : {zu::kPagePixelAccuracy, zu::kPageFinished}) {
        Calibration c;
        c.cal.page = page;
        const DisplayUsage before = c.usage;
        EXPECT_FALSE(c.Step(+1));
        EXPECT_FALSE(c.Step(-1));
        EXPECT_EQ(c.usage.viewDistance, before.viewDistance);
        EXPECT_EQ(c.usage.centering, before.centering);
    }
}

TEST(CalibrationSteps, WindowsWithoutStepsAndEmptyRangesChangeNothing)
{
    // The widths fit (width - 100) / 16: 116 gives 1, 115 gives 0 and 1600 gives 93. With no
    // steps, Step has to return false, because the step count is the divisor when a value is
    // computed.
    Calibration narrow(116, 600);  // one step; a pixel less leaves none
    EXPECT_EQ(narrow.cal.stepCount, 1);
    Calibration none(115, 600);
    EXPECT_EQ(none.cal.stepCount, 0);
    none.Enter(zu::kPageCentering);
    EXPECT_EQ(none.cal.step, 0);
    EXPECT_FALSE(none.Step(+1));
    none.Enter(zu::kPageDistance);
    EXPECT_FALSE(none.Step(-1));

    // The range shrinks to the single distance 0, so entering clamps 500 to 0 and the step is 0.
    // Unlike the window without steps, Step still returns true here.
    Calibration noRange(1600, 1200, 0);  // a type without default distance
    noRange.usage.viewDistance = 500;
    noRange.Enter(zu::kPageDistance);
    EXPECT_EQ(noRange.usage.viewDistance, 0u);
    EXPECT_EQ(noRange.cal.step, 0);
    EXPECT_TRUE(noRange.Step(+1));
    EXPECT_EQ(noRange.usage.viewDistance, 0u);
}

// All edges are exclusive. A button takes x offsets 1..122 from its side and y offsets 1..59 from
// the bottom, and an arrow takes up to 29 pixels either way from its centre, corners included.
TEST(CalibrationSteps, HitTestFindsButtonsAndArrowsOfThePage)
{
    constexpr int W = 1600, H = 1200;
    struct Case {
        int x, y;
        CalibrationHit page1, page2, page4;
    };
    const CalibrationHit none = CalibrationHit::kNone, close = CalibrationHit::kClose,
                         next = CalibrationHit::kNext, minus = CalibrationHit::kMinus,
                         plus = CalibrationHit::kPlus;
    // Arrows as a paint of page 2 or 4 leaves them: "-" at (37, 1072), "+"
    // at (1555, 1072) in picture coordinates, i.e. y = 128 in the window.
    const Case cases[] = {
        {5, H - 5, close, close, close},
        {W - 5, H - 5, next, next, none},
        {0, H - 5, none, none, none},        // edges are outside
        {122, H - 59, close, close, close},
        {123, H - 5, none, none, none},
        {5, H - 60, none, none, none},
        {5, H, none, none, none},
        {W - 123, H - 5, none, none, none},
        {W - 122, H - 1, next, next, none},
        {W, H - 5, none, none, none},
        {37, 128, none, minus, minus},
        {37 + 29, 128 - 29, none, minus, minus},
        {37 - 30, 128, none, none, none},
        {37, 128 + 30, none, none, none},
        {1555, 128, none, plus, plus},
        {1555 - 29, 128 + 29, none, plus, plus},
        {1555 + 30, 128, none, none, none},
        {800, 600, none, none, none},
    };
    for (const Case &k : cases) {
        const CalibrationHit expected[3] = {k.page1, k.page2, k.page4};
        const uint32_t pages[3] = {zu::kPagePixelAccuracy, zu::kPageDistance, zu::kPageCentering};
        for (int p = 0; p < 3; ++p) {
            // The arrow positions are filled in for page 1 too, so a miss there comes from the
            // page and not from missing coordinates.
            zu::CalibrationState cal = {};
            cal.page = pages[p];
            cal.windowWidth = W;
            cal.windowHeight = H;
            cal.minusX = 37;
            cal.plusX = 1555;
            // The state holds picture coordinates while the hit test gets window coordinates, so
            // 1072 here is met by a click at y = 1200 - 1072 = 128.
            cal.minusY = cal.plusY = H - 128;
            EXPECT_EQ(zu::CalibrationHitTest(cal, k.x, k.y), expected[p])
                << "page " << pages[p] << " at " << k.x << ", " << k.y;
        }
    }
}

TEST(CalibrationSteps, HelpTopicOfEachPage)
{
    EXPECT_STREQ(zu::CalibrationHelpTopic(1), "#Cal_PixelAccuracy");
    EXPECT_STREQ(zu::CalibrationHelpTopic(2), "#Cal_ViewerDistance");
    EXPECT_STREQ(zu::CalibrationHelpTopic(4), "#Cal_ViewerCentering");
    // A page without a topic of its own falls back to the general one, the same topic the
    // configuration dialog gives for its calibrate button.
    EXPECT_STREQ(zu::CalibrationHelpTopic(8), "#Calibrate");
}

}  // namespace
