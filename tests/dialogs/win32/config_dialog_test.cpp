// The configuration dialog under Wine, driven by a robot thread as a user
// would drive it: the type list, the schematic and its message, the
// calibration window over the located tile, saving at close, and the error
// paths that end in the error dialog. The display types are sized from the
// screen, so the same tests serve every screen they run on (the test
// command also runs them on 1600 x 1200 and on a spanned 3200 x 1200).
#if defined(_WIN32)
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ZuSdk.h"
#include "dialogs/calibration_steps.h"
#include "dialogs/monitor_layout.h"
#include "display/catalogue_test_fixture.h"
#include "settings/hhctrl_stand_in.h"
#include "dialogs/win32/screen_robot.h"
#include "resource.h"

namespace {

const wchar_t kTitle[] = L"3D Display Configuration";
const wchar_t kCalibrationTitle[] = L"3D Display Calibration";
const wchar_t kErrorTitle[] = L"  Error";

DisplayType TypeOf(const char *name, unsigned int width, unsigned int height)
{
    DisplayType type = MakeType(name, 3);
    type.resolutionX = width;
    type.resolutionY = height;
    type.refreshRate = 60;
    type.defaultDistance = 700;
    return type;
}

std::string Text(HWND window, int id)
{
    wchar_t text[2100] = {};
    GetDlgItemTextW(window, id, text, 2100);
    char narrow[2100];
    Lat1FromUnic(narrow, text);
    return narrow;
}

// The schematic's rectangle in the dialog's client coordinates and on the
// screen.
struct Schematic {
    RECT client, screen;
};

Schematic SchematicOf(HWND dialog)
{
    Schematic s;
    HWND control = GetDlgItem(dialog, ZU_IDC_SCHEMATIC);
    GetWindowRect(control, &s.screen);
    s.client = s.screen;
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&s.client), 2);
    return s;
}

// Pixels of colour in the columns [from, to) of the capture.
int CountColour(const ScreenCapture &shot, int from, int to, int r, int g, int b)
{
    int count = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = from; x < to; ++x)
            count += shot.Red(x, y) == r && shot.Green(x, y) == g && shot.Blue(x, y) == b;
    return count;
}

void Select(HWND dialog, int position)
{
    SendDlgItemMessageW(dialog, ZU_IDC_TYPE_LIST, LB_SETCURSEL, position, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(ZU_IDC_TYPE_LIST, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, ZU_IDC_TYPE_LIST)));
}

void Press(HWND window, UINT command)
{
    PostMessageW(window, WM_COMMAND, command, 0);
}

BOOL CALLBACK AddMonitorText(HMONITOR, HDC, LPRECT r, LPARAM data)
{
    *reinterpret_cast<std::string *>(data) += std::to_string(r->left) + "," +
                                              std::to_string(r->top) + "," +
                                              std::to_string(r->right) + "," +
                                              std::to_string(r->bottom) + ";";
    return TRUE;
}

// The desktop's monitors as the system reports them, "l,t,r,b;" each.
std::string MonitorLayout()
{
    std::string layout;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitorText, reinterpret_cast<LPARAM>(&layout));
    return layout;
}

// The dialog point where a desktop point is drawn in the schematic.
POINT DrawnAt(HWND dialog, const zu::DialogRect &desktop, zu::DialogPoint point)
{
    const RECT s = SchematicOf(dialog).client;
    const zu::SchematicTransform t = zu::SchematicFor({s.left, s.top, s.right, s.bottom}, desktop);
    const zu::DialogPoint at = zu::SchematicToDialog(t, point);
    return {at.x, at.y};
}

void ClickAt(HWND dialog, POINT at)
{
    PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
}

// Opens the calibration window from the dialog, keeps where it lies in
// *where, closes it and then the dialog.
void CalibrateAndClose(HWND dialog, RECT *where)
{
    Press(dialog, MAKEWPARAM(ZU_IDC_CALIBRATE, BN_CLICKED));
    HWND window = WaitForWindow(kCalibrationTitle);
    ASSERT_NE(window, nullptr);
    GetWindowRect(window, where);
    Press(window, IDCANCEL);
    ASSERT_TRUE(WaitWindowGone(window));
    Press(dialog, IDCANCEL);
}

// What the error dialog showed.
struct ErrorShown {
    std::string capture = "error";  // the file name of its screenshot
    bool appeared = false;
    std::string message, details;
};

class ConfigDialogTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        width_ = GetSystemMetrics(SM_CXSCREEN);
        height_ = GetSystemMetrics(SM_CYSCREEN);
        CreateDirectoryA("config-captures", nullptr);
    }

    // Installs the types and points the catalogue at them.
    void Install(const std::vector<DisplayType> &types)
    {
        int k = 0;
        for (const DisplayType &type : types)
            Save("type" + std::to_string(k++) + ".zudis", type);
        UseFolder();
        ASSERT_TRUE(Reload());
    }

    // Runs the dialog on this thread while robot drives it from another;
    // an error dialog that appears is read and closed. Any other window of
    // the library that appears fails the test and is closed, as is the
    // dialog when the robot leaves it open, so a run never hangs.
    int Run(const std::function<void(HWND)> &robot, ErrorShown *error = nullptr,
            const wchar_t *contact = L"")
    {
        std::vector<std::wstring> expected = {kTitle, kCalibrationTitle};
        if (error != nullptr)
            expected.push_back(kErrorTitle);
        WindowGuard guard(expected);
        std::atomic<bool> found{false};
        std::thread driver([&] {
            // An error at start shows the error dialog without the dialog.
            HWND dialog = nullptr;
            for (const DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(20)) {
                dialog = FindWindowW(nullptr, kTitle);
                if (dialog != nullptr && IsWindowVisible(dialog))
                    break;
                dialog = nullptr;
                if (!guard.Unexpected().empty() ||
                    (error != nullptr && FindWindowW(nullptr, kErrorTitle) != nullptr))
                    break;
            }
            found = dialog != nullptr;
            if (dialog != nullptr)
                robot(dialog);
            if (error != nullptr) {
                HWND shown = WaitForWindow(kErrorTitle);
                error->appeared = shown != nullptr;
                if (shown != nullptr) {
                    error->message = Text(shown, ZU_IDC_ERROR_MESSAGE);
                    error->details = Text(shown, ZU_IDC_ERROR_DETAILS);
                    SettledCapture(0, 0, width_, height_)
                        .Save("config-captures\\" + error->capture + ".bmp");
                    Press(shown, IDCANCEL);
                }
            }
            guard.RobotDone();
        });
        DisplayDialogParamsW params = {};
        wcsncpy(params.contact, contact, 99);
        const int result = narrow_ ? ZuDisDlgA(nullptr) : ZuDisDlgW(&params);
        guard.Stop();
        driver.join();
        if (error == nullptr) {
            EXPECT_TRUE(found) << "the dialog never appeared";
        }
        EXPECT_EQ(guard.UnexpectedText(), "") << "windows the test did not expect";
        return result;
    }

    ScreenCapture ShotOf(HWND dialog, const char *name)
    {
        RECT r;
        GetWindowRect(dialog, &r);
        ScreenCapture shot = SettledCapture(r.left, r.top, r.right - r.left, r.bottom - r.top);
        shot.Save(std::string("config-captures\\") + name + ".bmp");
        return shot;
    }

    // The schematic's pixels.
    ScreenCapture SchematicShot(HWND dialog, const char *name)
    {
        ShotOf(dialog, name);
        const RECT r = SchematicOf(dialog).screen;
        return CaptureScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }

    int width_ = 0, height_ = 0;
    bool narrow_ = false;  // ZuDisDlgA without parameters instead of ZuDisDlgW
};

TEST_F(ConfigDialogTest, ChoosingCalibratingAndClosingStoresTheDisplay)
{
    // Sorted by name in the list; the first needs more pixels than the screen has.
    Install({TypeOf("Zeta fits", width_, height_),
             TypeOf("Alpha too large", width_ + 100, height_)});
    std::string names, hint;
    bool enabledTooLarge = true, enabledFitting = false;
    int messagePixels = 0, hatchPixels = 0;
    RECT calibration = {};
    const int result = Run([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, ZU_IDC_TYPE_LIST);
        wchar_t name[64];
        for (int i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
            char narrow[64];
            Lat1FromUnic(narrow, name);
            names += std::string(narrow) + ";";
        }
        Select(dialog, 0);
        ScreenCapture tooLarge = SchematicShot(dialog, "resolution-message");
        messagePixels = CountColour(tooLarge, 0, tooLarge.width, 222, 44, 44);
        enabledTooLarge = IsWindowEnabled(GetDlgItem(dialog, ZU_IDC_CALIBRATE));

        Select(dialog, 1);
        ScreenCapture fitting = SchematicShot(dialog, "one-monitor");
        hatchPixels = CountColour(fitting, 0, fitting.width, 44, 55, 188);
        enabledFitting = IsWindowEnabled(GetDlgItem(dialog, ZU_IDC_CALIBRATE));

        // Distance two steps up, centering one step down, then finished.
        Press(dialog, MAKEWPARAM(ZU_IDC_CALIBRATE, BN_CLICKED));
        HWND window = WaitForWindow(kCalibrationTitle);
        ASSERT_NE(window, nullptr);
        GetWindowRect(window, &calibration);
        Press(window, IDOK);
        PostMessageW(window, WM_KEYDOWN, VK_ADD, 0);
        PostMessageW(window, WM_KEYDOWN, VK_ADD, 0);
        Press(window, IDOK);
        PostMessageW(window, WM_KEYDOWN, VK_SUBTRACT, 0);
        Press(window, IDOK);
        ASSERT_TRUE(WaitWindowGone(window));
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(names, "Alpha too large;Zeta fits;");
    EXPECT_GT(messagePixels, 100) << "the resolution message is drawn in red";
    EXPECT_FALSE(enabledTooLarge);
    EXPECT_GT(hatchPixels, 1000) << "the display is hatched";
    EXPECT_TRUE(enabledFitting);
    EXPECT_EQ(calibration.left, 0);
    EXPECT_EQ(calibration.top, 0);
    EXPECT_EQ(calibration.right, width_);
    EXPECT_EQ(calibration.bottom, height_);
    EXPECT_EQ(result, 1);

    // What the calibration window's controls make of those steps.
    zu::CalibrationState cal = {};
    DisplayUsage usage = {0, 0, 700, TypeOf("", 1, 1).defaultCentering};
    cal.windowWidth = width_;
    zu::CalibrationStart(&cal, 700);
    zu::CalibrationEnterPage(&cal, &usage, zu::kPageDistance);
    zu::CalibrationStep(&cal, &usage, +1);
    zu::CalibrationStep(&cal, &usage, +1);
    zu::CalibrationEnterPage(&cal, &usage, zu::kPageCentering);
    zu::CalibrationStep(&cal, &usage, -1);
    EXPECT_NE(usage.viewDistance, 700u);
    EXPECT_EQ(Displays(), "\"Zeta fits\" " + std::to_string(usage.viewDistance) + " " +
                              std::to_string(usage.centering) + " 0 0");
}

// A display already configured is the type selected when the dialog opens
// (the list is sorted by name, as the catalogue numbers the types).
TEST_F(ConfigDialogTest, TheConfiguredDisplaysTypeIsSelectedAtTheStart)
{
    Install({TypeOf("Gamma", width_, height_), TypeOf("Alpha", width_, height_),
             TypeOf("Beta", width_, height_)});
    for (const char *configured : {"Alpha", "Gamma"}) {
        SCOPED_TRACE(configured);
        SetDisplays("\"" + std::string(configured) + "\" 700 0 0 0");
        ASSERT_TRUE(Reload());
        std::string selected = "none";
        Run([&](HWND dialog) {
            HWND list = GetDlgItem(dialog, ZU_IDC_TYPE_LIST);
            const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
            if (at != LB_ERR) {
                wchar_t name[64] = {};
                SendMessageW(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(name));
                char narrow[64];
                Lat1FromUnic(narrow, name);
                selected = narrow;
            }
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(selected, configured);
    }
}

TEST_F(ConfigDialogTest, ASpannedDesktopStartsOnTheRightTileAndAClickMovesIt)
{
    if (MonitorLayout() != "0,0," + std::to_string(width_) + "," + std::to_string(height_) + ";")
        GTEST_SKIP() << "needs one monitor, not " << MonitorLayout();
    if (width_ % 2 != 0)
        GTEST_SKIP() << "the screen's width is odd";
    Install({TypeOf("Half screen", width_ / 2, height_)});
    narrow_ = true;
    int rightHatch = 0, leftHatch = 0, leftAfter = 0;
    RECT calibration = {};
    const int result = Run([&](HWND dialog) {
        Select(dialog, 0);
        ScreenCapture before = SchematicShot(dialog, "spanned");
        const int middle = before.width / 2;
        leftHatch = CountColour(before, 0, middle, 44, 55, 188);
        rightHatch = CountColour(before, middle, before.width, 44, 55, 188);

        // A click on the middle of the drawn left tile.
        ClickAt(dialog, DrawnAt(dialog, {0, 0, width_, height_}, {width_ / 4, height_ / 2}));
        ScreenCapture after = SchematicShot(dialog, "spanned-left");
        leftAfter = CountColour(after, 0, middle, 44, 55, 188);

        CalibrateAndClose(dialog, &calibration);
    });
    EXPECT_GT(rightHatch, 1000);
    EXPECT_EQ(leftHatch, 0);
    EXPECT_GT(leftAfter, 1000);
    EXPECT_EQ(calibration.left, 0);
    EXPECT_EQ(calibration.right, width_ / 2);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Displays(), "\"Half screen\" 700 " +
                              std::to_string(TypeOf("", 1, 1).defaultCentering) + " 0 0");
}

// The display's "3D" label stands beside its tile's bottom edge and, for a
// tile at the top of a small monitor drawing, reaches above the schematic: a
// click that moves the tile erases all of the old label.
TEST_F(ConfigDialogTest, AClickThatMovesTheDisplayLeavesNoOldLabel)
{
    if (MonitorLayout() != "0,0," + std::to_string(width_) + "," + std::to_string(height_) + ";")
        GTEST_SKIP() << "needs one monitor, not " << MonitorLayout();
    Install({TypeOf("Small tiles", 320, 8)});
    int before = 0, after = 0;
    // Label pixels in the band above the schematic.
    auto labelAbove = [&](HWND dialog, const char *name) {
        SchematicShot(dialog, name);
        const RECT s = SchematicOf(dialog).screen;
        const ScreenCapture band = CaptureScreen(s.left, s.top - 60, s.right - s.left, 60);
        return CountColour(band, 0, band.width, 88, 110, 255);
    };
    const int result = Run([&](HWND dialog) {
        Select(dialog, 0);
        before = labelAbove(dialog, "label-top");
        ClickAt(dialog, DrawnAt(dialog, {0, 0, width_, height_}, {width_ / 2, height_ / 2}));
        after = labelAbove(dialog, "label-moved");
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, 1);
    EXPECT_GT(before, 50) << "the label did not reach above the schematic";
    EXPECT_EQ(after, 0) << "part of the old label stayed";
}

// F1 on a control asks the help viewer for the library's help file beside
// the module that holds the dialog, at the control's topic (seen through the
// stand-in HTML Help control, which the test command loads for these runs).
TEST_F(ConfigDialogTest, ContextHelpShowsTheControlsTopic)
{
    HMODULE control = LoadLibraryA("hhctrl.ocx");
    auto recordOf = reinterpret_cast<HelpStandInRecordRoutine>(
        reinterpret_cast<void *>(GetProcAddress(control, "HelpStandInRecord")));
    if (recordOf == nullptr) {
        FreeLibrary(control);
        GTEST_SKIP() << "needs the stand-in hhctrl.ocx (WINEDLLOVERRIDES hhctrl.ocx=n)";
    }
    HelpCallRecord *record = recordOf();
    record->calls = 0;
    Install({TypeOf("Only", width_, height_)});
    const struct {
        int id;
        const wchar_t *topic;
    } cases[] = {{ZU_IDC_TYPE_LIST, L"#SelectType"},
                 {ZU_IDC_SCHEMATIC, L"#SelectLocation"},
                 {ZU_IDC_CALIBRATE, L"#Calibrate"},
                 {IDCANCEL, L""}};
    std::vector<std::wstring> paths;
    int calls = 0;
    const int result = Run([&](HWND dialog) {
        for (const auto &c : cases) {
            HELPINFO info = {sizeof info, HELPINFO_WINDOW, c.id, GetDlgItem(dialog, c.id), 0, {}};
            SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            paths.push_back(record->path);
        }
        SendMessageW(dialog, WM_HELP, 0, 0);  // no HELPINFO: nothing to show
        calls = record->calls;
        Select(dialog, 0);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(calls, 4);
    wchar_t exe[MAX_PATH];
    std::wstring folder(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH));
    folder = folder.substr(0, folder.rfind(L'\\'));
    for (size_t k = 0; k < paths.size(); ++k)
        EXPECT_EQ(paths[k], folder + L"\\ZuSdk.chm::/ZuDisDlg.html" + cases[k].topic) << k;
}

// Several monitors (the test command runs these on such desktops; elsewhere
// they skip): the display goes to a monitor that fits, and clicks choose among
// the fitting ones only.
TEST_F(ConfigDialogTest, OnTwoMonitorsOnlyTheFittingOneTakesTheDisplay)
{
    if (MonitorLayout() != "0,0,1280,1024;1280,0,2880,1200;")
        GTEST_SKIP() << "needs monitors (0, 0, 1280, 1024) and (1280, 0, 2880, 1200), not "
                     << MonitorLayout();
    Install({TypeOf("Second monitor", 1600, 1200)});
    RECT calibration = {};
    const int result = Run([&](HWND dialog) {
        Select(dialog, 0);
        SchematicShot(dialog, "two-monitors");
        ClickAt(dialog, DrawnAt(dialog, {0, 0, 2880, 1200}, {640, 512}));  // the first
        SchematicShot(dialog, "two-monitors-clicked");
        CalibrateAndClose(dialog, &calibration);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(calibration.left, 1280);
    EXPECT_EQ(calibration.top, 0);
    EXPECT_EQ(calibration.right, 2880);
    EXPECT_EQ(calibration.bottom, 1200);
    EXPECT_NE(Displays().find(" 1280 0"), std::string::npos) << Displays();
}

TEST_F(ConfigDialogTest, AMonitorLeftOfTheOriginAndAClickOnTheRightOne)
{
    if (MonitorLayout() != "0,0,1600,1200;-1280,0,0,1024;")
        GTEST_SKIP() << "needs monitors (0, 0, 1600, 1200) and (-1280, 0, 0, 1024), not "
                     << MonitorLayout();
    // Tiles of 320 x 8 divide both monitors: without a click the display
    // goes to the top right tile of the last one reported, the left one; a
    // click on the drawn right monitor takes it to a tile of that one.
    Install({TypeOf("Small tiles", 320, 8)});
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "clicked" : "default");
        const int result = Run([&](HWND dialog) {
            Select(dialog, 0);
            if (click)
                ClickAt(dialog, DrawnAt(dialog, {-1280, 0, 1600, 1200}, {800, 600}));
            SchematicShot(dialog, click ? "left-of-origin-clicked" : "left-of-origin");
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(result, 1);
        int x = 0, y = 0;
        const std::string stored = Displays();
        ASSERT_EQ(std::sscanf(stored.c_str(), "\"Small tiles\" %*u %*u %d %d", &x, &y), 2)
            << stored;
        if (click) {
            EXPECT_EQ(x, 640) << "the tile under the right monitor's middle";
            EXPECT_EQ(y % 8, 0);
            EXPECT_NEAR(y, 600, 16);
        } else {
            EXPECT_EQ(x, -320);
            EXPECT_EQ(y, 0);
        }
    }
}

// Each error ends the dialog with 0 after the error dialog has shown the
// message, naming the contact, with the failed check among the details.
struct FailureCase {
    const char *name;
    std::vector<DisplayType> types;
    std::function<void(HWND)> robot;
    const char *message;
    const char *check;  // in the details; empty for none
};

TEST_F(ConfigDialogTest, FailuresEndInTheErrorDialog)
{
    const DisplayType fitting = TypeOf("Only", width_, height_);
    DisplayType unbuildable = fitting;  // its view mask cannot be built
    unbuildable.slant = 2.0f;
    const auto calibrate = [](HWND dialog) {
        Press(dialog, MAKEWPARAM(ZU_IDC_CALIBRATE, BN_CLICKED));
    };
    const FailureCase cases[] = {
        {"no type installed", {}, [](HWND) {}, "Cannot read display configuration!",
         "AT 1109: check 2 failed"},
        {"closing with nothing chosen", {fitting}, [](HWND dialog) { Press(dialog, IDCANCEL); },
         "Cannot save the 3D display settings!", "AT 1044: check 1 failed"},
        {"calibrating without a location", {fitting}, calibrate,
         "Cannot show window for 3D display calibration!", ""},
        {"the calibration window failing",
         {unbuildable},
         [&](HWND dialog) {
             Select(dialog, 0);
             calibrate(dialog);
         },
         "Cannot show window for 3D display calibration!", "AT 0276: check 2 failed"},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.types.empty()) {
            UseFolder("*.none");
            Reload();
        } else {
            Install(c.types);
        }
        ErrorShown error;
        error.capture = std::string("error, ") + c.name;
        EXPECT_EQ(Run(c.robot, &error, L"the help desk"), 0);
        ASSERT_TRUE(error.appeared);
        EXPECT_EQ(error.message.rfind(c.message, 0), 0u) << error.message;
        EXPECT_NE(error.message.find("Please contact the help desk for help."), std::string::npos)
            << error.message;
        EXPECT_NE(error.details.find(c.check), std::string::npos) << error.details;
        EXPECT_EQ(Displays(), "<missing>");
    }
}

}  // namespace
#endif
