// The monitor layout and the display's location over the desktops a user may
// have, and the schematic's mapping between desktop and dialog points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/catalogue_test_fixture.h"
#include "dialogs/monitor_layout.h"

namespace {

using zu::DialogPoint;
using zu::DialogRect;

// Writes the rectangle in the order left, top, right, bottom, so the tables below can hold
// expected rectangles as short text and a failed comparison prints both sets of coordinates.
std::string Show(const DialogRect &r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Starts from a zeroed state and adds the monitors in the order given. The order matters to the
// callers, since with several fitting monitors the last one is expected as the default.
zu::DisplayDialogState Layout(const std::vector<DialogRect> &monitors)
{
    zu::DisplayDialogState state = {};
    // The two -1 values mean that no desktop position is remembered, so a test that leaves them
    // alone gets the default tile.
    state.usage = {-1, -1, 700, 0};
    for (const DialogRect &m : monitors)
        zu::AddMonitor(&state, m);
    return state;
}

// The locations are sought for a 1600 x 1200 display. kSingle holds one such tile, kSpanned two
// side by side, and kSmall none, being only 1280 x 1024. kBeside holds one that starts at x =
// 1280, and kLeftOfOrigin is again too small and lies at negative x.
const DialogRect kSingle = {0, 0, 1600, 1200};
const DialogRect kSpanned = {0, 0, 3200, 1200};
const DialogRect kSmall = {0, 0, 1280, 1024};
const DialogRect kBeside = {1280, 0, 2880, 1200};
const DialogRect kLeftOfOrigin = {-1280, 0, 0, 1024};

// One step of a session: a click (or none) and the location that follows;
// "none" when no location is found.
struct Step {
    // When false, at is ignored and LocateTile gets a null click.
    bool click;
    DialogPoint at;
    const char *location;
};

// The steps of a case share one state, so their order counts: each starts from the location and
// the remembered position that the step before it left.
struct LayoutCase {
    const char *name;
    std::vector<DialogRect> monitors;
    int rememberedX, rememberedY;  // usage.desktopX/Y before the first step
    std::vector<Step> steps;
};

TEST(MonitorLayout, LocationsOverEveryLayout)
{
    // Expected tiles are counted from the monitor's own top left corner. On kSpanned a click at x
    // = 2000 is one whole tile of 1600 in, so the tile runs from 1600 to 3200; on the
    // double-height monitor y = 2399 is one whole tile of 1200 down, giving 1200 to 2400.
    const LayoutCase cases[] = {
        {"one monitor", {kSingle}, -1, -1, {{false, {}, "0,0,1600,1200"}}},
        {"spanned: right tile, a click left, a click back",
         {kSpanned},
         -1,
         -1,
         {{false, {}, "1600,0,3200,1200"},
          {true, {100, 500}, "0,0,1600,1200"},
          {true, {2000, 100}, "1600,0,3200,1200"}}},
        {"only the second of two fits; a click on the first keeps it",
         {kSmall, kBeside},
         -1,
         -1,
         {{false, {}, "1280,0,2880,1200"}, {true, {100, 100}, "1280,0,2880,1200"}}},
        {"a click outside every monitor keeps the location",
         {kSpanned},
         -1,
         -1,
         {{true, {100, 100}, "0,0,1600,1200"}, {true, {5000, -7}, "0,0,1600,1200"}}},
        {"remembered left tile", {kSpanned}, 0, 0, {{false, {}, "0,0,1600,1200"}}},
        {"remembered inside a tile picks the whole tile",
         {kSpanned},
         1700,
         30,
         {{false, {}, "1600,0,3200,1200"}}},
        {"-1 in either coordinate is no position", {kSpanned}, -1, 0,
         {{false, {}, "1600,0,3200,1200"}}},
        {"-1 in y", {kSpanned}, 0, -1, {{false, {}, "1600,0,3200,1200"}}},
        {"remembered on a monitor that is gone: the default",
         {kSpanned},
         5000,
         0,
         {{false, {}, "1600,0,3200,1200"}}},
        {"a click on a non-fitting first monitor without location falls back",
         {kSmall, kBeside},
         -1,
         -1,
         {{true, {10, 10}, "1280,0,2880,1200"}}},
        {"negative coordinates: a click on the right monitor",
         {kLeftOfOrigin, kSingle},
         -1,
         -1,
         {{true, {800, 600}, "0,0,1600,1200"}}},
        {"the last fitting monitor is the default", {kSingle, {1600, 0, 3200, 1200}}, -1, -1,
         {{false, {}, "1600,0,3200,1200"}, {true, {10, 10}, "0,0,1600,1200"}}},
        {"no monitor fits", {kSmall}, -1, -1, {{false, {}, "none"}, {true, {5, 5}, "none"}}},
        {"a monitor holds its left and top edges, not its right and bottom ones",
         {kSpanned},
         -1,
         -1,
         {{true, {0, 600}, "0,0,1600,1200"},
          {true, {3200, 600}, "0,0,1600,1200"},
          {true, {1600, 1200}, "0,0,1600,1200"},
          {true, {1600, 0}, "1600,0,3200,1200"}}},
        {"a double-height monitor: the top tile, a click on the lower",
         {{0, 0, 1600, 2400}},
         -1,
         -1,
         {{false, {}, "0,0,1600,1200"}, {true, {5, 2399}, "0,1200,1600,2400"}}},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, so no location carries over from the case before.
        zu::DisplayDialogState state = Layout(c.monitors);
        state.usage.desktopX = c.rememberedX;
        state.usage.desktopY = c.rememberedY;
        for (const Step &step : c.steps) {
            const bool found = zu::LocateTile(&state, 1600, 1200, step.click ? &step.at : nullptr);
            const std::string want = step.location;
            EXPECT_EQ(found, want != "none");
            EXPECT_EQ(state.locationValid, found ? 1u : 0u);
            if (found) {
                EXPECT_EQ(Show(state.location), want);
                // A found tile is also written back to the usage as its top left corner. A
                // remembered 1700,30 therefore becomes 1600,0.
                EXPECT_EQ(state.usage.desktopX, state.location.left);
                EXPECT_EQ(state.usage.desktopY, state.location.top);
            }
        }
    }
}

// The bounds always take in the point 0,0, even when no monitor touches it: a monitor from
// -100,-50 to -10,-5 gives bounds that reach right and down to 0,0.
TEST(MonitorLayout, BoundsHoldTheOriginAndOnlyEightMonitorsAreRecorded)
{
    struct Case {
        std::vector<DialogRect> monitors;
        const char *bounds;
    } cases[] = {
        {{{1600, 0, 3200, 1200}}, "0,0,3200,1200"},
        {{kLeftOfOrigin, kSingle}, "-1280,0,1600,1200"},
        {{{-100, -50, -10, -5}}, "-100,-50,0,0"},
        {{kSmall, kBeside}, "0,0,2880,1200"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show(Layout(c.monitors).monitorBounds), c.bounds);

    // Nine monitors of 100 x 100 in a row. The eighth, k = 7, ends at x = 800; had the ninth been
    // recorded, the bounds would reach 900.
    std::vector<DialogRect> nine;
    for (int k = 0; k < 9; ++k)
        nine.push_back({k * 100, 0, k * 100 + 100, 100});
    const zu::DisplayDialogState state = Layout(nine);
    // The count can exceed the number of recorded monitors, so it cannot serve alone as the limit
    // of a loop over them.
    EXPECT_EQ(state.monitorCount, 9u);
    EXPECT_EQ(Show(state.monitors[7]), "700,0,800,100");
    EXPECT_EQ(Show(state.monitorBounds), "0,0,800,100") << "the ninth is counted, not recorded";
}

// Width and height are set to zero in turn, with the other side valid and a monitor that would
// fit, so the refusal can come only from the zero.
TEST(MonitorLayout, ATypeOfNoSizeFitsNothing)
{
    zu::DisplayDialogState state = Layout({kSingle});
    state.location = {1, 2, 3, 4};
    EXPECT_FALSE(zu::LocateTile(&state, 0, 1200, nullptr));
    EXPECT_FALSE(zu::LocateTile(&state, 1600, 0, nullptr));
    EXPECT_EQ(state.locationValid, 0u);
}

// The type is read from the catalogue; an unreadable one leaves the location.
class LocateDisplayTest : public CatalogueTest {};

TEST_F(LocateDisplayTest, ReadsTheTypesResolution)
{
    DisplayType type = MakeType("Half", 1);
    type.resolutionX = 1600;
    type.resolutionY = 1200;
    Save("half.zudis", type);
    UseFolder();
    // The saved type can be looked up by number only after the reload, so the test stops here if
    // that fails.
    ASSERT_TRUE(Reload());
    zu::DisplayDialogState state = Layout({kSpanned});
    state.type = 1;
    EXPECT_TRUE(zu::LocateDisplay(&state, nullptr));
    EXPECT_EQ(Show(state.location), "1600,0,3200,1200");

    // The same state is used again, so locationValid has to go from 1 to 0 while the old rectangle
    // stays. Code that reads location must check locationValid first.
    state.type = 2;  // not installed
    EXPECT_FALSE(zu::LocateDisplay(&state, nullptr));
    EXPECT_EQ(state.locationValid, 0u);
    EXPECT_EQ(Show(state.location), "1600,0,3200,1200");
    EXPECT_NE(TraceText().find("AT 0256"), std::string::npos) << TraceText();
}

// The schematic area of the dialog (control 1004 at its usual size) over
// each layout: both directions, and a desktop point's round trip.
TEST(SchematicTransform, BothDirectionsOverTheLayouts)
{
    const DialogRect area = {12, 146, 334, 236};  // 322 x 90
    struct Case {
        DialogRect bounds;
        // Fractions of a drawn pixel are dropped: on kSpanned, desktop 100,500 gives 53 + 7.5 and
        // 146 + 37.5, expected as 60,183. In the last case the scale is 322/32200 = 0.01, the
        // picture is 12 high and starts at 146 + (90 - 12) / 2 = 185.
        DialogPoint desktop, drawn;
    } cases[] = {
        // scale 90/1200 = 0.075; drawn 120 wide, centred: 12 + (322 - 120) / 2 = 113
        {kSingle, {0, 0}, {113, 146}},
        {kSingle, {1600, 1200}, {233, 236}},
        {kSingle, {800, 600}, {173, 191}},
        // 3200 wide: 240 drawn, origin 12 + 41 = 53
        {kSpanned, {1600, 0}, {173, 146}},
        {kSpanned, {100, 500}, {60, 183}},
        // two monitors, 2880 x 1200: 216 drawn, origin 12 + 53 = 65
        {{0, 0, 2880, 1200}, {1280, 0}, {161, 146}},
        // negative coordinates: the origin at 1280 of 2880
        {{-1280, 0, 1600, 1200}, {0, 0}, {161, 146}},
        {{-1280, 0, 1600, 1200}, {-1280, 1024}, {65, 222}},
        // a wide and flat area: the width limits, the picture is centred vertically
        {{0, 0, 32200, 1200}, {0, 0}, {12, 185}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Show(c.bounds));
        const zu::SchematicTransform t = zu::SchematicFor(area, c.bounds);
        const DialogPoint drawn = zu::SchematicToDialog(t, c.desktop);
        EXPECT_EQ(drawn.x, c.drawn.x);
        EXPECT_EQ(drawn.y, c.drawn.y);
        // Back within the desktop pixels one dialog pixel stands for.
        const DialogPoint back = zu::SchematicToDesktop(t, drawn);
        // At scale 0.075 one dialog pixel covers about 13.3 desktop pixels; the extra 1 allows for
        // rounding. Desktop x = 100 is drawn at 60 and comes back as about 93.
        EXPECT_LE(std::abs(back.x - c.desktop.x), 1.0f / t.scale + 1);
        EXPECT_LE(std::abs(back.y - c.desktop.y), 1.0f / t.scale + 1);
    }
    // A click on the drawn right monitor of the negative layout lands on it.
    const zu::SchematicTransform t = zu::SchematicFor(area, {-1280, 0, 1600, 1200});
    // The picture starts at x = 65, so 200 maps to (200 - 65) / 0.075 - 1280 = 520, well inside
    // the right monitor.
    const DialogPoint onRight = zu::SchematicToDesktop(t, {200, 190});
    EXPECT_GE(onRight.x, 0);
    EXPECT_LT(onRight.x, 1600);
    // An empty layout maps every point to its corner instead of dividing by 0.
    const zu::SchematicTransform empty = zu::SchematicFor(area, {0, 0, 0, 0});
    EXPECT_EQ(zu::SchematicToDesktop(empty, {50, 50}).x, 0);
}

}  // namespace
