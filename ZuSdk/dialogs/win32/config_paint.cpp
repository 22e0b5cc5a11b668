// The schematic of the configuration dialog, painted with GDI onto the
// dialog over its default painting: the monitors, numbered, and the 3D
// display hatched inside them; or, while no location is known, the message
// that says why.
#include <algorithm>
#include <cstdio>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "dialogs/config_checks.h"
#include "dialogs/config_text.h"
#include "dialogs/monitor_layout.h"
#include "dialogs/win32/config_dialog.h"
#include "resource.h"

namespace zu {

namespace {

// Draws straight onto the dialog's device context, in dialog coordinates. PaintSchematic finds the
// area, renews the layout when no monitors are recorded, and then either writes the hint text or
// draws the monitors and, over them, the display. Both drawings share one SchematicTransform, so
// they stay aligned. DisplayDrawnArea measures the display label with the same font and offsets
// that PaintDisplay uses, so a change to that drawing must be matched there.
const COLORREF kMonitorFill = RGB(44, 44, 44);
const COLORREF kMonitorLine = RGB(222, 222, 222);
const COLORREF kDisplayHatch = RGB(44, 55, 188);
const COLORREF kDisplayLine = RGB(88, 110, 255);
const COLORREF kMessageText = RGB(222, 44, 44);

// The caller owns the font; here each one goes into a Selected, which deletes it. A positive
// height asks GDI for the cell height, not the character height.
HFONT BoldArial(int height)
{
    return CreateFontA(height, 0, 0, 0, 900, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                       CLIP_TT_ALWAYS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
}

// Draws r's outline 3 pixels inside its edges with the selected pen.
void Outline(HDC dc, const DialogRect &r)
{
    // Right and bottom are exclusive: for a tile from 0 to 100 the corners lie at 3 and 96,
    // leaving three pixels (0 to 2 and 97 to 99) on either side. The fifth point repeats the first
    // because Polyline does not close the figure.
    const POINT corners[5] = {{r.left + 3, r.top + 3},
                              {r.right - 4, r.top + 3},
                              {r.right - 4, r.bottom - 4},
                              {r.left + 3, r.bottom - 4},
                              {r.left + 3, r.top + 3}};
    Polyline(dc, corners, 5);
}

// Holds a font or pen selected into dc; deselects and deletes it when done.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), previous_(SelectObject(dc, object))
    {
    }
    ~Selected()
    {
        // The old object goes back first, since GDI does not delete a pen or font that is still
        // selected into a device context.
        SelectObject(dc_, previous_);
        DeleteObject(object_);
    }
    // A copy would restore and delete the same object a second time.
    Selected(const Selected &) = delete;
    Selected &operator=(const Selected &) = delete;

private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ previous_;
};

void PaintHint(DisplayDialogState *state, HDC dc, const DialogRect &area)
{
    DisplayInfo info;
    // The handle serves only to fetch the type's information and is deleted before any drawing.
    ZuHandle *display = ZuDisNew(static_cast<int>(state->type));
    const bool known = ZuDisInfo(display, &info) != 0;
    ZuHandleDel(display);
    char text[512];
    // info is filled only when ZuDisInfo succeeded, so a failure passes null instead of unset
    // fields.
    LocationHint(text, sizeof text, known ? &info : nullptr);
    RECT rect = {area.left, area.top, area.right, area.bottom};
    SetTextColor(dc, kMessageText);
    Selected font(dc, BoldArial(24));
    DrawTextA(dc, text, -1, &rect, DT_WORDBREAK);
}

void PaintMonitors(const DisplayDialogState &state, HDC dc, const SchematicTransform &t)
{
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    SetTextColor(dc, kMonitorLine);
    Selected font(dc, BoldArial(96));
    Selected pen(dc, CreatePen(PS_SOLID, 3, kMonitorLine));
    HBRUSH fill = CreateSolidBrush(kMonitorFill);
    // Limits the loop to kDialogMonitorsMax, whatever count the state holds.
    const uint32_t count = state.monitorCount < static_cast<uint32_t>(kDialogMonitorsMax)
                               ? state.monitorCount
                               : static_cast<uint32_t>(kDialogMonitorsMax);
    for (uint32_t k = 0; k < count; ++k) {
        const DialogRect r = SchematicRect(t, state.monitors[k]);
        const RECT rect = {r.left, r.top, r.right, r.bottom};
        FillRect(dc, &rect, fill);
        Outline(dc, r);
        char number[12];
        const int length = std::snprintf(number, sizeof number, "%u", k + 1);
        // The text is aligned by its baseline, so it starts 30 pixels below the middle to look
        // centred: in a tile from 100 to 300 the baseline is at 230.
        TextOutA(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2 + 30, number, length);
    }
    DeleteObject(fill);
}

constexpr char kDisplayLabel[] = "3D";
constexpr int kDisplayLabelHeight = 64;
constexpr int kDisplayLabelRight = 8;    // left of the tile's right edge
constexpr int kDisplayLabelBottom = 2;   // below the tile's bottom edge

void PaintDisplay(const DisplayDialogState &state, HDC dc, const SchematicTransform &t)
{
    const DialogRect l = SchematicRect(t, state.location);
    SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    SetTextColor(dc, kDisplayLine);
    Selected font(dc, BoldArial(kDisplayLabelHeight));
    {
        // The inner scope puts the previous pen back before the outline's pen is selected.
        Selected hatch(dc, CreatePen(PS_SOLID, 1, kDisplayHatch));
        // Every second row is drawn: for top 0 and bottom 20, rows 2 to 16. A tile too low for a
        // row gets no hatching.
        for (int y = l.top + 2; y < l.bottom - 3; y += 2) {
            MoveToEx(dc, l.left + 2, y, nullptr);
            LineTo(dc, l.right - 3, y);
        }
    }
    Selected pen(dc, CreatePen(PS_SOLID, 3, kDisplayLine));
    Outline(dc, l);
    TextOutA(dc, l.right - kDisplayLabelRight, l.bottom + kDisplayLabelBottom, kDisplayLabel,
             sizeof kDisplayLabel - 1);
}

}  // namespace

DialogRect DisplayDrawnArea(HWND window, const DialogRect &tile)
{
    // The outline's 3-pixel pen, inset by 3 pixels, may stand outside a tile
    // of fewer than 7 pixels by as much.
    DialogRect area = {tile.left - 6, tile.top - 6, tile.right + 6, tile.bottom + 6};
    HDC dc = GetDC(window);
    // Without a device context the label cannot be measured, and only the outline's margin is
    // returned.
    if (dc == nullptr)
        return area;
    SIZE size = {0, 0};
    {
        // The scope ends before ReleaseDC, so the font is deselected while dc is still valid.
        Selected font(dc, BoldArial(kDisplayLabelHeight));
        GetTextExtentPoint32A(dc, kDisplayLabel, sizeof kDisplayLabel - 1, &size);
    }
    ReleaseDC(window, dc);
    // The label, a pixel to spare on each side for the glyphs' overhang.
    const int right = tile.right - kDisplayLabelRight, bottom = tile.bottom + kDisplayLabelBottom;
    // For a tile from (50, 10) to (100, 40) and a label of 70 by 64, left becomes 92 - 70 - 1 = 21
    // and top 42 - 64 - 1 = -23, while right 106 and bottom 46 stay with the outline.
    area.left = std::min<int32_t>(area.left, static_cast<int32_t>(right - size.cx - 1));
    area.top = std::min<int32_t>(area.top, static_cast<int32_t>(bottom - size.cy - 1));
    area.right = std::max<int32_t>(area.right, right + 1);
    area.bottom = std::max<int32_t>(area.bottom, bottom + 1);
    return area;
}

uint32_t SchematicArea(HWND window, DialogRect *area)
{
    HWND control = GetDlgItem(window, ZU_IDC_SCHEMATIC);
    if (control == nullptr)
        return 1;
    RECT rect;
    if (!GetClientRect(control, &rect))
        return 2;
    // The rectangle is mapped as two points, its top left and bottom right corners.
    if (MapWindowPoints(control, window, reinterpret_cast<POINT *>(&rect), 2) == 0)
        return 3;
    *area = {rect.left, rect.top, rect.right, rect.bottom};
    return 0;
}

void PaintSchematic(DisplayDialogState *state, HWND window)
{
    DialogRect area = {0, 0, 0, 0};
    HDC dc = nullptr;
    uint32_t failed = SchematicArea(window, &area);
    // The device context is requested only once the area is known, so no failing path holds one
    // that needs releasing.
    if (failed == 0 && (dc = GetDC(window)) == nullptr)
        failed = 4;
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuDisDlg, kCfgPaint, failed) != 0) {
        SetErrorMessage(state, kPaintMessage);
    } else {
        // Keeps text from painting a background box over the fills and hatching.
        SetBkMode(dc, TRANSPARENT);
        if (state->monitorCount == 0) {
            // The display settings changed: the layout and location anew.
            EnumerateMonitors(state);
            LocateDisplay(state, nullptr);
        }
        if (!state->locationValid) {
            PaintHint(state, dc, area);
        } else {
            const SchematicTransform t = SchematicFor(area, state->monitorBounds);
            PaintMonitors(*state, dc, t);
            PaintDisplay(*state, dc, t);
        }
        ReleaseDC(window, dc);
    }
    // Comes last, and after a failure too, because LocateDisplay above may have changed the
    // location the button depends on.
    EnableCalibrate(state, window);
}

}  // namespace zu
