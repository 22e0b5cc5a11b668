// The configuration dialog: a modal dialog from template ZU_IDD_CONFIG whose
// creation parameter is the DisplayDialogState of the ZuDisDlgW/ZuDisDlgA
// call. The portable parts are in monitor_layout.h and config_text.h.
#pragma once

#include <windows.h>

#include <cstdint>

#include "dialogs/dialog_state.h"

namespace zu {

INT_PTR CALLBACK ConfigDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog modally for state; 1 when it ended with the display saved.
// Drops the calibration window's display reference afterwards.
int ConfigDialogRun(DisplayDialogState *state);

// The module whose resources hold the dialog templates: the library, or the
// executable when the library's objects are linked into it.
HINSTANCE DialogModule();

// The schematic control's client rectangle in dialog coordinates: 0, or the
// step that failed (1 no control, 2 no rectangle, 3 mapping).
uint32_t SchematicArea(HWND window, DialogRect *area);

// The calibrate button is enabled only while a location is known.
void EnableCalibrate(const DisplayDialogState *state, HWND window);

// What is drawn for the display's tile drawn at tile (dialog coordinates):
// its hatching and outline, and its "3D" label beside its bottom edge, which
// reaches up past a small tile's top and so out of the schematic.
DialogRect DisplayDrawnArea(HWND window, const DialogRect &tile);

// Paints the schematic (or the message standing for it) onto the dialog and
// enables the calibrate button while a location is known. Sets the paint
// message after a failed check.
void PaintSchematic(DisplayDialogState *state, HWND window);

}  // namespace zu
