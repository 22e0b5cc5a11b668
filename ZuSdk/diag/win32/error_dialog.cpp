// ZuErrDlgW on Windows: dialog 105 with the message, the trace as error
// details and a button that copies the whole report to the clipboard.
#include <windows.h>

#include "ZuSdk.h"
#include "diag/error_report.h"
#include "diag/win32/error_clipboard.h"
#include "frame/process.h"
#include "resource.h"

using namespace zu;

namespace {

void CentreOnScreen(HWND dialog)
{
    RECT frame;
    if (!GetWindowRect(dialog, &frame))
        return;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR OnInitDialog(HWND dialog, ErrorDialogData *data)
{
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    CentreOnScreen(dialog);
    SetDlgItemTextW(dialog, ZU_IDC_ERROR_MESSAGE, data->message);
    // The edit shows the trace only; the copied report has everything.
    const size_t details = ErrorReportBuild(data);
    SetDlgItemTextW(dialog, ZU_IDC_ERROR_DETAILS, data->report + details);
    return TRUE;  // focus on the first tab stop, the copy button
}

INT_PTR OnCommand(HWND dialog, ErrorDialogData *data, WORD command)
{
    switch (command) {
    case IDCANCEL:  // Escape or the caption's close box
        EndDialog(dialog, 1);
        return TRUE;
    case ZU_IDC_ERROR_COPY:
        ErrorReportCopy(data->report);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK ErrorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog(dialog, reinterpret_cast<ErrorDialogData *>(lParam));
    ErrorDialogData *data =
        reinterpret_cast<ErrorDialogData *>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    if (data == nullptr)
        return FALSE;
    if (message == WM_COMMAND)
        return OnCommand(dialog, data, LOWORD(wParam));
    return FALSE;
}

}  // namespace

extern "C" int ZUCALL ZuErrDlgW(void *parent, const ZuWChar *message)
{
    ErrorDialogData data = {};
    if (!ErrorMessageAccept(&data, message))
        return 0;
    // Tests that link the library's objects find the template in their own
    // executable.
    HINSTANCE module = zuModule != nullptr ? static_cast<HINSTANCE>(zuModule)
                                           : GetModuleHandleA(nullptr);
    INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(ZU_IDD_ERROR),
                                     static_cast<HWND>(parent), ErrorDialogProc,
                                     reinterpret_cast<LPARAM>(&data));
    return result > 0 ? 1 : 0;
}
