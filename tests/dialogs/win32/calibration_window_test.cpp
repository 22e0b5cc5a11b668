// The calibration window under Wine with real OpenGL, driven by a robot
// thread: pages, step controls, closing, the pictures at known pixels and
// the objects it gives back.
#if defined(_WIN32)
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "ZuSdk.h"
#include "dialogs/dialog_state.h"
#include "dialogs/win32/calibration_dialog.h"
#include "display/catalogue_test_fixture.h"
#include "dialogs/win32/screen_robot.h"

namespace {

const wchar_t kTitle[] = L"3D Display Calibration";

// A type whose mask phase hardly changes across the window (a tiny active
// width and no slant), with 256-texel 8-bit masks: each view then lights the
// whole window or nothing, depending on the centering.
DisplayType CalibrationType()
{
    DisplayType type = MakeType("Calibration Test", 3);
    type.defaultDistance = 700;
    type.activeWidth = 0.01f;
    type.activeHeight = 0.01f;
    for (unsigned int &code : type.maskCodes)
        code = 0x808;  // 2^8 texels, precision 8, no footprint
    return type;
}

class CalibrationWindowTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        Save("default.zudis", CalibrationType());
        ASSERT_TRUE(Reload());
        ASSERT_EQ(ZuDisInstalled(nullptr), 1u);
        state_ = new zu::DisplayDialogState();
        state_->type = 1;
        state_->usage = {-1, -1, 700, 0};
        screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
        screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
        Place(0, 0, screenWidth_, screenHeight_);
        CreateDirectoryA("calibration-captures", nullptr);
        ResetTrace();
    }
    void TearDown() override
    {
        delete state_;
        CatalogueTest::TearDown();
    }

    void Place(int x, int y, int width, int height)
    {
        zu::CalibrationState &cal = state_->calibration;
        cal.page = zu::kPagePixelAccuracy;
        cal.windowX = x;
        cal.windowY = y;
        cal.windowWidth = width;
        cal.windowHeight = height;
    }

    // Runs the window on this thread while robot drives it from another.
    INT_PTR Run(const std::function<void(HWND)> &robot)
    {
        std::atomic<bool> found{false};
        std::thread driver([&] {
            HWND window = WaitForWindow(kTitle);
            found = window != nullptr;
            if (window == nullptr)
                return;
            robot(window);
            if (!WaitWindowGone(window, 5000))
                PostMessageW(window, WM_COMMAND, IDCANCEL, 0);  // never hang the run
        });
        const INT_PTR result = zu::CalibrationRun(state_);
        driver.join();
        EXPECT_TRUE(found) << "the window never appeared";
        return result;
    }

    ScreenCapture Shot(const char *name)
    {
        const zu::CalibrationState &cal = state_->calibration;
        ScreenCapture shot =
            SettledCapture(cal.windowX, cal.windowY, cal.windowWidth, cal.windowHeight);
        shot.Save(std::string("calibration-captures\\") + name + ".bmp");
        return shot;
    }

    zu::DisplayDialogState *state_ = nullptr;
    int screenWidth_ = 0, screenHeight_ = 0;
};

TEST_F(CalibrationWindowTest, EnterLeadsThroughThePagesAndFinishes)
{
    std::string pages;
    const INT_PTR result = Run([&](HWND window) {
        for (int k = 0; k < 3; ++k) {
            Shot(("enter-page-" + std::to_string(k)).c_str());
            pages += std::to_string(state_->calibration.page);
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        }
    });
    EXPECT_EQ(pages, "124");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(state_->calibration.page, zu::kPageFinished);
    EXPECT_EQ(state_->calibration.display, nullptr);
    EXPECT_EQ(state_->calibration.glContext, nullptr);
    EXPECT_EQ(state_->calibration.dc, nullptr);
    EXPECT_EQ(TraceText(), "");
}

}  // namespace
#endif
