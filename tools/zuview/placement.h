// Where the display's picture lies on the desktop, and the check that one
// monitor shows all of it.
#pragma once

#include <string>
#include <vector>

#include "cli.h"
#include "display_open.h"
#include "window.h"

namespace zv {

// The picture's rectangle: at (--at, else the usage's desktop position when
// set, else the first monitor's top left), the display's resolution in size.
// It must lie inside one monitor. False with a message.
bool PlaceDisplay(const Placement &at, const zi::OpenedDisplay &display, Rect *place,
                  std::string *error);

// Whether place lies wholly inside one of monitors.
bool FitsAMonitor(const Rect &place, const std::vector<Rect> &monitors);

} // namespace zv
