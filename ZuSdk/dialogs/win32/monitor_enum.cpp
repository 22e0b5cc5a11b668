// The monitor layout as the system reports it.
#include <windows.h>

#include "dialogs/monitor_layout.h"

namespace zu {

namespace {

// Rebuilds the monitor list in the dialog state. EnumerateMonitors clears the old layout, then the
// system calls OneMonitor for each monitor, which adds its rectangle; returning TRUE keeps the
// enumeration going.
BOOL CALLBACK OneMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data)
{
    DisplayDialogState *state = reinterpret_cast<DisplayDialogState *>(data);
    if (state != nullptr && rect != nullptr)
        AddMonitor(state, {rect->left, rect->top, rect->right, rect->bottom});
    return TRUE;
}

}  // namespace

bool EnumerateMonitors(DisplayDialogState *state)
{
    state->monitorBounds = {0, 0, 0, 0};
    state->monitorCount = 0;
    const BOOL done =
        EnumDisplayMonitors(nullptr, nullptr, OneMonitor, reinterpret_cast<LPARAM>(state));
    // No monitors at all, or more than kDialogMonitorsMax, counts as failure.
    return done && state->monitorCount >= 1 &&
           state->monitorCount <= static_cast<uint32_t>(kDialogMonitorsMax);
}

}  // namespace zu
