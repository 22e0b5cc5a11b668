// The full-screen OpenGL calibration window: a modal dialog from template
// ZU_IDD_CALIBRATION whose creation parameter is the DisplayDialogState it
// edits. The opener sets calibration.page to 1 and the window rectangle, and
// afterwards reads page (8: the calibration ended normally) and usage.
#pragma once

#include <windows.h>

#include "dialogs/dialog_state.h"

namespace zu {

INT_PTR CALLBACK CalibrationDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Gives back everything the window holds: mask and stripe textures, the
// rendering context, the device context, the font and the display handle.
void CalibrationCleanup(DisplayDialogState *state, HWND window);

// Draws the current page into the back buffer; 0 after a failed check.
int DrawCalibrationPage(DisplayDialogState *state);

// Draws "\n"-separated lines with the font display lists, lowering *y by
// lineHeight before each line.
void PrintLines(const char *text, int x, int *y, int lineHeight);

// Test entry (not exported): runs the window modally from the library's
// resources for state, as the configuration dialog does.
INT_PTR CalibrationRun(DisplayDialogState *state);

}  // namespace zu
