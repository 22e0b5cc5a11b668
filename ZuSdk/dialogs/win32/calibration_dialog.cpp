// The calibration window's procedure: set-up of the OpenGL surface, font
// lists, stripe texture and display handle; paint; page sequence; step
// controls; clean-up. The arithmetic is in calibration_steps.h, the pictures
// in calibration_draw.cpp.
#include "dialogs/win32/calibration_dialog.h"

#include <GL/gl.h>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "dialogs/calibration_checks.h"
#include "dialogs/calibration_steps.h"
#include "dialogs/ogl_mask.h"

namespace zu {

namespace {

constexpr UINT kPaintMessage = WM_USER + 1;
// Must equal the glListBase value in calibration_draw.cpp. The lists start at character 0, so "A",
// code 65, is list 1065.
constexpr uint32_t kFontListBase = 1000;
constexpr unsigned int kCalibrationDistanceWord = 0xA0000000u;  // own distance, 2^n rows, variant 2

CalibrationState &Cal(DisplayDialogState *state) { return state->calibration; }

// Resources are released before EndDialog, so messages that arrive while the dialog is ending find
// a null context and device context and do nothing with them. The dialog result is -1 when an
// error message was recorded, else 1.
void Close(DisplayDialogState *state, HWND window)
{
    CalibrationCleanup(state, window);
    EndDialog(window, state->errorMessage[0] != 0 ? -1 : 1);
}

// 0, or the number of the first step of the OpenGL surface that failed.
uint32_t MakeSurface(CalibrationState &cal, HWND window)
{
    HDC dc = GetDC(window);
    // Each handle is stored before it is checked, so that CalibrationCleanup can give back
    // whatever a partly failed set-up obtained.
    cal.dc = dc;
    if (dc == nullptr)
        return 1;
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    // Double buffering is required because Paint shows a finished page with SwapBuffers.
    descriptor.dwFlags = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL |
                         PFD_GENERIC_ACCELERATED;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc, &descriptor);
    if (format == 0)
        return 2;
    // The pixel format has to be set before the context is created, since a rendering context
    // takes the format of its device context.
    if (!SetPixelFormat(dc, format, &descriptor))
        return 3;
    HGLRC context = wglCreateContext(dc);
    cal.glContext = context;
    if (context == nullptr)
        return 5;
    // The font lists and textures made later in SetUp belong to whichever context is current.
    if (!wglMakeCurrent(dc, context))
        return 6;
    return 0;
}

// Glyphs without pixels (the space among them) may be recorded as a bitmap
// call with a null image, which some OpenGL drivers drop from a display list
// together with its advance, so that words run together. Each such glyph's
// list is recorded again with a non-null image of no size and the glyph's
// advance, for the font selected into dc.
void KeepEmptyGlyphAdvances(HDC dc)
{
    static const GLubyte kNoPixels[4] = {0, 0, 0, 0};
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    for (UINT c = 0; c < 256; ++c) {
        GLYPHMETRICS metrics;
        const DWORD size = GetGlyphOutlineA(dc, c, GGO_BITMAP, &metrics, 0, nullptr, &identity);
        if (size != 0)
            continue;   // a glyph with pixels, or none in the font (GDI_ERROR)
        glNewList(kFontListBase + c, GL_COMPILE);
        glBitmap(0, 0, 0.0f, 0.0f, static_cast<GLfloat>(metrics.gmCellIncX),
                 static_cast<GLfloat>(metrics.gmCellIncY), kNoPixels);
        glEndList();
    }
}

// 0, or the number of the first step of the font lists that failed.
uint32_t MakeFontLists(CalibrationState &cal)
{
    HDC dc = static_cast<HDC>(cal.dc);
    HFONT font = CreateFontA(31, 0, 0, 0, 900, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                             CLIP_TT_ALWAYS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    cal.font = font;
    if (font == nullptr)
        return 1;
    HGDIOBJ previous = SelectObject(dc, font);
    if (previous == nullptr)
        return 2;
    const BOOL lists = wglUseFontBitmapsA(dc, 0, 255, kFontListBase);
    if (lists)
        KeepEmptyGlyphAdvances(dc);
    SelectObject(dc, previous);
    if (!lists)
        return 3;
    if (!DeleteObject(font))
        return 4;
    cal.font = nullptr;
    return 0;
}

// 0, or the number of the first step of the display handle that failed.
uint32_t OpenDisplay(DisplayDialogState *state, DisplayInfo *info)
{
    CalibrationState &cal = Cal(state);
    ZuHandle *created = ZuDisNew(static_cast<int>(state->type));
    if (created == nullptr)
        return 1;
    // The window's reference is taken before the creating one is given up at the end. On each path
    // after this, one reference remains in cal.display for CalibrationCleanup.
    ZuHandleDup(created);
    if (cal.display != nullptr)
        ZuHandleDel(cal.display);
    cal.display = created;
    uint32_t result = 0;
    // A result of 1 from the attach does not prove that a record exists; if memory ran out, the
    // first OglMaskBuild fails instead.
    if (!OglMaskAttach(cal.display, 9))
        result = 2;
    else if (!ZuDisInfo(cal.display, info))
        result = 3;
    ZuHandleDel(created);  // the window keeps its own reference
    return result;
}

// Set-up; false when the window has been closed on a failed check.
bool SetUp(DisplayDialogState *state, HWND window)
{
    CalibrationState &cal = Cal(state);
    SetWindowPos(window, nullptr, cal.windowX, cal.windowY, cal.windowWidth, cal.windowHeight,
                 SWP_NOZORDER);
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state->icon));
    SetWindowTextW(window, L"3D Display Calibration");

    DisplayInfo info;
    // The order matters: the fonts need the current context that MakeSurface leaves behind, and
    // the second check is skipped when the first one fails.
    if (TraceCheck(ZU_ERR_GL_SURFACE, kSrcZuDisDlg, kCalSurface, MakeSurface(cal, window)) != 0 ||
        TraceCheck(ZU_ERR_GL_FONT, kSrcZuDisDlg, kCalFont, MakeFontLists(cal)) != 0) {
        Close(state, window);
        return false;
    }
    // Two texels, black and white, both with alpha 0.
    static const unsigned char kStripe[8] = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00};
    OglTextureUpload(kGlRgba8, 2, 1, kStripe, &cal.stripeTexture);
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuDisDlg, kCalDisplay, OpenDisplay(state, &info)) != 0) {
        Close(state, window);
        return false;
    }
    // Comes last because info is filled only by the final step of OpenDisplay.
    CalibrationStart(&cal, info.defaultDistance);
    return true;
}

// 0, or the number of the first step of the mask update that failed.
uint32_t UpdateMask(DisplayDialogState *state)
{
    CalibrationState &cal = Cal(state);
    const float w = static_cast<float>(cal.windowWidth);
    const float h = static_cast<float>(cal.windowHeight);
    // Lower left, lower right, upper left, upper right, the order OglMaskRectangle expects. The
    // values match the pixel projection set in CommonState, so drawn positions can be passed to
    // OglMaskTexCoord unchanged.
    const float corners[8] = {0, 0, w, 0, 0, h, w, h};
    const unsigned int counts[1] = {9};
    const float *const lists[1] = {cal.windowBounds};
    // The handle receives the current usage before the mask is built from that handle.
    if (!ZuDis2Uset(cal.display, &state->usage))
        return 1;
    if (!OglMaskBuild(cal.display, corners, 1, counts, lists, kCalibrationDistanceWord))
        return 2;
    return 0;
}

void Paint(DisplayDialogState *state, HWND window)
{
    CalibrationState &cal = Cal(state);
    if (cal.glContext == nullptr)
        return;  // a paint request that outlived the window's resources
    // The flag is cleared only after a successful update. A failed one closes the window, so no
    // page is drawn with an outdated mask.
    if (cal.maskDirty) {
        if (TraceCheck(ZU_ERR_FAILED, kSrcZuDisDlg, kCalMask, UpdateMask(state)) != 0) {
            Close(state, window);
            return;
        }
        cal.maskDirty = false;
    }
    if (!DrawCalibrationPage(state)) {
        Close(state, window);
        return;
    }
    SwapBuffers(static_cast<HDC>(cal.dc));
    // With a countdown of 2, two paints leave 1 and 0, and the third reaches -1 and settles the
    // window. Resetting to 0 makes each later paint settle at once.
    if (--cal.paintCountdown < 0) {
        SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // IDC_ARROW
        ValidateRect(window, nullptr);
        cal.paintCountdown = 0;
    }
}

void GoToPage(DisplayDialogState *state, HWND window, uint32_t page)
{
    // NEXT doubles the page number, so from 1 it goes to 2, 4 and then 8, the finished page. The
    // page is set before closing because the opener reads it; a close after a failed check leaves
    // it unchanged.
    if (page >= kPageFinished) {
        Cal(state).page = kPageFinished;
        Close(state, window);
        return;
    }
    if (CalibrationEnterPage(&Cal(state), &state->usage, page))
        InvalidateRect(window, nullptr, FALSE);
}

// A refused step returns FALSE and causes no repaint.
BOOL Step(DisplayDialogState *state, HWND window, int delta)
{
    if (!CalibrationStep(&Cal(state), &state->usage, delta))
        return FALSE;
    InvalidateRect(window, nullptr, FALSE);
    return TRUE;
}

BOOL Click(DisplayDialogState *state, HWND window, LPARAM lParam)
{
    // The words are signed: 0xFFFF means -1, a point just outside the window, not 65535.
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    switch (CalibrationHitTest(Cal(state), x, y)) {
    case CalibrationHit::kClose: GoToPage(state, window, kPageFinished); return TRUE;
    case CalibrationHit::kNext: GoToPage(state, window, Cal(state).page * 2); return TRUE;
    case CalibrationHit::kMinus: return Step(state, window, -1);
    case CalibrationHit::kPlus: return Step(state, window, +1);
    case CalibrationHit::kNone: break;
    }
    return FALSE;
}

BOOL Command(DisplayDialogState *state, HWND window, WPARAM wParam)
{
    // The dialog manager sends IDOK for Enter and IDCANCEL for Escape, so these keys act like NEXT
    // and CLOSE.
    switch (LOWORD(wParam)) {
    case IDOK: GoToPage(state, window, Cal(state).page * 2); return TRUE;
    case IDCANCEL: GoToPage(state, window, kPageFinished); return TRUE;
    }
    return FALSE;
}

void Help(DisplayDialogState *state, HWND window)
{
    CalibrationState &cal = Cal(state);
    wchar_t topic[32] = {};
    const char *name = CalibrationHelpTopic(cal.page);
    // Copies at most 31 characters; the zeroed array supplies the terminator.
    for (size_t k = 0; name[k] != 0 && k + 1 < sizeof topic / sizeof topic[0]; ++k)
        topic[k] = static_cast<wchar_t>(name[k]);
    // The viewer takes the focus when it opens; that must not end the
    // calibration.
    cal.helpShowing = true;
    ShowHelpW(window, state->helpPath, topic);
    cal.helpShowing = false;
}

}  // namespace

INT_PTR CALLBACK CalibrationDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state pointer travels in the creation parameter and is kept with the window. Messages
    // that arrive before WM_INITDIALOG find null and get default handling.
    if (message == WM_INITDIALOG)
        SetWindowLongPtrA(window, DWLP_USER, lParam);
    DisplayDialogState *state =
        reinterpret_cast<DisplayDialogState *>(GetWindowLongPtrA(window, DWLP_USER));
    if (state == nullptr)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        // The result can be ignored, because a failed SetUp has already closed the dialog.
        SetUp(state, window);
        return TRUE;
    case WM_PAINT:
    case WM_SHOWWINDOW:
        // Drawing is left to the posted message, so it runs from the queue and not inside the
        // system's own paint or show handling.
        PostMessageA(window, kPaintMessage, 0, 0);
        return FALSE;
    case kPaintMessage:
        Paint(state, window);
        return TRUE;
    case WM_KEYDOWN:
        if (wParam == VK_ADD)
            return Step(state, window, +1);
        if (wParam == VK_SUBTRACT)
            return Step(state, window, -1);
        return FALSE;
    case WM_LBUTTONDOWN:
        return Click(state, window, lParam);
    case WM_COMMAND:
        return Command(state, window, wParam);
    // Losing the focus ends the calibration as CLOSE does, with the finished page set.
    case WM_KILLFOCUS:
        // Only a live window closes; closing itself also takes the focus.
        if (!Cal(state).helpShowing && Cal(state).dc != nullptr)
            GoToPage(state, window, kPageFinished);
        return TRUE;
    case WM_HELP:
        Help(state, window);
        return FALSE;
    }
    return FALSE;
}

void CalibrationCleanup(DisplayDialogState *state, HWND window)
{
    // Every handle is tested and then set to null, so this works after a partial set-up and does
    // nothing when called a second time.
    CalibrationState &cal = Cal(state);
    if (cal.glContext != nullptr) {
        // Textures go while their context is current, the context before
        // the device context.
        if (cal.display != nullptr)
            OglMaskRelease(cal.display);
        if (cal.stripeTexture != 0) {
            OglTextureDelete(cal.stripeTexture);
            cal.stripeTexture = 0;
        }
        // The context is released from the thread before it is deleted; its font lists go with it.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(static_cast<HGLRC>(cal.glContext));
        cal.glContext = nullptr;
    }
    if (cal.dc != nullptr) {
        ReleaseDC(window, static_cast<HDC>(cal.dc));
        cal.dc = nullptr;
    }
    // Still set only when MakeFontLists failed part of the way.
    if (cal.font != nullptr) {
        DeleteObject(static_cast<HFONT>(cal.font));
        cal.font = nullptr;
    }
    if (cal.display != nullptr) {
        ZuHandleDel(cal.display);
        cal.display = nullptr;
    }
}

}  // namespace zu
