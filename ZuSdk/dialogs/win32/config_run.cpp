// ZuDisDlgW and ZuDisDlgA: the dialog's state for the call, filled from the
// host's parameters, and the modal run.
#include "ZuSdk.h"
#include "dialogs/win32/config_dialog.h"
#include "frame/process.h"
#include "resource.h"

#include <cstddef>

namespace zu {

namespace {

// The host's parameter records are the first five fields of the state.
static_assert(offsetof(DisplayDialogParamsW, parentWindow) ==
                      offsetof(DisplayDialogState, parentWindow) &&
                  offsetof(DisplayDialogParamsW, icon) == offsetof(DisplayDialogState, icon) &&
                  offsetof(DisplayDialogParamsW, title) == offsetof(DisplayDialogState, title) &&
                  offsetof(DisplayDialogParamsW, helpPath) ==
                      offsetof(DisplayDialogState, helpPath) &&
                  offsetof(DisplayDialogParamsW, contact) == offsetof(DisplayDialogState, contact),
              "the UTF-16 parameters lie as the state's first fields");
static_assert(sizeof(DisplayDialogParamsW) == offsetof(DisplayDialogState, errorMessage),
              "nothing follows the contact");
// With 64-bit pointers this is 16 + 1000 = 1016 bytes, a multiple of 8, so the record has no
// padding at its end.
static_assert(sizeof(DisplayDialogParamsW) == 2 * sizeof(void *) + 500 * sizeof(ZuWChar),
              "the UTF-16 parameters: two handles and 500 units of text");
// The size is rounded up to whole pointers: 16 + 500 = 516 becomes 520 with 64-bit pointers, while
// 8 + 500 = 508 stays as it is with 32-bit ones.
static_assert(offsetof(DisplayDialogParamsA, title) == 2 * sizeof(void *) &&
                  offsetof(DisplayDialogParamsA, helpPath) ==
                      offsetof(DisplayDialogParamsA, title) + kDialogTitleUnits &&
                  offsetof(DisplayDialogParamsA, contact) ==
                      offsetof(DisplayDialogParamsA, helpPath) + kDialogHelpPathUnits &&
                  sizeof(DisplayDialogParamsA) ==
                      (2 * sizeof(void *) + 500 + alignof(void *) - 1) / alignof(void *) *
                          alignof(void *),
              "the Latin-1 parameters: two handles and 500 bytes of text (the 64-bit record "
              "padded to a whole number of pointers)");

// Copies text up to its terminator, cut to the field with its terminator.
void CopyText(ZuWChar *field, const ZuWChar *text, size_t units)
{
    size_t n = 0;
    // The bound is tested before text[n] is read, so an unterminated text is not read past its
    // field. With units 4, "abcdef" becomes "abc"; units must be at least 1, as the terminator is
    // always written.
    for (; n + 1 < units && text[n] != 0; ++n)
        field[n] = text[n];
    field[n] = 0;
}

// Lat1IntoUnic is given no length, so the text is first cut and terminated in a local buffer. That
// buffer sets the limit: units must not exceed kDialogHelpPathUnits.
void WidenText(ZuWChar *field, const char *text, size_t units)
{
    char bounded[kDialogHelpPathUnits];
    size_t n = 0;
    for (; n + 1 < units && text[n] != '\0'; ++n)
        bounded[n] = text[n];
    bounded[n] = '\0';
    Lat1IntoUnic(field, bounded);
}

}  // namespace

HINSTANCE DialogModule()
{
    return zuModule != nullptr ? static_cast<HINSTANCE>(zuModule) : GetModuleHandleA(nullptr);
}

int ConfigDialogRun(DisplayDialogState *state)
{
    // Blocks until the dialog has ended and returns the value given to EndDialog, or -1 if the
    // dialog could not be created.
    const INT_PTR ended =
        DialogBoxParamA(DialogModule(), MAKEINTRESOURCEA(ZU_IDD_CONFIG),
                        static_cast<HWND>(state->parentWindow), ConfigDialogProc,
                        reinterpret_cast<LPARAM>(state));
    ZuHandleDel(state->calibration.display);
    // Cleared so that the state does not keep a handle that was already given up.
    state->calibration.display = nullptr;
    // Only CloseAndSave ends the dialog with a positive value, and only after a successful save.
    return ended > 0 ? 1 : 0;
}

}  // namespace zu

using namespace zu;

extern "C" ZUAPI int ZUCALL ZuDisDlgW(const DisplayDialogParamsW *params)
{
    // Must start zeroed: ConfigDialogProc takes an empty errorMessage to mean that the dialog is
    // running. The state can live on the stack because the modal run ends before this function
    // returns.
    DisplayDialogState state = {};
    // A null params leaves every text empty, and TextDefaults fills them in when the dialog
    // starts.
    if (params != nullptr) {
        state.parentWindow = params->parentWindow;
        state.icon = params->icon;
        CopyText(state.title, params->title, kDialogTitleUnits);
        CopyText(state.helpPath, params->helpPath, kDialogHelpPathUnits);
        CopyText(state.contact, params->contact, kDialogContactUnits);
    }
    return ConfigDialogRun(&state);
}

// Works like ZuDisDlgW, but widens each Latin-1 text to UTF-16, so the dialog itself deals with
// one kind of state only.
extern "C" ZUAPI int ZUCALL ZuDisDlgA(const DisplayDialogParamsA *params)
{
    DisplayDialogState state = {};
    if (params != nullptr) {
        state.parentWindow = params->parentWindow;
        state.icon = params->icon;
        WidenText(state.title, params->title, kDialogTitleUnits);
        WidenText(state.helpPath, params->helpPath, kDialogHelpPathUnits);
        WidenText(state.contact, params->contact, kDialogContactUnits);
    }
    return ConfigDialogRun(&state);
}
