// The dialogs' shared record as its creator makes it.
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/dialog_state.h"

namespace {

// Pins down the starting state the dialogs rely on: a value-initialised record holds no type,
// monitors, location, texts or calibration objects.
TEST(DialogState, AZeroFilledRecordStartsWithNothingChosen)
{
    zu::DisplayDialogState state;
    // The 0xA5 fill makes each byte nonzero first, so the checks below pass only if the assignment
    // really cleared the fields, not because the stack happened to hold zeros.
    std::memset(&state, 0xA5, sizeof state);
    state = zu::DisplayDialogState();  // what the dialog functions create
    const zu::DialogRect none = {0, 0, 0, 0};
    auto isNone = [&](const zu::DialogRect &r) { return std::memcmp(&r, &none, sizeof r) == 0; };
    EXPECT_EQ(state.type, 0u);
    EXPECT_EQ(state.monitorCount, 0u);
    EXPECT_EQ(state.locationValid, 0u);
    EXPECT_EQ(state.calibration.page, 0u);
    EXPECT_TRUE(isNone(state.monitorBounds));
    EXPECT_TRUE(isNone(state.location));
    for (const zu::DialogRect &monitor : state.monitors)
        EXPECT_TRUE(isNone(monitor));
    EXPECT_EQ(state.title[0], 0);
    EXPECT_EQ(state.errorMessage[0], 0);
    EXPECT_EQ(state.calibration.display, nullptr);
    EXPECT_EQ(state.calibration.stripeTexture, 0u);
}

}  // namespace
