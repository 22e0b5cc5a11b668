// Native build: no window system to show the configuration dialog with. Both
// entry points fail cleanly and leave a trace entry a host can read.
#include "ZuSdk.h"
#include "diag/trace.h"
#include "dialogs/config_checks.h"

namespace {

int NoDialog()
{
    zu::TraceFail(ZU_ERR_FAILED, zu::kSrcZuDisDlg, zu::kCfgNoWindows,
                  "the configuration dialog is not supported here");
    return 0;
}

}  // namespace

extern "C" {

ZUAPI int ZUCALL ZuDisDlgW(const DisplayDialogParamsW *) { return NoDialog(); }

ZUAPI int ZUCALL ZuDisDlgA(const DisplayDialogParamsA *) { return NoDialog(); }

}
