// Opens the calibration window directly from the library's resources, as the
// configuration dialog does; for test hosts, not exported.
#include "dialogs/win32/calibration_dialog.h"

#include "frame/process.h"
#include "resource.h"

namespace zu {

INT_PTR CalibrationRun(DisplayDialogState *state)
{
    HINSTANCE module = zuModule != nullptr ? static_cast<HINSTANCE>(zuModule)
                                           : GetModuleHandleA(nullptr);
    return DialogBoxParamA(module, MAKEINTRESOURCEA(ZU_IDD_CALIBRATION), nullptr,
                           CalibrationDialogProc, reinterpret_cast<LPARAM>(state));
}

}  // namespace zu
