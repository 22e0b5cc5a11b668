/*
 * Chooses the desktop rectangle for the display's picture and refuses it unless a single monitor
 * contains it whole. The position comes from the command line, the configured usage or the first
 * monitor, in that order, and the error message names which one was used.
 */
#include "placement.h"

namespace zv {

bool FitsAMonitor(const Rect &p, const std::vector<Rect> &monitors)
{
    // Shared edges count as inside, but a picture spanning two monitors is refused even if
    // together they cover it. The sums are made in long long because a position near the int limit
    // plus a width would overflow.
    for (const Rect &m : monitors)
        if (p.x >= m.x && p.y >= m.y && static_cast<long long>(p.x) + p.width <= static_cast<long long>(m.x) + m.width &&
            static_cast<long long>(p.y) + p.height <= static_cast<long long>(m.y) + m.height)
            return true;
    return false;
}

bool PlaceDisplay(const Placement &at, const zi::OpenedDisplay &display, Rect *place,
                  std::string *error)
{
    std::vector<Rect> monitors;
    if (!ListMonitors(&monitors, error))
        return false;
    Rect p;
    p.width = static_cast<int>(display.info.resolutionX);
    p.height = static_cast<int>(display.info.resolutionY);
    const char *from = "the first monitor's top left";
    if (at.given) {
        p.x = at.x;
        p.y = at.y;
        from = "--at";
    } else if (display.usage.desktopX != -1 || display.usage.desktopY != -1) {
        // Only -1 in both coordinates means unset, so -1,0 is taken as a real position.
        p.x = display.usage.desktopX;
        p.y = display.usage.desktopY;
        from = "the configured location";
    } else {
        // ListMonitors fails on an empty list, so a first entry exists here.
        p.x = monitors[0].x;
        p.y = monitors[0].y;
    }
    if (!FitsAMonitor(p, monitors)) {
        std::string list;
        for (const Rect &m : monitors)
            list += (list.empty() ? "" : ", ") + std::to_string(m.width) + " x " +
                    std::to_string(m.height) + " at " + std::to_string(m.x) + "," +
                    std::to_string(m.y);
        *error = "the display's picture (" + std::to_string(p.width) + " x " +
                 std::to_string(p.height) + " pixels at " + std::to_string(p.x) + "," +
                 std::to_string(p.y) + ", from " + from + ") fits no monitor; the monitors: " +
                 list;
        return false;
    }
    *place = p;
    return true;
}

} // namespace zv
