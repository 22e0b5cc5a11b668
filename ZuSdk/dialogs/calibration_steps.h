// The calibration window's arithmetic: its start values, the page sequence,
// the distance and centering step controls and the hit test of a click. The
// window procedure turns messages into these calls; nothing here draws.
#pragma once

#include <cstdint>

#include "dialogs/dialog_state.h"

namespace zu {

// The buttons in the bottom corners (CLOSE left, NEXT right), in pixels.
constexpr int kButtonWidth = 123;
constexpr int kButtonHeight = 60;
// A click within this many pixels of an arrow's centre (both axes) hits it.
constexpr int kArrowReach = 30;

// Start values once the window's size and the type's default distance are
// known: distance range, step count, the distance page's reference step, the
// nine view windows and the paint countdown; the mask is to be built.
void CalibrationStart(CalibrationState *cal, uint32_t defaultDistance);

// Sets the page and initialises the step control of pages 2 and 4. True when
// the picture must be redrawn (pages 2 and 4); the window closes on page 8.
bool CalibrationEnterPage(CalibrationState *cal, DisplayUsage *usage, uint32_t page);

// One step of the current page's control (delta +1 or -1): distance on page
// 2 (stops at both ends), centering on page 4 (wraps around). Writes the new
// value into usage and marks the mask dirty. False on other pages.
bool CalibrationStep(CalibrationState *cal, DisplayUsage *usage, int delta);

enum class CalibrationHit { kNone, kClose, kNext, kMinus, kPlus };

// What a click at client (x, y) (y downward) hits on the current page.
CalibrationHit CalibrationHitTest(const CalibrationState &cal, int x, int y);

// The help topic of the page ("#Calibrate" when the page has none).
const char *CalibrationHelpTopic(uint32_t page);

}  // namespace zu
