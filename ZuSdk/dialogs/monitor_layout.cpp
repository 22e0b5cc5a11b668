// The monitor layout and the display's location (see monitor_layout.h).
#include "dialogs/monitor_layout.h"

#include "ZuSdk.h"

namespace zu {

namespace {

// Finds the part of the desktop that a 3D display occupies and maps the desktop to a small
// schematic and back. AddMonitor collects the monitors; LocateDisplay looks up the type's
// resolution and LocateTile then picks one tile of that size on a monitor it divides evenly. The
// outcome lands in location, locationValid and the desktop position in usage, and it steers the
// next search. SchematicFor must come before the other schematic functions, which all work from
// its transform.
bool Contains(const DialogRect &m, DialogPoint p)
{
    // Right and bottom are excluded, so of two monitors meeting at x = 1920 only the right one
    // contains that column.
    return m.left <= p.x && p.x < m.right && m.top <= p.y && p.y < m.bottom;
}

// Unsigned remainders, as the sizes are whole multiples of the resolution.
bool Fits(const DialogRect &m, uint32_t rx, uint32_t ry)
{
    // A zero resolution is refused here, before it can become a divisor below or in SetTile.
    if (rx == 0 || ry == 0)
        return false;
    const uint32_t width = static_cast<uint32_t>(m.right - m.left);
    const uint32_t height = static_cast<uint32_t>(m.bottom - m.top);
    return width % rx == 0 && height % ry == 0;
}

uint32_t Recorded(const DisplayDialogState &state)
{
    // AddMonitor keeps counting past the array, so loops over monitors need this limit: a count of
    // 10 gives 8.
    return state.monitorCount < static_cast<uint32_t>(kDialogMonitorsMax)
               ? state.monitorCount
               : static_cast<uint32_t>(kDialogMonitorsMax);
}

void SetTile(DisplayDialogState *state, const DialogRect &m, uint32_t rx, uint32_t ry,
             DialogPoint p)
{
    // p must lie inside m, as the offset is taken as unsigned. Subtracting m.left first also makes
    // negative desktops work: left -1920, rx 960, p.x -100 gives 1820 / 960 = column 1, so the
    // tile starts at -960.
    const uint32_t column = static_cast<uint32_t>(p.x - m.left) / rx;
    const uint32_t row = static_cast<uint32_t>(p.y - m.top) / ry;
    DialogRect &l = state->location;
    l.left = m.left + static_cast<int32_t>(column * rx);
    l.top = m.top + static_cast<int32_t>(row * ry);
    l.right = l.left + static_cast<int32_t>(rx);
    l.bottom = l.top + static_cast<int32_t>(ry);
}

// The tile at p of the last recorded monitor that contains p and fits.
bool TileAt(DisplayDialogState *state, uint32_t rx, uint32_t ry, DialogPoint p)
{
    // Counts down from the last index and does nothing for zero monitors; where monitors overlap,
    // the later one wins.
    for (uint32_t k = Recorded(*state); k-- > 0;) {
        const DialogRect &m = state->monitors[k];
        if (Contains(m, p) && Fits(m, rx, ry)) {
            SetTile(state, m, rx, ry, p);
            return true;
        }
    }
    return false;
}

// The top right tile of the last recorded monitor that fits.
bool DefaultTile(DisplayDialogState *state, uint32_t rx, uint32_t ry)
{
    for (uint32_t k = Recorded(*state); k-- > 0;) {
        const DialogRect &m = state->monitors[k];
        if (Fits(m, rx, ry)) {
            const uint32_t columns = static_cast<uint32_t>(m.right - m.left) / rx;
            // A monitor 3840 wide with rx 1280 has 3 columns, so the corner is 2560 from its left
            // edge.
            const DialogPoint corner = {m.left + static_cast<int32_t>((columns - 1) * rx), m.top};
            SetTile(state, m, rx, ry, corner);
            return true;
        }
    }
    return false;
}

}  // namespace

void AddMonitor(DisplayDialogState *state, const DialogRect &monitor)
{
    state->monitorCount += 1;
    // Monitors beyond the eighth are counted but neither stored nor added to the bounds. The
    // bounds only grow, so they and the count must be zero before a fresh enumeration.
    if (state->monitorCount > static_cast<uint32_t>(kDialogMonitorsMax))
        return;
    state->monitors[state->monitorCount - 1] = monitor;
    DialogRect &b = state->monitorBounds;
    if (monitor.left < b.left)
        b.left = monitor.left;
    if (monitor.top < b.top)
        b.top = monitor.top;
    if (monitor.right > b.right)
        b.right = monitor.right;
    if (monitor.bottom > b.bottom)
        b.bottom = monitor.bottom;
}

bool LocateTile(DisplayDialogState *state, uint32_t rx, uint32_t ry, const DialogPoint *point)
{
    DialogPoint anchor = {0, 0};
    bool hasAnchor = false;
    // The old position is copied before the flag is cleared and the search overwrites location.
    // The current tile takes precedence over the saved one, and -1 in either saved coordinate
    // means there is none.
    if (state->locationValid) {
        anchor = {state->location.left, state->location.top};
        hasAnchor = true;
    } else if (state->usage.desktopX != -1 && state->usage.desktopY != -1) {
        anchor = {state->usage.desktopX, state->usage.desktopY};
        hasAnchor = true;
    }
    state->locationValid = 0;

    // Tried in order: the given point, the old position, the default tile. A point that misses all
    // fitting monitors therefore keeps the display where it was, if it still fits there.
    const bool found = (point != nullptr && TileAt(state, rx, ry, *point)) ||
                       (hasAnchor && TileAt(state, rx, ry, anchor)) ||
                       DefaultTile(state, rx, ry);
    // On failure the saved desktop position is left unchanged and only the flag is cleared.
    if (!found)
        return false;
    state->usage.desktopX = state->location.left;
    state->usage.desktopY = state->location.top;
    state->locationValid = 1;
    return true;
}

bool LocateDisplay(DisplayDialogState *state, const DialogPoint *point)
{
    DisplayInfo info;
    ZuHandle *display = ZuDisNew(static_cast<int>(state->type));
    const int known = ZuDisInfo(display, &info);
    // Released before the result is tested, so both paths give the handle back; info is read only
    // on success.
    ZuHandleDel(display);
    if (!known) {
        state->locationValid = 0;
        return false;
    }
    return LocateTile(state, info.resolutionX, info.resolutionY, point);
}

SchematicTransform SchematicFor(const DialogRect &area, const DialogRect &bounds)
{
    SchematicTransform t;
    t.bounds = bounds;
    const int32_t rw = area.right - area.left;
    const int32_t rh = area.bottom - area.top;
    const int32_t bw = bounds.right - bounds.left;
    const int32_t bh = bounds.bottom - bounds.top;
    t.scale = 0.0f;
    if (bw > 0 && bh > 0) {
        const float sx = static_cast<float>(rw) / static_cast<float>(bw);
        const float sy = static_cast<float>(rh) / static_cast<float>(bh);
        // The smaller ratio keeps the aspect and fits both ways. Area 300 x 150 with bounds 3840 x
        // 1080 gives 0.078125, a drawing 300 x 84 and a top margin of 33. Empty bounds leave scale
        // 0, with the origin in the middle of the area.
        t.scale = sx < sy ? sx : sy;
    }
    t.originX = area.left + (rw - static_cast<int32_t>(static_cast<float>(bw) * t.scale)) / 2;
    t.originY = area.top + (rh - static_cast<int32_t>(static_cast<float>(bh) * t.scale)) / 2;
    return t;
}

DialogPoint SchematicToDialog(const SchematicTransform &t, DialogPoint desktop)
{
    return {static_cast<int32_t>(static_cast<float>(desktop.x - t.bounds.left) * t.scale) +
                t.originX,
            static_cast<int32_t>(static_cast<float>(desktop.y - t.bounds.top) * t.scale) +
                t.originY};
}

// Inverts SchematicToDialog up to truncation: in the 300 x 150 example (1920, 540) maps to (150,
// 75), which comes back as (1920, 537).
DialogPoint SchematicToDesktop(const SchematicTransform &t, DialogPoint dialog)
{
    if (t.scale == 0.0f)  // nothing drawn: every point stands for the corner
        return {t.bounds.left, t.bounds.top};
    return {static_cast<int32_t>(static_cast<float>(dialog.x - t.originX) / t.scale) +
                t.bounds.left,
            static_cast<int32_t>(static_cast<float>(dialog.y - t.originY) / t.scale) +
                t.bounds.top};
}

DialogRect SchematicRect(const SchematicTransform &t, const DialogRect &desktop)
{
    // Both corners are converted, rather than a corner and a size, so rectangles sharing a desktop
    // edge also share it in the drawing.
    const DialogPoint a = SchematicToDialog(t, {desktop.left, desktop.top});
    const DialogPoint b = SchematicToDialog(t, {desktop.right, desktop.bottom});
    return {a.x, a.y, b.x, b.y};
}

}  // namespace zu
