// The configuration dialog's procedure: each message is handed to a small
// handler. The first error message written ends the dialog and is shown in
// the library's error dialog once this one has ended.
#include "dialogs/win32/config_dialog.h"

#include "ZuSdk.h"
#include "diag/trace.h"
#include "dialogs/config_checks.h"
#include "dialogs/config_text.h"
#include "dialogs/monitor_layout.h"
#include "dialogs/win32/calibration_dialog.h"
#include "resource.h"

namespace zu {

namespace {

// Runs the dialog as edits to one DisplayDialogState, whose address arrives with WM_INITDIALOG and
// is kept in the window's DWLP_USER. Start loads the texts, the monitors and the configured type;
// choosing a type, clicking the schematic and calibrating then change the record in place, and
// closing hands its type and usage to ZuDis2Conf. Handlers return no failure code: they fill
// errorMessage, and ConfigDialogProc notices the change after the message.
constexpr UINT kPaintSchematic = WM_USER + 1;

// A null area means the whole client area. The background is erased too, so an old drawing does
// not show through.
void Invalidate(HWND window, const DialogRect *area)
{
    RECT rect;
    if (area != nullptr)
        rect = {area->left, area->top, area->right, area->bottom};
    InvalidateRect(window, area != nullptr ? &rect : nullptr, TRUE);
}

void InvalidateSchematic(HWND window)
{
    DialogRect area;
    // SchematicArea gives 0 for success; on any other result the area is unusable and nothing is
    // invalidated.
    if (SchematicArea(window, &area) == 0)
        Invalidate(window, &area);
}

// Fills in the defaults of the texts the host left empty.
void TextDefaults(DisplayDialogState *state, HWND window)
{
    DefaultText(state->title, kDefaultTitle);
    SetWindowTextW(window, state->title);
    DefaultText(state->contact, kDefaultContact);
    if (state->helpPath[0] == 0) {
        wchar_t module[kDialogHelpPathUnits];
        // A return of 0 means failure, and a return equal to the buffer size (300) means the name
        // was cut. Both become null below, so no help path is built from a partial name.
        const DWORD length = GetModuleFileNameW(DialogModule(), module, kDialogHelpPathUnits);
        DefaultHelpPath(state->helpPath,
                        length > 0 && length < kDialogHelpPathUnits ? module : nullptr);
    }
}

void CentreOnScreen(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // Half of the space left over on the primary screen: 1920 pixels and a dialog 400 wide give x
    // = 760.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Adds the installed types 1..count to the list; false after a failed check.
bool FillTypeList(DisplayDialogState *state, HWND list, unsigned int count)
{
    // Types are added in number order because the selection is mapped by position: entry 0 is type
    // 1. A sorted list would break that mapping.
    for (unsigned int i = 1; i <= count; ++i) {
        DisplayInfo info;
        ZuHandle *display = ZuDisNew(static_cast<int>(i));
        const int known = ZuDisInfo(display, &info);
        // Released before the check, so the failing return does not leak the handle.
        ZuHandleDel(display);
        if (TraceCheck(ZU_ERR_FAILED, kSrcZuDisDlg, kCfgTypeInfo, known ? 0 : 1) != 0) {
            SetErrorMessage(state, kReadMessage);
            return false;
        }
        wchar_t name[sizeof info.name];
        Lat1IntoUnic(name, info.name);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    return true;
}

void Start(DisplayDialogState *state, HWND window)
{
    // An error report shows only what happens from here on.
    ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
    if (state->icon != nullptr)
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state->icon));
    TextDefaults(state, window);
    CentreOnScreen(window);

    unsigned int count = 0;
    uint32_t failed = 0;
    // The number tells the trace which step failed: 1 for the monitors, 2 when no type is
    // installed. The second step is not tried after the first has failed.
    if (!EnumerateMonitors(state))
        failed = 1;
    else if ((count = ZuDisInstalled(nullptr)) == 0)
        failed = 2;
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuDisDlg, kCfgRead, failed) != 0) {
        SetErrorMessage(state, kReadMessage);
        return;
    }

    // The configured display, if there is one, is where the dialog starts.
    ZuHandle *configured = ZuDisNew(0);
    // The result is the configured type's number, 0 for none, and usage receives the saved
    // settings. LocateDisplay needs both, so it comes afterwards.
    state->type = static_cast<uint32_t>(ZuDis2Used(configured, &state->usage));
    ZuHandleDel(configured);
    LocateDisplay(state, nullptr);

    HWND list = GetDlgItem(window, ZU_IDC_TYPE_LIST);
    // Redrawing is off while the list fills, so it repaints once. The early return below leaves it
    // off, which does no harm because the dialog is then ending.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    if (!FillTypeList(state, list, count))
        return;
    // Type 3 selects entry 2. Type 0 is skipped because the unsigned subtraction would wrap.
    // Setting the selection this way sends no LBN_SELCHANGE, so the saved usage is not replaced by
    // the type's defaults.
    if (state->type != 0)
        SendMessageW(list, LB_SETCURSEL, state->type - 1, 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

void TypeSelected(DisplayDialogState *state, HWND window)
{
    const LRESULT selected = SendDlgItemMessageW(window, ZU_IDC_TYPE_LIST, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return;  // no type chosen: 0 would name the configured display
    state->type = static_cast<uint32_t>(selected + 1);
    // The type's defaults: no position yet, its own distance and centering.
    ZuHandle *display = ZuDisNew(static_cast<int>(state->type));
    ZuDis2Used(display, &state->usage);
    ZuHandleDel(display);
    state->locationValid = 0;
    // Comes before EnableCalibrate, which reads the locationValid decided here.
    LocateDisplay(state, nullptr);
    EnableCalibrate(state, window);
    InvalidateSchematic(window);
}

void Calibrate(DisplayDialogState *state)
{
    CalibrationState &cal = state->calibration;
    // The page doubles as the result: it starts at 1 and must read 8 afterwards. If the window
    // cannot be created it stays at 1, which is reported as an error below.
    cal.page = kPagePixelAccuracy;
    if (!state->locationValid) {
        SetErrorMessage(state, kCalibrationMessage);
        return;
    }
    cal.windowX = state->location.left;
    cal.windowY = state->location.top;
    // The right edge is exclusive, so 1920 to 3840 gives a width of 1920 without adding 1.
    cal.windowWidth = state->location.right - state->location.left;
    cal.windowHeight = state->location.bottom - state->location.top;
    // The hourglass shows until the calibration window's fourth picture.
    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));  // IDC_WAIT
    // Modal: the call returns once calibration has ended, and changes to usage are already in the
    // shared state.
    DialogBoxParamA(DialogModule(), MAKEINTRESOURCEA(ZU_IDD_CALIBRATION), nullptr,
                    CalibrationDialogProc, reinterpret_cast<LPARAM>(state));
    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // IDC_ARROW
    if (cal.page != kPageFinished)
        SetErrorMessage(state, kCalibrationMessage);
}

bool SameRect(const DialogRect &a, const DialogRect &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void Click(DisplayDialogState *state, HWND window, LPARAM lParam)
{
    DialogRect area;
    if (!state->locationValid || SchematicArea(window, &area) != 0)
        return;
    // Copied because LocateDisplay overwrites location, and the old rectangle is needed for the
    // comparison and for erasing.
    const DialogRect before = state->location;
    const SchematicTransform t = SchematicFor(area, state->monitorBounds);
    // The casts keep the sign: a low word of 0xFFFB is -5, not 65531.
    const DialogPoint clicked = {static_cast<short>(LOWORD(lParam)),
                                 static_cast<short>(HIWORD(lParam))};
    const DialogPoint desktop = SchematicToDesktop(t, clicked);
    LocateDisplay(state, &desktop);
    // A click within the current tile changes nothing, so no repaint is needed. If the location
    // was lost, the repaint goes on.
    if (state->locationValid && SameRect(state->location, before))
        return;
    // What is drawn for the display may stand outside the schematic: the old
    // drawing is erased and the new one drawn where they lie.
    const DialogRect old = DisplayDrawnArea(window, SchematicRect(t, before));
    Invalidate(window, &area);
    Invalidate(window, &old);
    if (state->locationValid) {
        const DialogRect drawn = DisplayDrawnArea(window, SchematicRect(t, state->location));
        Invalidate(window, &drawn);
    }
}

void Help(DisplayDialogState *state, HWND window, const HELPINFO *info)
{
    if (info == nullptr)
        return;
    ShowHelpW(window, state->helpPath, ConfigHelpTopic(info->iCtrlId));
}

// Closing is the only way to save, and it always saves.
void CloseAndSave(DisplayDialogState *state, HWND window)
{
    // After an error nothing is saved, and the dialog ends with -1 instead of 1.
    if (state->errorMessage[0] != 0) {
        EndDialog(window, -1);
        return;
    }
    if (ZuDis2Conf(1, &state->type, &state->usage)) {
        EndDialog(window, 1);
        return;
    }
    // The constant 1 forces a trace entry. EndDialog is not called here, because ConfigDialogProc
    // ends the dialog when it sees the new message.
    TraceCheck(ZU_ERR_FAILED, kSrcZuDisDlg, kCfgSave, 1);
    SetErrorMessage(state, kSaveMessage);
}

BOOL Command(DisplayDialogState *state, HWND window, WPARAM wParam)
{
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == ZU_IDC_TYPE_LIST && code == LBN_SELCHANGE) {
        TypeSelected(state, window);
        return TRUE;
    }
    if (id == ZU_IDC_CALIBRATE && code == BN_CLICKED) {
        Calibrate(state);
        return TRUE;
    }
    return FALSE;
}

BOOL Handle(DisplayDialogState *state, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Tested before the error guard, so a close request is still answered after an error.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        CloseAndSave(state, window);
        return TRUE;
    }
    if (state->errorMessage[0] != 0)
        return FALSE;  // the dialog is ending
    switch (message) {
    case WM_INITDIALOG:
        Start(state, window);
        return TRUE;
    case WM_PAINT:
    case WM_SHOWWINDOW:
        // The default painting runs first; the schematic is drawn over it.
        PostMessageW(window, kPaintSchematic, 0, 0);
        return FALSE;
    case kPaintSchematic:
        PaintSchematic(state, window);
        return TRUE;
    case WM_DISPLAYCHANGE:
        state->monitorCount = 0;  // enumerated again at the next paint
        // Invalidating the whole window brings on the paint that enumerates the monitors.
        Invalidate(window, nullptr);
        return TRUE;
    case WM_COMMAND:
        return Command(state, window, wParam);
    case WM_LBUTTONDOWN:
        Click(state, window, lParam);
        return TRUE;
    case WM_HELP:
        Help(state, window, reinterpret_cast<const HELPINFO *>(lParam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// Call after each change of locationValid, or the button's state no longer matches it.
void EnableCalibrate(const DisplayDialogState *state, HWND window)
{
    EnableWindow(GetDlgItem(window, ZU_IDC_CALIBRATE), state->locationValid != 0);
}

INT_PTR CALLBACK ConfigDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtrA(window, DWLP_USER, lParam);
    DisplayDialogState *state =
        reinterpret_cast<DisplayDialogState *>(GetWindowLongPtrA(window, DWLP_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG has stored the pointer and are left
    // to the default handling.
    if (state == nullptr)
        return FALSE;
    // Taken before the message is handled, so that only a change from empty to filled ends the
    // dialog here; messages handled after that find it false.
    const bool wasRunning = state->errorMessage[0] == 0;
    const BOOL result = Handle(state, window, message, wParam, lParam);
    if (wasRunning && state->errorMessage[0] != 0) {
        // EndDialog only marks the dialog as ending, so the state can still be read for the error
        // dialog. That one has no owner, as this window is going away.
        EndDialog(window, -1);
        ZuErrDlgW(nullptr, state->errorMessage);
    }
    return result;
}

}  // namespace zu
