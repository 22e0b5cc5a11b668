// Where the 3D display sits on the desktop: the recorded monitor layout and
// the display's location, a rectangle of exactly the type's resolution inside
// a monitor whose size is a whole multiple of it (one tile of a spanned
// desktop). Only the enumeration of the monitors, in win32/, asks the system.
#pragma once

#include <cstdint>

#include "dialogs/dialog_state.h"

// The Windows print spooler header defines a macro of the same name as the
// layout function below; where it has been seen, the function keeps its name.
#ifdef AddMonitor
#undef AddMonitor
#endif

namespace zu {

struct DialogPoint {
    int32_t x;
    int32_t y;
};

// Records one monitor reported by the system: counts it and, while at most
// kDialogMonitorsMax have been counted, stores it and widens monitorBounds.
void AddMonitor(DisplayDialogState *state, const DialogRect &monitor);

// Records the desktop's monitors; true when the system reported 1 to
// kDialogMonitorsMax of them (win32/ only).
bool EnumerateMonitors(DisplayDialogState *state);

// Decides location for the state's type, at point (desktop coordinates) when
// it is not null: the tile of the last fitting monitor that contains the
// point, else the one holding the remembered position, else the top right
// tile of the last fitting monitor. Writes usage.desktopX/Y with the result.
// False, locationValid 0, when the type cannot be read (location is then
// left as it was) or no monitor fits.
bool LocateDisplay(DisplayDialogState *state, const DialogPoint *point);

// LocateDisplay for a type of resolutionX x resolutionY pixels, without
// reading the type.
bool LocateTile(DisplayDialogState *state, uint32_t resolutionX, uint32_t resolutionY,
                const DialogPoint *point);

// The mapping between desktop points and the schematic drawn into area (the
// schematic control's rectangle in dialog coordinates): monitorBounds scaled
// to fit, centred.
struct SchematicTransform {
    DialogRect bounds;  // the desktop area shown
    float scale;        // dialog pixels per desktop pixel; 0 for an empty layout
    int32_t originX;    // where bounds' top left corner is drawn
    int32_t originY;
};

SchematicTransform SchematicFor(const DialogRect &area, const DialogRect &bounds);
// The dialog point at which a desktop point is drawn.
DialogPoint SchematicToDialog(const SchematicTransform &t, DialogPoint desktop);
// The desktop point a dialog point stands for.
DialogPoint SchematicToDesktop(const SchematicTransform &t, DialogPoint dialog);
// The drawn rectangle of a desktop rectangle.
DialogRect SchematicRect(const SchematicTransform &t, const DialogRect &desktop);

}  // namespace zu
