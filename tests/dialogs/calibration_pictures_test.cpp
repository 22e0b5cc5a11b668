// Geometry of the calibration pictures for a 1600 x 1200 window and a few
// other sizes.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/calibration_pictures.h"

namespace {

// The even size puts the centre at exactly (800, 600), which the expected numbers below rely on.
// Picture y grows upwards from the bottom edge, unlike the window y that the hit test takes.
constexpr int W = 1600, H = 1200;

// Each view's pair is 20 pixels further left than the one before. Views 0 and 8 mirror each other
// about x = 800: 880..896 against 704..720. View 4 spans both sides, 784..816, so the nine gaps
// stay symmetric.
TEST(CalibrationPictures, ViewsLeaveOutOneRowBandAndOneColumnEach)
{
    // Column gaps: views 0..3 right of the centre, 4 centred and twice as
    // wide, 5..8 left of it.
    const int gaps[9][2] = {{880, 896}, {860, 876}, {840, 856}, {820, 836}, {784, 816},
                            {764, 780}, {744, 760}, {724, 740}, {704, 720}};
    for (int i = 0; i < 9; ++i) {
        int left = 0, right = 0;
        zu::ViewColumnGap(i, W, &left, &right);
        EXPECT_EQ(left, gaps[i][0]) << i;
        EXPECT_EQ(right, gaps[i][1]) << i;
        EXPECT_EQ(zu::ViewFirstBandTop(i, H), -192 + 16 * i) << i;
        // Bands from the first top while below H + 144.
        const int bands = zu::ViewBandCount(i, H);
        // For view 0 the tops run from -192 in steps of 144, so 11 bands end with a last top of
        // 1248. That is below 1344, while a twelfth at 1392 would not be. The two checks together
        // fix the count from both sides.
        const int last = zu::ViewFirstBandTop(i, H) + (bands - 1) * zu::kBandPeriod;
        EXPECT_LT(last, H + zu::kBandPeriod) << i;
        EXPECT_GE(last + zu::kBandPeriod, H + zu::kBandPeriod) << i;
    }
    // View 4's row gap: between the band ending at 592 and the next starting
    // at 608.
    const int top4 = zu::ViewFirstBandTop(4, H);
    // Zero can stand for "not found" because below holds k + 1, the index of the band above the
    // gap. View 4 starts at -128 and reaches 592 at k = 5, so below is 6.
    int below = 0;
    for (int k = 0; k < zu::ViewBandCount(4, H); ++k)
        if (top4 + k * zu::kBandPeriod == 592)
            below = k + 1;
    ASSERT_NE(below, 0);
    // Tops are upper edges, so a band's lower edge is its top less kBandHeight. Band 6 has its top
    // at -128 + 6 * 144 = 736, and the 16 pixels from 592 to 608 stay free.
    EXPECT_EQ(top4 + below * zu::kBandPeriod - zu::kBandHeight, 608);
}

TEST(CalibrationPictures, EverySixteenPixelRowLacksExactlyOneView)
{
    // The heights include an odd one, so the rule is also checked where the height is no multiple
    // of 16.
    for (int height : {1200, 1024, 768, 601}) {
        // Rows of 16 pixels aligned with the bands, from below the window up.
        const int start = (zu::ViewFirstBandTop(0, height) % 16 + 16) % 16 - 16;
        // In C++ the remainder of a negative top can be negative, so start adds 16 and reduces
        // again before subtracting 16. It therefore lies in -16..-1: a first top of -192 gives
        // -16.
        for (int y = start; y < height; y += 16) {
            int missing = 0;
            for (int i = 0; i < zu::kViews; ++i) {
                bool covered = false;
                const int first = zu::ViewFirstBandTop(i, height);
                for (int k = 0; k < zu::ViewBandCount(i, height); ++k) {
                    const int top = first + k * zu::kBandPeriod;
                    // A row counts as covered when it lies entirely inside one band. Because start
                    // shares the bands' alignment, a row is never cut by a band edge of view 0, so
                    // the test needs no partial case there.
                    covered = covered || (top - zu::kBandHeight <= y && y + 16 <= top);
                }
                missing += covered ? 0 : 1;
            }
            // Zero missing views would mean a row that all views paint, and two would mean
            // overlapping gaps. At height 1200, row 592 is the one view 4 leaves out.
            EXPECT_EQ(missing, 1) << "height " << height << " row " << y;
        }
    }
}

TEST(CalibrationPictures, PixelAccuracyStripesAndGreyBars)
{
    zu::PictureVertex quad[4];
    // The s coordinate grows by half a unit per pixel across, 800 over 1600 pixels, and by 600.5
    // over the 1200 pixels of height. The extra 0.5 gives a slight drift from bottom to top. t
    // stays at 0.5 in all four corners.
    zu::StripeQuad(W, H, quad);
    const float expected[4][4] = {{0, 0, 0.275f, 0.5f},
                                  {1600, 0, 800.275f, 0.5f},
                                  {1600, 1200, 1400.775f, 0.5f},
                                  {0, 1200, 600.775f, 0.5f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(quad[k].x, expected[k][0]) << k;
        EXPECT_EQ(quad[k].y, expected[k][1]) << k;
        // The s values carry fractions such as 0.275 that a float can't hold exactly, so they are
        // compared with a small tolerance, unlike x, y and t.
        EXPECT_FLOAT_EQ(quad[k].s, expected[k][2]) << k;
        EXPECT_EQ(quad[k].t, expected[k][3]) << k;
    }
    // Bars at -16, 112, ... 1520: 13 of them for 1600 pixels.
    EXPECT_EQ(zu::GreyBarCount(1600), 13);
    // A bar counts while its left edge is below the width. The thirteenth starts at -16 + 12 * 128
    // = 1520, so width 1521 still shows it and width 1520 does not.
    EXPECT_EQ(zu::GreyBarCount(1521), 13);
    EXPECT_EQ(zu::GreyBarCount(1520), 12);
    EXPECT_EQ(zu::GreyBarCount(1), 1);
    EXPECT_EQ(zu::GreyBarCount(-16), 0);
}

TEST(CalibrationPictures, TrianglesLeaveACrossThroughTheCentre)
{
    zu::PicturePoint t[4][3];
    // The right angles sit 22 pixels from the centre in both directions, at 778 or 822 and 578 or
    // 622, which leaves a cross 44 pixels wide. The legs are 77 pixels long: 778 - 77 = 701 and
    // 622 + 77 = 699.
    zu::CenteringTriangles(W, H, t);
    const float expected[4][3][2] = {{{701, 622}, {778, 622}, {778, 699}},
                                     {{899, 622}, {822, 622}, {822, 699}},
                                     {{899, 578}, {822, 578}, {822, 501}},
                                     {{701, 578}, {778, 578}, {778, 501}}};
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(t[k][v].x, expected[k][v][0]) << k << " " << v;
            EXPECT_EQ(t[k][v].y, expected[k][v][1]) << k << " " << v;
        }
    zu::CenteringTriangles(1601, 1201, t);  // half sizes truncate
    EXPECT_EQ(t[0][0].x, 701);
    EXPECT_EQ(t[0][0].y, 622);
}

TEST(CalibrationPictures, ButtonsMatchTheHitTestAreas)
{
    zu::PicturePoint q[4];
    // The corners are in picture coordinates, so y 0..60 is the strip along the bottom of the
    // window. In the hit test the same strip is window y from H - 60 to H.
    zu::CloseButton(q);
    EXPECT_EQ(q[0].x, 0);
    EXPECT_EQ(q[0].y, 60);
    EXPECT_EQ(q[2].x, zu::kButtonWidth);
    EXPECT_EQ(q[2].y, 0);
    zu::NextButton(W, q);
    EXPECT_EQ(q[0].x, 1600);
    EXPECT_EQ(q[1].x, 1600 - zu::kButtonWidth);
    EXPECT_EQ(q[1].y, 60);
    EXPECT_TRUE(zu::PageHasNext(1));
    EXPECT_TRUE(zu::PageHasNext(2));
    EXPECT_FALSE(zu::PageHasNext(4));
    // Labels printed from y 65 with 32-pixel lines: baselines at 33.
    int y = zu::kLabelStartY;
    zu::TextLine line;
    // LayoutLines lowers y by the line height before it places a line, hence 65 - 32 = 33. The
    // start value is therefore one line above the first baseline.
    ASSERT_EQ(zu::LayoutLines("CLOSE", &y, zu::kLineHeight, &line, 1), 1);
    EXPECT_EQ(y, 33);
    EXPECT_EQ(zu::NextLabelX(W), 1520);
}

// The final y equals the baseline of the last line, so a caller can go on below the text from
// there. With no lines at all, y keeps its start value.
TEST(CalibrationPictures, LinesAreLaidOutDownwardsFromTheStart)
{
    struct Case {
        const char *text;
        int lines;
        int endY;        // from 100, 32 per line
        size_t lastLength;
    };
    const Case cases[] = {
        {"", 0, 100, 0},
        {"one", 1, 68, 3},
        {"one\n", 1, 68, 3},        // a final newline starts no line
        {"one\n\nthree", 3, 4, 5},  // an empty line still takes its place
        {"\n", 1, 68, 0},
    };
    for (const Case &k : cases) {
        zu::TextLine lines[8];
        int y = 100;
        const int count = zu::LayoutLines(k.text, &y, 32, lines, 8);
        EXPECT_EQ(count, k.lines) << k.text;
        EXPECT_EQ(y, k.endY) << k.text;
        if (count > 0) {
            EXPECT_EQ(lines[count - 1].length, k.lastLength) << k.text;
            EXPECT_EQ(lines[count - 1].baseline, k.endY) << k.text;
        }
    }
    // More lines than room: y still reaches the last baseline.
    zu::TextLine two[2];
    int y = 100;
    // The return value is the number of lines stored, while y moves for all four: 100 - 4 * 10 =
    // 60. A caller must use the count, not y, to know how much of the array is filled.
    EXPECT_EQ(zu::LayoutLines("a\nb\nc\nd", &y, 10, two, 2), 2);
    EXPECT_EQ(y, 60);
}

TEST(CalibrationPictures, PageTexts)
{
    char text[512];
    // The distance is given in millimetres and printed in metres with one decimal, rounded: 2079
    // becomes 2.1.
    zu::PageText(2, 700, text, sizeof text);
    EXPECT_STREQ(text, "The black lines should appear not slanted at 0.7 meter distance...");
    zu::PageText(2, 2079, text, sizeof text);
    EXPECT_STREQ(text, "The black lines should appear not slanted at 2.1 meter distance...");
    zu::PageText(4, 0, text, sizeof text);
    EXPECT_STREQ(text, "The cross should appear centered between the triangles...");
    zu::PageText(1, 0, text, sizeof text);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(std::string(text).rfind("In the 3D display's menu", 0), 0u);
    int y = 1200, lines = 0;
    zu::TextLine all[16];
    lines = zu::LayoutLines(text, &y, 32, all, 16);
    EXPECT_EQ(lines, 6);
    EXPECT_EQ(all[3].length, 0u);
    zu::PageText(8, 0, text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST(CalibrationPictures, StepControlSitsBelowTheText)
{
    // The light text of three lines drawn from H - 2 leaves yl = H - 98.
    int yl = H - 2;
    zu::TextLine lines[4];
    zu::LayoutLines("a\nb\nc", &yl, zu::kLineHeight, lines, 4);
    EXPECT_EQ(yl, H - 98);
    // The control hangs 30 pixels below the last baseline: 1102 - 30 = 1072. The arrows stand 23
    // pixels outside the first and last box, 60 - 23 = 37 and 60 + 92 * 16 + 23 = 1555.
    const zu::StepControl control = zu::StepControlLayout(W, 93, yl);
    EXPECT_EQ(control.minusY, H - 128);
    EXPECT_EQ(control.plusY, H - 128);
    EXPECT_EQ(control.x0, 60);
    EXPECT_EQ(control.minusX, 37);
    EXPECT_EQ(control.plusX, 1555);
    EXPECT_EQ(zu::StepControlLayout(1601, 93, yl).x0, 60);  // truncated

    struct Case {
        int k, step, reference;
        zu::PictureBox box;
    };
    const float y = H - 128;
    // Box k is centred at x0 + 16 * k, so box 5 is at 140 and box 7 at 172. Half the width is 2,
    // or 6 for the current step. Half the height is 8, or 17 for the current or reference step.
    const Case cases[] = {
        {0, 5, 7, {58, y - 8, 62, y + 8}},      // plain
        {5, 5, 7, {134, y - 17, 146, y + 17}},  // current: wide and high
        {7, 5, 7, {170, y - 17, 174, y + 17}},  // reference: high only
        {7, 7, 7, {166, y - 17, 178, y + 17}},  // both: the same as current
    };
    for (const Case &c : cases) {
        const zu::PictureBox box = zu::StepBox(control, c.k, c.step, c.reference);
        EXPECT_EQ(box.left, c.box.left) << c.k;
        EXPECT_EQ(box.bottom, c.box.bottom) << c.k;
        EXPECT_EQ(box.right, c.box.right) << c.k;
        EXPECT_EQ(box.top, c.box.top) << c.k;
    }

    zu::PicturePoint dark[3], light[3];
    int x = 0, labelY = 0;
    // The labels are offset differently for the two signs: "-" is 4 left and 25 above the arrow's
    // centre, "+" is 8 left and 22 above it.
    zu::MinusArrow(control, dark, light, &x, &labelY);
    EXPECT_EQ(dark[1].x, 37 - 22);
    EXPECT_EQ(dark[0].y, y - 20);
    EXPECT_EQ(light[2].x, 47);
    EXPECT_EQ(light[2].y, y + 17);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(labelY, H - 103);
    zu::PlusArrow(control, dark, light, &x, &labelY);
    EXPECT_EQ(dark[1].x, 1555 + 22);
    EXPECT_EQ(light[0].x, 1545);
    EXPECT_EQ(x, 1547);
    EXPECT_EQ(labelY, H - 106);
}

}  // namespace
