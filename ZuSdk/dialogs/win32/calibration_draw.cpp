// The calibration pictures in OpenGL: every position comes from
// calibration_pictures.h; this file only issues the drawing calls.
#include <windows.h>
#include <GL/gl.h>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "dialogs/calibration_checks.h"
#include "dialogs/calibration_pictures.h"
#include "dialogs/ogl_mask.h"
#include "dialogs/win32/calibration_dialog.h"

namespace zu {

namespace {

// Upper limit on the lines one PrintLines call can lay out.
constexpr int kMaxLines = 16;

void Light() { glColor3f(0.7f, 1.0f, 1.0f); }
void Dark() { glColor3f(0.0f, 0.0f, 0.3f); }

// The corners must run around the outline. The row by row order used for the mask corners would
// give a crossed shape.
void Quad(const PicturePoint quad[4])
{
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k)
        glVertex2f(quad[k].x, quad[k].y);
    glEnd();
}

void Box(const PictureBox &box)
{
    glBegin(GL_QUADS);
    glVertex2f(box.left, box.top);
    glVertex2f(box.right, box.top);
    glVertex2f(box.right, box.bottom);
    glVertex2f(box.left, box.bottom);
    glEnd();
}

void Triangle(const PicturePoint triangle[3])
{
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; ++k)
        glVertex2f(triangle[k].x, triangle[k].y);
    glEnd();
}

void CommonState(int width, int height)
{
    // Must equal kFontListBase in calibration_dialog.cpp, or PrintLines would call lists that were
    // never made.
    glListBase(1000);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with y counted upward from the bottom edge. Text therefore moves down
    // the screen as its y decreases.
    glOrtho(0, width, 0, height, -1, 1);
    glViewport(0, 0, width, height);
    // Without the depth test, later shapes cover earlier ones, which the outlines and labels
    // depend on.
    const GLenum off[] = {GL_LIGHTING, GL_DEPTH_TEST, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                          GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q, GL_TEXTURE_1D};
    for (GLenum capability : off)
        glDisable(capability);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glRenderMode(GL_RENDER);
    glDisable(GL_BLEND);
}

void DrawPixelAccuracy(const CalibrationState &cal)
{
    const int width = cal.windowWidth, height = cal.windowHeight;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, cal.stripeTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    PictureVertex quad[4];
    StripeQuad(width, height, quad);
    // Modulating with white leaves the stripe texture's colours unchanged.
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (const PictureVertex &v : quad) {
        glTexCoord2f(v.s, v.t);
        glVertex2f(v.x, v.y);
    }
    glEnd();
    // Name 0 has no image, and OpenGL ignores an incomplete texture, so the grey bars and the text
    // come out in plain colour although GL_TEXTURE_2D stays enabled.
    glBindTexture(GL_TEXTURE_2D, 0);
    glColor3f(0.5f, 0.5f, 0.5f);
    const float h = static_cast<float>(height);
    for (int k = 0; k < GreyBarCount(width); ++k) {
        // Bar k starts k periods to the right of the first one and spans the full window height.
        const float x = static_cast<float>(kGreyBarFirst + k * kGreyBarPeriod);
        const PicturePoint bar[4] = {{x, 0}, {x + kGreyBarWidth, 0}, {x + kGreyBarWidth, h}, {x, h}};
        Quad(bar);
    }
}

// One band quad of a view, each vertex with the mask coordinate of its own
// position; lines are the check lines of its four vertices.
bool BandQuad(ZuHandle *display, float left, float right, float bottom, float top,
              const uint32_t lines[4])
{
    // Runs around the quad for GL_QUADS, unlike the corner order in UpdateMask. That is harmless
    // here because each vertex looks up its own coordinate by position.
    const PicturePoint corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        float s = 0, t = 0;
        if (TraceCheck(ZU_ERR_FAILED, kSrcZuDisDlg, lines[k],
                       OglMaskTexCoord(display, corners[k].x, corners[k].y, &s, &t, true) ? 0 : 1) !=
            0) {
            // The open glBegin has to be ended before leaving, since most OpenGL calls are errors
            // inside it.
            glEnd();
            return false;
        }
        // Must precede glVertex2f, which takes the texture coordinate current at that moment.
        glTexCoord2f(s, t);
        glVertex2f(corners[k].x, corners[k].y);
    }
    glEnd();
    return true;
}

bool DrawViews(const CalibrationState &cal)
{
    const int width = cal.windowWidth, height = cal.windowHeight;
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    // Views are added together: each colour channel gains the new view's light and is limited to
    // 1, so a later view does not wipe out an earlier one.
    glBlendFunc(GL_ONE, GL_ONE);
    glClearColor(0, 0, 0, 1);
    // Needed because of the additive blending; leftovers in the back buffer would otherwise be
    // added to the new picture.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < kViews; ++i) {
        uint32_t texture = 0;
        // Has to run before the bands of this view, because BandQuad interpolates between the
        // coordinates OglMaskUse left in the record. They are not wanted here directly, hence the
        // null.
        if (TraceCheck(ZU_ERR_FAILED, kSrcZuDisDlg, kCalViewMask,
                       OglMaskUse(cal.display, cal.windowBounds[i], cal.windowBounds[i + 1],
                                  nullptr, &texture)
                           ? 0
                           : 1) != 0)
            return false;
        glBindTexture(GL_TEXTURE_2D, texture);
        glColor3f(1.0f, 1.0f, 1.0f);
        int gapLeft = 0, gapRight = 0;
        // Each band is drawn in two pieces, from 0 to gapLeft and from gapRight to the window
        // width, leaving the column between them free.
        ViewColumnGap(i, width, &gapLeft, &gapRight);
        const int first = ViewFirstBandTop(i, height);
        for (int band = 0; band < ViewBandCount(i, height); ++band) {
            const float top = static_cast<float>(first + band * kBandPeriod);
            const float bottom = top - kBandHeight;
            if (!BandQuad(cal.display, 0, static_cast<float>(gapLeft), bottom, top, kCalLeftQuad) ||
                !BandQuad(cal.display, static_cast<float>(gapRight), static_cast<float>(width),
                          bottom, top, kCalRightQuad))
                return false;
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The triangles, buttons and text that follow must replace the picture, not add to it.
    glDisable(GL_BLEND);
    return true;
}

void DrawTriangles(const CalibrationState &cal)
{
    PicturePoint triangles[4][3];
    CenteringTriangles(cal.windowWidth, cal.windowHeight, triangles);
    glColor3f(0.7f, 0.7f, 0.7f);
    for (const auto &triangle : triangles)
        Triangle(triangle);
}

// Buttons, labels and the outlined page text; returns the last baseline of
// the light text.
int DrawButtonsAndText(const DisplayDialogState *state)
{
    const CalibrationState &cal = state->calibration;
    const int width = cal.windowWidth, height = cal.windowHeight;
    const bool next = PageHasNext(cal.page);
    PicturePoint quad[4];
    glColor3f(0.0f, 0.0f, 0.4f);
    CloseButton(quad);
    Quad(quad);
    if (next) {
        NextButton(width, quad);
        Quad(quad);
    }
    Light();
    // PrintLines lowers y, so it is set again before the second label to put both on the same
    // height.
    int y = kLabelStartY;
    PrintLines("CLOSE", kCloseLabelX, &y, kLineHeight);
    if (next) {
        y = kLabelStartY;
        PrintLines("NEXT", NextLabelX(width), &y, kLineHeight);
    }
    char text[512];
    PageText(cal.page, state->usage.viewDistance, text, sizeof text);
    int lastBaseline = height;
    // The passes repeat the same text at different offsets, and a later pass covers an earlier
    // one. Each pass overwrites lastBaseline, so the last table entry decides what is returned.
    for (const TextPass &pass : kPageTextPasses) {
        if (pass.light)
            Light();
        else
            Dark();
        // In a window 1080 high, a pass 40 below the top starts at 1040, and its first baseline is
        // one line height lower.
        y = height - pass.yBelowTop;
        PrintLines(text, pass.x, &y, kLineHeight);
        lastBaseline = y;
    }
    return lastBaseline;
}

void DrawStepControl(CalibrationState *cal, int yl)
{
    const int n = cal->stepCount;
    const StepControl control = StepControlLayout(cal->windowWidth, n, yl);
    // The arrow positions outlive the drawing in the state, which Click hands to
    // CalibrationHitTest.
    cal->minusX = control.minusX;
    cal->minusY = control.minusY;
    cal->plusX = control.plusX;
    cal->plusY = control.plusY;
    for (int k = 0; k < n; ++k) {
        const PictureBox box = StepBox(control, k, cal->step, cal->referenceStep);
        Dark();
        // The dark box is 2 pixels larger on each side and drawn first, so it remains visible as a
        // border around the light one.
        Box({box.left - 2, box.bottom - 2, box.right + 2, box.top + 2});
        Light();
        Box(box);
    }
    PicturePoint dark[3], light[3];
    int labelX = 0, labelY = 0;
    // Dark triangle, light triangle, dark sign: this order leaves an outlined arrow with its label
    // on top.
    MinusArrow(control, dark, light, &labelX, &labelY);
    Dark();
    Triangle(dark);
    Light();
    Triangle(light);
    Dark();
    PrintLines("-", labelX, &labelY, kLineHeight);
    PlusArrow(control, dark, light, &labelX, &labelY);
    Dark();
    Triangle(dark);
    Light();
    Triangle(light);
    Dark();
    PrintLines("+", labelX, &labelY, kLineHeight);
}

}  // namespace

void PrintLines(const char *text, int x, int *y, int lineHeight)
{
    TextLine lines[kMaxLines];
    // Also moves *y to the position after the text, which DrawButtonsAndText uses to place the
    // step control.
    const int count = LayoutLines(text, y, lineHeight, lines, kMaxLines);
    for (int k = 0; k < count; ++k) {
        // The raster position also captures the current colour, so callers must choose Light or
        // Dark before printing.
        glRasterPos2i(x, lines[k].baseline);
        if (lines[k].length != 0)
            glCallLists(static_cast<GLsizei>(lines[k].length), GL_UNSIGNED_BYTE, lines[k].start);
    }
}

int DrawCalibrationPage(DisplayDialogState *state)
{
    CalibrationState &cal = state->calibration;
    CommonState(cal.windowWidth, cal.windowHeight);
    // Only these two pages show the views and the step control, and only they can make the
    // function return 0.
    const bool steps = cal.page == kPageDistance || cal.page == kPageCentering;
    if (cal.page == kPagePixelAccuracy)
        DrawPixelAccuracy(cal);
    else if (steps && !DrawViews(cal))
        return 0;
    if (cal.page == kPageCentering)
        DrawTriangles(cal);
    // The text comes before the step control because the control's layout starts from the text's
    // last baseline.
    const int yl = DrawButtonsAndText(state);
    if (steps)
        DrawStepControl(&cal, yl);
    return 1;
}

}  // namespace zu
