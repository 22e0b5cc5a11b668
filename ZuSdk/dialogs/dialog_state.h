// The one record that the configuration dialog, its monitor layout, the
// calibration window and the calibration pictures work on. It lives on the
// stack of the dialog call and only the dialog's thread touches it.
//
// Window-system objects are kept as opaque pointers, so the portable code
// that reads and writes the other fields never sees a window type; only the
// win32/ code casts them to their handles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZuSdk.h"

namespace zu {

// A rectangle in desktop or window pixels; right and bottom are exclusive.
struct DialogRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

constexpr int kDialogTitleUnits = 100;
constexpr int kDialogHelpPathUnits = 300;
constexpr int kDialogContactUnits = 100;
constexpr int kDialogErrorUnits = 1024;
constexpr int kDialogMonitorsMax = 8;
constexpr int kCalibrationBoundaries = 10;

// Pages of the calibration window; the next page is the current one times 2.
constexpr uint32_t kPagePixelAccuracy = 1;
constexpr uint32_t kPageDistance = 2;
constexpr uint32_t kPageCentering = 4;
constexpr uint32_t kPageFinished = 8;

// The calibration window's own fields, the tail of the dialog state.
struct CalibrationState {
    uint32_t page;                  // a kPage value; the opener sets 1
    int32_t stepCount;              // N = (windowWidth - 100) / 16
    int32_t step;                   // current step of the page's step control
    int32_t referenceStep;          // the current page's reference (default) step
    int32_t distanceReferenceStep;  // 2N / 8
    int32_t minusX, minusY;         // centre of the "-" arrow, picture coordinates
    int32_t plusX, plusY;           // centre of the "+" arrow, picture coordinates
    uint32_t minDistance;           // the type's default distance / 3
    uint32_t maxDistance;           // the type's default distance * 3
    int32_t windowX, windowY, windowWidth, windowHeight;  // desktop rectangle
    void *dc;                       // the window's device context, for its life
    void *glContext;                // current on the window's thread
    void *font;                     // held during set-up only
    ZuHandle *display;              // one reference, owned by the window
    bool helpShowing;               // set while the help viewer runs
    bool maskDirty;                 // rebuild the view mask before the next picture
    int32_t paintCountdown;         // paints left before the arrow cursor returns
    float windowBounds[kCalibrationBoundaries];  // i * (1/9), i = 0..9
    uint32_t stripeTexture;         // the pixel accuracy page's texture, 0 if none
};

struct DisplayDialogState {
    void *parentWindow;                     // owner of the configuration dialog
    void *icon;                             // small icon of both windows
    ZuWChar title[kDialogTitleUnits];       // empty: the default title
    ZuWChar helpPath[kDialogHelpPathUnits]; // empty: the library's help file
    ZuWChar contact[kDialogContactUnits];   // empty: "support"
    ZuWChar errorMessage[kDialogErrorUnits];  // non-empty ends the dialog
    DialogRect monitorBounds;               // union of the monitors and (0,0,0,0)
    uint32_t monitorCount;                  // 0: enumerate again
    DialogRect monitors[kDialogMonitorsMax];  // in the system's order
    uint32_t type;                          // display type number, 0 = none
    DisplayUsage usage;                     // saved when the dialog closes
    DialogRect location;                    // the display on the desktop
    uint32_t locationValid;                 // 0 or 1
    CalibrationState calibration;
};

// The record is zero-filled by its creator; every field's zero is its
// documented starting value.
static_assert(sizeof(DialogRect) == 16, "rectangles are four 32-bit values");
static_assert(sizeof(bool) == 1, "flags are 8-bit");
static_assert(offsetof(DisplayDialogState, title) == 2 * sizeof(void *),
              "the caller's parameters come first");
static_assert(offsetof(DisplayDialogState, monitorBounds) ==
                  2 * sizeof(void *) +
                      (kDialogTitleUnits + kDialogHelpPathUnits + kDialogContactUnits +
                       kDialogErrorUnits) * sizeof(ZuWChar),
              "texts are packed in order");
static_assert(offsetof(DisplayDialogState, monitors) ==
                  offsetof(DisplayDialogState, monitorCount) + 4,
              "monitor rectangles follow their count");
static_assert(offsetof(DisplayDialogState, type) ==
                  offsetof(DisplayDialogState, monitors) + kDialogMonitorsMax * sizeof(DialogRect),
              "the display's fields follow the monitors");
static_assert(offsetof(DisplayDialogState, usage) == offsetof(DisplayDialogState, type) + 4 &&
                  offsetof(DisplayDialogState, location) ==
                      offsetof(DisplayDialogState, usage) + sizeof(DisplayUsage) &&
                  offsetof(DisplayDialogState, locationValid) ==
                      offsetof(DisplayDialogState, location) + sizeof(DialogRect),
              "type, usage, location and its flag in order");
static_assert(offsetof(DisplayDialogState, calibration) >=
                  offsetof(DisplayDialogState, locationValid) + 4,
              "the calibration fields are the tail");
// Fifteen 32-bit numbers, then the four platform objects (at 60 in the 32-bit
// library), the two flags, the countdown, the view windows and the stripe
// texture.
constexpr size_t kCalibrationObjects = (60 + alignof(void *) - 1) / alignof(void *) * alignof(void *);
static_assert(offsetof(CalibrationState, windowHeight) == 56, "fifteen 32-bit numbers first");
static_assert(offsetof(CalibrationState, dc) == kCalibrationObjects &&
                  offsetof(CalibrationState, display) == kCalibrationObjects + 3 * sizeof(void *),
              "the platform objects in order");
static_assert(offsetof(CalibrationState, helpShowing) == kCalibrationObjects + 4 * sizeof(void *) &&
                  offsetof(CalibrationState, maskDirty) ==
                      offsetof(CalibrationState, helpShowing) + 1,
              "the two flags are one byte each");
static_assert(offsetof(CalibrationState, paintCountdown) ==
                  offsetof(CalibrationState, helpShowing) + 4 &&
                  offsetof(CalibrationState, windowBounds) ==
                      offsetof(CalibrationState, paintCountdown) + 4 &&
                  offsetof(CalibrationState, stripeTexture) ==
                      offsetof(CalibrationState, windowBounds) + 4 * kCalibrationBoundaries,
              "countdown, view windows and stripe texture last");

}  // namespace zu
