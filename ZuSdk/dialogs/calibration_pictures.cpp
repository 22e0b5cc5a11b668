// Geometry of the calibration pictures (see calibration_pictures.h).
#include "dialogs/calibration_pictures.h"

#include <cstdio>
#include <cstring>

namespace zu {

// Turns a window size and a page, view or step number into corner points, boxes and text lines,
// keeping no state between calls. The results chain: PageText fills a buffer, LayoutLines splits
// it and lowers the baseline, StepControlLayout hangs the control below that baseline, and StepBox
// and the two arrows place themselves from its result. The step count passed in has to be the one
// CalibrationStart computed, or boxes and steps disagree.
void StripeQuad(int width, int height, PictureVertex quad[4])
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // One period of s spans two columns, so neighbouring pixels alternate;
    // each row starts half a period later, and over the whole height the
    // pattern drifts by one more texel, which makes one row band mid-grey.
    quad[0] = {0.0f, 0.0f, 0.275f, 0.5f};
    quad[1] = {w, 0.0f, 0.5f * w + 0.275f, 0.5f};
    // s must stay linear over the quad: this corner is the sum of its two neighbours minus the
    // first. For 800 x 600 that is 400.275 + 300.775 - 0.275 = 700.775. Changing one corner alone
    // would bend the pattern along the diagonal where the quad is split.
    quad[2] = {w, h, 0.5f * (w + h) + 0.775f, 0.5f};
    quad[3] = {0.0f, h, 0.5f * h + 0.775f, 0.5f};
}

int GreyBarCount(int width)
{
    // Keeps the count from going negative for widths far below zero.
    if (width <= kGreyBarFirst)
        return 0;
    // Rounds up. Width 1024 gives 1167 / 128 = 9 bars, the last starting at 1008; width 112 gives
    // 1, as a bar starting exactly on the edge does not count.
    return (width - kGreyBarFirst + kGreyBarPeriod - 1) / kGreyBarPeriod;
}

void ViewColumnGap(int view, int width, int *left, int *right)
{
    const int hw = width / 2;
    // Runs from 80 for view 0 to -80 for view 8. With width 1024 the gaps are [592, 608) for view
    // 0, [496, 528) for view 4 and [416, 432) for view 8, so the views mirror each other and the
    // middle one is twice as wide.
    const int o = 80 - 20 * view;
    if (o > 0) {
        *left = hw + o;
        *right = hw + o + 16;
    } else if (o == 0) {
        *left = hw - 16;
        *right = hw + 16;
    } else {
        *left = hw + o - 16;
        *right = hw + o;
    }
}

int ViewFirstBandTop(int view, int height)
{
    // Nine views of 16 pixels make one band period, so the subtraction removes whole periods.
    // Height 600, view 4: 300 - 216 + 16 * (4 - 18) = -140; the tops continue 4, 148, 292, and the
    // gap from 292 to 308 is centred on 300.
    const int hh = height / 2;
    // The band sequence starts so that the middle view's gap is centred.
    return hh - 216 + 16 * (view - 9 * (hh / kBandPeriod));
}

int ViewBandCount(int view, int height)
{
    const int first = ViewFirstBandTop(view, height);
    const int end = height + kBandPeriod;
    // Rounds up over whole periods. Height 600, view 4: (744 + 140 - 1) / 144 + 1 = 7 bands, the
    // last top at 724, whose band still reaches down into the window.
    return first < end ? (end - first - 1) / kBandPeriod + 1 : 0;
}

void CenteringTriangles(int width, int height, PicturePoint triangles[4][3])
{
    const float hw = static_cast<float>(width / 2);
    const float hh = static_cast<float>(height / 2);
    // Right angles towards the centre; a cross 44 pixels wide stays free.
    const float sx[4] = {-1, 1, 1, -1};
    const float sy[4] = {1, 1, -1, -1};
    // Runs clockwise from the upper left. Mirroring flips the winding from one triangle to the
    // next, so face culling would drop two of the four.
    for (int k = 0; k < 4; ++k) {
        triangles[k][0] = {hw + sx[k] * 99, hh + sy[k] * 22};
        triangles[k][1] = {hw + sx[k] * 22, hh + sy[k] * 22};
        triangles[k][2] = {hw + sx[k] * 22, hh + sy[k] * 99};
    }
}

void CloseButton(PicturePoint quad[4])
{
    const float w = kButtonWidth, h = kButtonHeight;
    quad[0] = {0, h};
    quad[1] = {w, h};
    quad[2] = {w, 0};
    quad[3] = {0, 0};
}

// Mirrors CloseButton, so its corners wind the opposite way. The width and height are the
// constants CalibrationHitTest uses, which keeps picture and click area together.
void NextButton(int width, PicturePoint quad[4])
{
    const float right = static_cast<float>(width);
    const float left = right - kButtonWidth, h = kButtonHeight;
    quad[0] = {right, h};
    quad[1] = {left, h};
    quad[2] = {left, 0};
    quad[3] = {right, 0};
}

// Has to agree with the page test in CalibrationHitTest, or a drawn NEXT would not react.
bool PageHasNext(uint32_t page) { return page < kPageCentering; }

int NextLabelX(int width) { return width - 80; }

void PageText(uint32_t page, uint32_t viewDistance, char *text, size_t size)
{
    if (size == 0)
        return;
    text[0] = 0;
    if (page == kPagePixelAccuracy) {
        std::snprintf(text, size, "%s",
                      "In the 3D display's menu you can adjust these two parameters:\n"
                      "- CLOCK FREQUENCY is fine, when the dark horizontal band has no swellings.\n"
                      "- PHASE is fine, when the dark horizontal band is thin and flicker-free.\n"
                      "\n"
                      "When connected via DVI cable, the 3D display should always look fine.\n"
                      "When connected via VGA cable, try the 3D display's autoadjust function "
                      "first.");
    } else if (page == kPageDistance) {
        // The float constant lies slightly above 0.001, which lifts ties: 250 becomes 0.25000001
        // and prints as 0.3.
        const double metres = viewDistance * static_cast<double>(0.001f);
        std::snprintf(text, size,
                      "The black lines should appear not slanted at %3.1f meter distance...",
                      metres);
    } else if (page == kPageCentering) {
        std::snprintf(text, size, "%s", "The cross should appear centered between the triangles...");
    }
}

// The stored lines point into text, so text must outlive them. Starting at y = 65 with height 32,
// "a\nb" gets baselines 33 and 1; empty text leaves *y alone.
int LayoutLines(const char *text, int *y, int lineHeight, TextLine *lines, int max)
{
    int count = 0;
    const char *p = text;
    while (*p != 0) {
        const char *end = std::strchr(p, '\n');
        const size_t length = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        *y -= lineHeight;
        // Lines past max are dropped but still lower *y, so whatever is placed below clears the
        // whole text.
        if (count < max)
            lines[count] = {p, length, *y};
        ++count;
        if (end == nullptr)
            break;
        p = end + 1;
    }
    return count < max ? count : max;
}

StepControl StepControlLayout(int width, int stepCount, int yl)
{
    StepControl control;
    control.minusY = control.plusY = yl - 30;
    // Width 1024 with 57 steps gives x0 = 60, minusX = 37 and plusX = 979, each arrow 23 pixels
    // beyond the centre of its end box (60 and 956).
    control.x0 = (width - 16 * stepCount + 8) / 2;
    control.minusX = control.x0 - 23;
    control.plusX = control.x0 + 16 * stepCount + 7;
    return control;
}

PictureBox StepBox(const StepControl &control, int k, int step, int referenceStep)
{
    const float c = static_cast<float>(control.x0 + 16 * k);
    const float y = static_cast<float>(control.minusY);
    PictureBox box = {c - 2, y - 8, c + 2, y + 8};
    // The current step is tested first, so it keeps its wide box when it is also the reference
    // step, which is otherwise just taller.
    if (k == step) {
        box = {c - 6, y - 17, c + 6, y + 17};
    } else if (k == referenceStep) {
        box.bottom = y - 17;
        box.top = y + 17;
    }
    return box;
}

// The base lies 11 pixels left of box 0's centre and so clears even a current box, whose dark rim
// reaches 8. The label y is a starting value that is lowered by a line height before printing.
void MinusArrow(const StepControl &control, PicturePoint dark[3], PicturePoint light[3],
                int *labelX, int *labelY)
{
    const float mx = static_cast<float>(control.minusX);
    const float my = static_cast<float>(control.minusY);
    dark[0] = {mx + 12, my - 20};
    dark[1] = {mx - 22, my};
    dark[2] = {mx + 12, my + 20};
    light[0] = {mx + 10, my - 17};
    light[1] = {mx - 18, my};
    light[2] = {mx + 10, my + 17};
    *labelX = control.minusX - 4;
    *labelY = control.minusY + 25;
}

void PlusArrow(const StepControl &control, PicturePoint dark[3], PicturePoint light[3],
               int *labelX, int *labelY)
{
    const float px = static_cast<float>(control.plusX);
    const float py = static_cast<float>(control.plusY);
    dark[0] = {px - 12, py - 20};
    dark[1] = {px + 22, py};
    dark[2] = {px - 12, py + 20};
    light[0] = {px - 10, py - 17};
    light[1] = {px + 18, py};
    light[2] = {px - 10, py + 17};
    *labelX = control.plusX - 8;
    *labelY = control.plusY + 22;
}

}  // namespace zu
