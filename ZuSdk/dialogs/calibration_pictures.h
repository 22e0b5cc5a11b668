// Where the calibration pictures put things: the geometry of every page, in
// picture coordinates (pixels, origin at the bottom left, y upward), for a
// window of W x H pixels. The OpenGL drawing only emits what these return.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dialogs/calibration_steps.h"
#include "dialogs/dialog_state.h"

namespace zu {

constexpr int kLineHeight = 32;  // text lines and labels are 32 pixels apart
constexpr int kViews = 9;        // views of one period drawn on pages 2 and 4

struct PicturePoint {
    float x, y;
};
struct PictureVertex {
    float x, y;  // position
    float s, t;  // texture coordinate
};
struct PictureBox {
    float left, bottom, right, top;
};

// ---- Pixel accuracy page ---------------------------------------------------

// The window-covering quad over the stripe texture, corners (0, 0), (W, 0),
// (W, H), (0, H).
void StripeQuad(int width, int height, PictureVertex quad[4]);

// Grey bars: 32 pixels wide every 128 pixels, the first centred on x = 0.
constexpr int kGreyBarFirst = -16;
constexpr int kGreyBarPeriod = 128;
constexpr int kGreyBarWidth = 32;
// The number of bars that start left of the right edge.
int GreyBarCount(int width);

// ---- Distance and centering pages -----------------------------------------

// Horizontal gap [left, right) that view i (0..8) leaves out.
void ViewColumnGap(int view, int width, int *left, int *right);

// Bands of a view: 128 pixels high, one every 144 pixels.
constexpr int kBandHeight = 128;
constexpr int kBandPeriod = 144;
// Top of the first band of view i.
int ViewFirstBandTop(int view, int height);
// Number of bands of view i (tops from the first while below H + 144).
int ViewBandCount(int view, int height);

// The four grey triangles of the centering page around the window's centre.
void CenteringTriangles(int width, int height, PicturePoint triangles[4][3]);

// ---- Every page ------------------------------------------------------------

// Button areas: CLOSE at the bottom left, NEXT (pages 1 and 2) at the bottom
// right; quads in drawing order.
void CloseButton(PicturePoint quad[4]);
void NextButton(int width, PicturePoint quad[4]);
bool PageHasNext(uint32_t page);
// Where the labels are printed from (PrintLines' x and starting y).
constexpr int kCloseLabelX = 9;
constexpr int kLabelStartY = 65;
int NextLabelX(int width);

// The page's text; page 2 states the distance in metres.
void PageText(uint32_t page, uint32_t viewDistance, char *text, size_t size);

// The outlined page text: four dark passes, then the light one, each
// PrintLines from (x, H - yBelowTop).
struct TextPass {
    int x;
    int yBelowTop;
    bool light;
};
constexpr TextPass kPageTextPasses[5] = {
    {5, 0, false}, {9, 4, false}, {5, 4, false}, {9, 0, false}, {7, 2, true}};

// One line of a PrintLines text: its characters and baseline.
struct TextLine {
    const char *start;
    size_t length;
    int baseline;
};
// Splits text into "\n"-separated lines, lowering *y by lineHeight for each
// (a final "\n" starts no line); stores at most max lines and returns the
// number of lines. *y ends at the baseline of the last line.
int LayoutLines(const char *text, int *y, int lineHeight, TextLine *lines, int max);

// ---- Step control (pages 2 and 4) ------------------------------------------

struct StepControl {
    int x0;            // centre of box 0
    int minusX, minusY;
    int plusX, plusY;
};
// Layout for N steps below the page text whose last baseline is yl.
StepControl StepControlLayout(int width, int stepCount, int yl);
// Box k (light part); the dark part is 2 pixels larger on every side.
PictureBox StepBox(const StepControl &control, int k, int step, int referenceStep);
// The two arrows: dark triangle, light triangle, and where their labels
// ("-", "+") are printed from.
void MinusArrow(const StepControl &control, PicturePoint dark[3], PicturePoint light[3],
                int *labelX, int *labelY);
void PlusArrow(const StepControl &control, PicturePoint dark[3], PicturePoint light[3],
               int *labelX, int *labelY);

}  // namespace zu
