// The calibration window under Wine with real OpenGL, driven by a robot
// thread: pages, step controls, closing, the pictures at known pixels,
// failures and the objects it gives back.
#if defined(_WIN32)
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>

#include "ZuSdk.h"
#include "dialogs/calibration_pictures.h"
#include "dialogs/dialog_state.h"
#include "dialogs/win32/calibration_dialog.h"
#include "display/catalogue_test_fixture.h"
#include "dialogs/win32/screen_robot.h"
#include "settings/hhctrl_stand_in.h"

namespace {

const wchar_t kTitle[] = L"3D Display Calibration";
// Centering half a period off: the phase of the whole window falls into the
// middle view (view 4), so only that view is lit.
constexpr uint32_t kMiddleViewCentering = 0x80000000u;

// A type whose mask phase hardly changes across the window (a tiny active
// area and no slant), with 256-texel 8-bit masks: each view then lights the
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

// Reads a field that the window's thread writes.
template <class T>
T Read(const T &field)
{
    return *static_cast<const volatile T *>(&field);
}

// Waits up to timeoutMs for the condition.
bool WaitUntil(const std::function<bool()> &condition, DWORD timeoutMs = 8000)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(10);
    }
    return true;
}

struct Rgb {
    int r, g, b;
};

// Colour at picture coordinates (origin at the bottom left, y upward).
Rgb At(const ScreenCapture &shot, int x, int y)
{
    const int row = shot.height - 1 - y;
    return {shot.Red(x, row), shot.Green(x, row), shot.Blue(x, row)};
}

bool Near(const Rgb &c, int r, int g, int b, int tolerance = 3)
{
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance &&
           std::abs(c.b - b) <= tolerance;
}

std::string Describe(const Rgb &c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

bool ButtonBlue(const Rgb &c) { return Near(c, 0, 0, 102, 2); }
bool Dark(const Rgb &c) { return c.r < 30 && c.g < 30 && c.b < 30; }
bool White(const Rgb &c) { return c.r > 225 && c.g > 225 && c.b > 225; }
bool LightControl(const Rgb &c) { return Near(c, 178, 255, 255, 2); }

// Screen captures are kept beside the test executable, to be looked at.
std::string CaptureFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1) + "calibration-captures";
}

class CalibrationWindowTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        Install(CalibrationType());
        state_ = new zu::DisplayDialogState();
        state_->type = 1;
        state_->usage = {-1, -1, 700, kMiddleViewCentering};
        width_ = GetSystemMetrics(SM_CXSCREEN);
        height_ = GetSystemMetrics(SM_CYSCREEN);
        Place(0, 0, width_, height_);
        CreateDirectoryA(CaptureFolder().c_str(), nullptr);
        ResetTrace();
    }
    void TearDown() override
    {
        delete state_;
        CatalogueTest::TearDown();
    }

    void Install(const DisplayType &type)
    {
        Save("default.zudis", type);
        ASSERT_TRUE(Reload());
        ASSERT_EQ(ZuDisInstalled(nullptr), 1u);
    }

    void Place(int x, int y, int width, int height)
    {
        zu::CalibrationState &cal = state_->calibration;
        cal = zu::CalibrationState();
        cal.page = zu::kPagePixelAccuracy;
        cal.windowX = x;
        cal.windowY = y;
        cal.windowWidth = width;
        cal.windowHeight = height;
    }

    // Runs the window on this thread while robot drives it from another.
    // Any other window of the library that appears fails the test and is
    // closed, as is the window when the robot leaves it open.
    INT_PTR Run(const std::function<void(HWND)> &robot)
    {
        WindowGuard guard({kTitle});
        std::atomic<bool> found{false};
        std::thread driver([&] {
            HWND window = WaitForWindow(kTitle);
            found = window != nullptr;
            if (window != nullptr)
                robot(window);
            guard.RobotDone();
        });
        const INT_PTR result = zu::CalibrationRun(state_);
        guard.Stop();
        driver.join();
        EXPECT_TRUE(found) << "the window never appeared";
        EXPECT_EQ(guard.UnexpectedText(), "") << "windows the test did not expect";
        return result;
    }

    const zu::CalibrationState &Cal() const { return state_->calibration; }
    uint32_t Page() const { return Read(Cal().page); }
    int Step() const { return Read(Cal().step); }

    // Waits for the page (and for its first paint, which places the arrows).
    bool WaitPage(uint32_t page)
    {
        return WaitUntil([&] { return Page() == page && !Read(Cal().maskDirty); });
    }

    // A key as the keyboard sends it, through the dialog's message loop.
    static void Key(HWND window, WPARAM key) { PostMessageW(window, WM_KEYDOWN, key, 0); }

    // A click at picture coordinates (origin at the bottom left, y upward).
    void Click(HWND window, int x, int y) const
    {
        const int clientY = Cal().windowHeight - y;
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, clientY));
    }

    // Captures the window until the picture passes the check (the paint may
    // still be on its way), saves the capture and returns it.
    ScreenCapture Shot(const char *name, const std::function<bool(const ScreenCapture &)> &ready)
    {
        ScreenCapture shot;
        WaitUntil([&] {
            shot = CaptureScreen(Cal().windowX, Cal().windowY, Cal().windowWidth,
                                 Cal().windowHeight);
            return ready(shot);
        });
        shot.Save(CaptureFolder() + "\\" + name + ".bmp");
        return shot;
    }

    // Picture positions of the current page's step control.
    int BoxX(int k) const { return (width_ - 16 * Cal().stepCount + 8) / 2 + 16 * k; }
    int ArrowY() const { return Read(Cal().minusY); }

    void ExpectClosedCleanly(INT_PTR result)
    {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Cal().page, zu::kPageFinished);
        EXPECT_EQ(Cal().display, nullptr);
        EXPECT_EQ(Cal().glContext, nullptr);
        EXPECT_EQ(Cal().dc, nullptr);
        EXPECT_EQ(Cal().font, nullptr);
        EXPECT_EQ(Cal().stripeTexture, 0u);
    }

    zu::DisplayDialogState *state_ = nullptr;
    int width_ = 0, height_ = 0;
};

// The pixel accuracy page: buttons, grey bars, the checkerboard and its grey
// band where the sampling point falls midway between the two texels.
void CheckPixelAccuracyPage(const ScreenCapture &shot)
{
    const int w = shot.width, h = shot.height;
    for (const int x : {3, 119})
        EXPECT_TRUE(ButtonBlue(At(shot, x, 3))) << "CLOSE at " << x << ": " << Describe(At(shot, x, 3));
    for (const int x : {w - 3, w - 119})
        EXPECT_TRUE(ButtonBlue(At(shot, x, 3))) << "NEXT at " << x << ": " << Describe(At(shot, x, 3));
    for (const int x : {0, 15, 112, 143, 112 + 128})
        EXPECT_TRUE(Near(At(shot, x, h / 2), 128, 128, 128, 1))
            << "bar at " << x << ": " << Describe(At(shot, x, h / 2));
    EXPECT_FALSE(Near(At(shot, 16, h / 2), 128, 128, 128, 1)) << "a bar is 32 pixels wide";
    // s runs 0.5 per pixel across and 0.5 (1 + 1/H) per pixel upwards: the
    // fraction past a texel centre is 0.05 + y / H, midway at y = 0.45 H.
    const int band = static_cast<int>(0.45 * h - 0.5);
    for (const int x : {60, 61}) {
        const Rgb c = At(shot, x, band);
        EXPECT_TRUE(c.r > 115 && c.r < 140 && c.r == c.g && c.g == c.b)
            << "band at " << x << ", " << band << ": " << Describe(c);
    }
    const Rgb a = At(shot, 60, 100), b = At(shot, 61, 100);
    EXPECT_TRUE((a.r > 190 && b.r < 65) || (a.r < 65 && b.r > 190))
        << "checkerboard: " << Describe(a) << " beside " << Describe(b);
    EXPECT_TRUE(std::abs(At(shot, 60, 101).r - a.r) > 120) << "rows alternate too";
}

// Pages 2 and 4 with only the middle view lit: white everywhere but its row
// gap (hh - 8 .. hh + 8) and column gap (hw - 16 .. hw + 16).
void CheckMiddleView(const ScreenCapture &shot)
{
    const int hw = shot.width / 2, hh = shot.height / 2;
    EXPECT_TRUE(Dark(At(shot, hw, hh))) << "centre: " << Describe(At(shot, hw, hh));
    EXPECT_TRUE(Dark(At(shot, hw + 15, hh - 200))) << Describe(At(shot, hw + 15, hh - 200));
    EXPECT_TRUE(Dark(At(shot, hw - 300, hh + 7))) << Describe(At(shot, hw - 300, hh + 7));
    for (const int dx : {-300, 300, 88}) {  // 88: the column view 0 leaves out
        const Rgb c = At(shot, hw + dx, hh - 200);
        EXPECT_TRUE(White(c)) << "lit at " << hw + dx << ": " << Describe(c);
    }
    EXPECT_TRUE(White(At(shot, hw - 300, hh + 9))) << Describe(At(shot, hw - 300, hh + 9));
    EXPECT_TRUE(ButtonBlue(At(shot, 3, 3))) << Describe(At(shot, 3, 3));
}

// The light pass of the page's first line spans the width GDI gives the text
// in the window's font: a space that lost its advance would shorten it by
// several pixels a word.
void CheckFirstLineWidth(const ScreenCapture &shot, const char *line)
{
    // The line's light pass lies in the top 44 rows, above the step control.
    int left = shot.width, right = -1;
    for (int y = shot.height - 44; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (LightControl(At(shot, x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(31, 0, 0, 0, 900, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                             CLIP_TT_ALWAYS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent = {0, 0};
    GetTextExtentPoint32A(dc, line, static_cast<int>(std::strlen(line)), &extent);
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    ASSERT_GE(right, left) << "no light text in the top rows";
    EXPECT_NEAR(right + 1 - left, extent.cx, 8) << "from " << left << " to " << right;
}

TEST_F(CalibrationWindowTest, EnterAndNextLeadThroughThePicturesOfEveryPage)
{
    ASSERT_EQ(width_, 1600) << "the tests run on a 1600 x 1200 screen";
    ASSERT_EQ(height_, 1200);
    const INT_PTR result = Run([&](HWND window) {
        ScreenCapture shot = Shot("page-1", [](const ScreenCapture &s) {
            return ButtonBlue(At(s, s.width - 3, 3));
        });
        CheckPixelAccuracyPage(shot);
        Key(window, VK_RETURN);
        ASSERT_TRUE(WaitPage(zu::kPageDistance));

        shot = Shot("page-2", [&](const ScreenCapture &s) {
            return Dark(At(s, s.width / 2, s.height / 2)) && ButtonBlue(At(s, s.width - 3, 3));
        });
        CheckMiddleView(shot);
        CheckFirstLineWidth(shot, "The black lines should appear not slanted at 0.7 meter distance...");
        EXPECT_TRUE(ButtonBlue(At(shot, shot.width - 3, 3))) << "NEXT on page 2";
        // Distance 700 is the reference step 23; that box alone reaches 14
        // pixels above the arrow row.
        EXPECT_EQ(Cal().minusX, 37);
        EXPECT_EQ(Cal().plusX, 1555);
        EXPECT_EQ(ArrowY(), height_ - 64);  // below a one-line text
        EXPECT_TRUE(LightControl(At(shot, BoxX(23), ArrowY() + 14)))
            << Describe(At(shot, BoxX(23), ArrowY() + 14));
        EXPECT_TRUE(LightControl(At(shot, BoxX(22), ArrowY())));
        EXPECT_FALSE(LightControl(At(shot, BoxX(22), ArrowY() + 14)));
        Click(window, width_ - 5, 5);  // NEXT
        ASSERT_TRUE(WaitPage(zu::kPageCentering));

        shot = Shot("page-4", [&](const ScreenCapture &s) {
            return !ButtonBlue(At(s, s.width - 3, 3)) && Dark(At(s, s.width / 2, s.height / 2));
        });
        CheckMiddleView(shot);
        const int hw = width_ / 2, hh = height_ / 2;
        for (const int sx : {-1, 1})
            for (const int sy : {-1, 1}) {
                const Rgb c = At(shot, hw + 40 * sx, hh + 40 * sy);
                EXPECT_TRUE(Near(c, 178, 178, 178, 2)) << "triangle " << sx << sy << ": " << Describe(c);
            }
        EXPECT_TRUE(Dark(At(shot, hw, hh + 40))) << "the cross between the triangles";
        EXPECT_TRUE(Dark(At(shot, hw + 40, hh)));
        // Centering half a period off is step 0; the reference is N / 2.
        EXPECT_TRUE(LightControl(At(shot, BoxX(0), ArrowY() + 14)));
        EXPECT_TRUE(LightControl(At(shot, BoxX(46), ArrowY() + 14)));
        Key(window, VK_RETURN);
    });
    ExpectClosedCleanly(result);
    EXPECT_EQ(TraceText(), "");
}

TEST_F(CalibrationWindowTest, StepsWithKeysAndArrowsEditTheUsage)
{
    const int n = (width_ - 100) / 16;
    const uint32_t lo = 700 / 3, range = 2100 - 700 / 3;
    auto distance = [&](int step) { return lo + static_cast<uint32_t>(uint64_t(range) * step / n); };
    auto centering = [&](int step) {
        return static_cast<uint32_t>((static_cast<uint64_t>(step) << 32) / n) ^ 0x80000000u;
    };
    const int reference = 2 * n / 8;
    uint32_t seenDistance = 0;
    const INT_PTR result = Run([&](HWND window) {
        Click(window, width_ - 5, 5);  // NEXT on page 1
        ASSERT_TRUE(WaitPage(zu::kPageDistance));
        EXPECT_EQ(Step(), reference);
        Key(window, VK_ADD);
        ASSERT_TRUE(WaitUntil([&] { return Step() == reference + 1; }));
        ASSERT_TRUE(WaitPage(zu::kPageDistance));  // repainted: arrows placed
        Click(window, Cal().plusX, ArrowY());
        ASSERT_TRUE(WaitUntil([&] { return Step() == reference + 2; }));
        Click(window, Cal().minusX + 29, ArrowY() - 29);
        ASSERT_TRUE(WaitUntil([&] { return Step() == reference + 1; }));
        Key(window, VK_SUBTRACT);
        Key(window, VK_SUBTRACT);
        ASSERT_TRUE(WaitUntil([&] { return Step() == reference - 1; }));
        Click(window, width_ / 2, height_ / 2);  // nothing there
        ScreenCapture shot = Shot("page-2-stepped", [&](const ScreenCapture &s) {
            return LightControl(At(s, BoxX(reference - 1), ArrowY() + 14));
        });
        EXPECT_TRUE(LightControl(At(shot, BoxX(reference), ArrowY() + 14))) << "the reference";
        EXPECT_FALSE(LightControl(At(shot, BoxX(reference + 1), ArrowY() + 14)));
        seenDistance = Read(state_->usage.viewDistance);

        Key(window, VK_RETURN);
        ASSERT_TRUE(WaitPage(zu::kPageCentering));
        EXPECT_EQ(Step(), 0);
        Key(window, VK_SUBTRACT);  // wraps around
        ASSERT_TRUE(WaitUntil([&] { return Step() == n - 1; }));
        ASSERT_TRUE(WaitPage(zu::kPageCentering));
        Click(window, Cal().plusX, ArrowY());
        Click(window, Cal().plusX, ArrowY());
        ASSERT_TRUE(WaitUntil([&] { return Step() == 1; }));
        Click(window, width_ - 5, 5);  // no NEXT on page 4
        Key(window, VK_ADD);
        ASSERT_TRUE(WaitUntil([&] { return Step() == 2; }));
        EXPECT_EQ(Page(), zu::kPageCentering);
        ASSERT_TRUE(WaitPage(zu::kPageCentering));
        Shot("page-4-stepped", [&](const ScreenCapture &s) {
            return LightControl(At(s, BoxX(2), ArrowY() + 14));
        });
        Click(window, 5, 5);  // CLOSE
    });
    ExpectClosedCleanly(result);
    EXPECT_EQ(seenDistance, distance(reference - 1));
    EXPECT_EQ(state_->usage.viewDistance, distance(reference - 1));
    EXPECT_EQ(state_->usage.centering, centering(2));
    EXPECT_EQ(TraceText(), "");
}

TEST_F(CalibrationWindowTest, EscapeAndFocusLossCloseOnEveryPage)
{
    struct Case {
        int nexts;      // Enter presses before closing
        bool focus;     // close by switching to another window, else Escape
    };
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {0, true}, {1, true}, {2, true}};
    for (const Case &k : cases) {
        Place(0, 0, width_, height_);
        bool stayedWithHelp = false, closedByFocus = false;
        const INT_PTR result = Run([&](HWND window) {
            uint32_t page = zu::kPagePixelAccuracy;
            ASSERT_TRUE(WaitPage(page));
            for (int i = 0; i < k.nexts; ++i) {
                Key(window, VK_RETURN);
                page *= 2;
                ASSERT_TRUE(WaitPage(page));
            }
            if (!k.focus) {
                Key(window, VK_ESCAPE);
                return;
            }
            // Another application's window takes the focus: first while the
            // help viewer is showing (the window stays), then for real.
            HWND other = CreateWindowExW(0, L"STATIC", L"another application", WS_POPUP, 0, 0,
                                         50, 50, nullptr, nullptr, nullptr, nullptr);
            *static_cast<volatile bool *>(&state_->calibration.helpShowing) = true;
            ShowWindow(other, SW_SHOW);
            SetForegroundWindow(other);
            WaitUntil([&] { return GetForegroundWindow() == other; }, 2000);
            Sleep(200);
            stayedWithHelp = IsWindow(window) && Page() == page;
            SetForegroundWindow(window);
            WaitUntil([&] { return GetForegroundWindow() == window; }, 2000);
            *static_cast<volatile bool *>(&state_->calibration.helpShowing) = false;
            SetForegroundWindow(other);
            closedByFocus = WaitWindowGone(window, 5000);
            DestroyWindow(other);
        });
        ExpectClosedCleanly(result);
        if (k.focus) {
            EXPECT_TRUE(stayedWithHelp) << "page after " << k.nexts << " Enter presses";
            EXPECT_TRUE(closedByFocus) << "page after " << k.nexts << " Enter presses";
        }
    }
    EXPECT_EQ(TraceText(), "");
}

// Runs only with the stand-in HTML Help control loaded (the test
// zusdk_calibration_help), which records what the viewer is asked to show.
TEST_F(CalibrationWindowTest, HelpShowsTheTopicOfThePage)
{
    HMODULE control = LoadLibraryA("hhctrl.ocx");
    const auto recordOf = reinterpret_cast<HelpStandInRecordRoutine>(reinterpret_cast<void (*)()>(
        control != nullptr ? GetProcAddress(control, "HelpStandInRecord") : nullptr));
    if (recordOf == nullptr)
        GTEST_SKIP() << "the stand-in HTML Help control is not loaded";
    const HelpCallRecord *record = recordOf();
    std::wcscpy(state_->helpPath, L"calibration.chm");
    const wchar_t *const topics[3] = {L"#Cal_PixelAccuracy", L"#Cal_ViewerDistance",
                                      L"#Cal_ViewerCentering"};
    HWND shown = nullptr;
    const INT_PTR result = Run([&](HWND window) {
        shown = window;
        uint32_t page = zu::kPagePixelAccuracy;
        for (const wchar_t *topic : topics) {
            ASSERT_TRUE(WaitPage(page));
            const int calls = record->calls;
            // What the system sends for F1.
            HELPINFO info = {};
            info.cbSize = sizeof info;
            info.iContextType = HELPINFO_WINDOW;
            info.hItemHandle = window;
            SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            ASSERT_EQ(Read(record->calls), calls + 1) << "help on page " << page;
            const std::wstring path = record->path;
            EXPECT_NE(path.find(L"calibration.chm"), std::wstring::npos) << page;
            EXPECT_EQ(path.substr(path.size() - std::wcslen(topic)), topic) << page;
            EXPECT_FALSE(Read(Cal().helpShowing));
            EXPECT_EQ(Page(), page) << "help leaves the page as it is";
            Key(window, VK_RETURN);
            page *= 2;
        }
    });
    ExpectClosedCleanly(result);
    EXPECT_EQ(record->owner, shown);
}

TEST_F(CalibrationWindowTest, FailedChecksCloseOnPageOneWithTheirLine)
{
    struct Case {
        const char *what;
        uint32_t type;
        float slant;
        bool errorPending;
        INT_PTR result;
        const char *trace;
    };
    const Case cases[] = {
        {"no such type", 7, 0, false, 1, "AT 0239: check 1 failed"},
        {"mask build fails on the first paint", 1, 2.0f, false, 1, "AT 0276: check 2 failed"},
        {"an error pending", 1, 2.0f, true, -1, "AT 0276: check 2 failed"},
    };
    for (const Case &k : cases) {
        DisplayType type = CalibrationType();
        type.slant = k.slant;
        Install(type);
        Place(0, 0, width_, height_);
        state_->type = k.type;
        state_->errorMessage[0] = k.errorPending ? L'x' : 0;
        ResetTrace();
        // A window that stays open is closed so the run goes on.
        WindowGuard guard({kTitle}, 3000);
        guard.RobotDone();
        const INT_PTR result = zu::CalibrationRun(state_);
        guard.Stop();
        EXPECT_EQ(guard.UnexpectedText(), "") << k.what;
        EXPECT_EQ(result, k.result) << k.what;
        EXPECT_EQ(Cal().page, zu::kPagePixelAccuracy) << k.what;
        EXPECT_NE(TraceText().find(k.trace), std::string::npos) << k.what << ": " << TraceText();
        EXPECT_EQ(Cal().display, nullptr) << k.what;
        EXPECT_EQ(Cal().glContext, nullptr) << k.what;
        EXPECT_EQ(Cal().dc, nullptr) << k.what;
    }
    state_->errorMessage[0] = 0;
    ResetTrace();
}

// GDI objects of this process. Wine answers GetGuiResources with 0; there
// the live entries of the process's GDI handle table are counted instead
// (24-byte entries, the object type in byte 14, 0 once deleted).
DWORD GdiObjects()
{
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted != 0)
        return counted;
    typedef LONG(WINAPI * Query)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    const Query query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic = {};
    if (query == nullptr ||
        query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0)
        return 0;
    const char *peb = reinterpret_cast<const char *>(basic.PebBaseAddress);
    const unsigned char *table =
        *reinterpret_cast<const unsigned char *const *>(peb + (sizeof(void *) == 8 ? 0xF8 : 0x94));
    if (table == nullptr)
        return 0;
    DWORD live = 0;
    for (size_t entry = 0; entry < 0x10000; ++entry)
        live += table[entry * 24 + 14] != 0;
    return live;
}

// Window objects of this process (Wine's GetGuiResources gives 0 here too):
// top-level windows and their children.
DWORD UserObjects()
{
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    if (counted != 0)
        return counted;
    struct Count {
        static BOOL CALLBACK Child(HWND, LPARAM n)
        {
            ++*reinterpret_cast<DWORD *>(n);
            return TRUE;
        }
        static BOOL CALLBACK Top(HWND window, LPARAM n)
        {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId()) {
                ++*reinterpret_cast<DWORD *>(n);
                EnumChildWindows(window, Child, n);
            }
            return TRUE;
        }
    };
    DWORD windows = 0;
    EnumWindows(Count::Top, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

struct Resources {
    DWORD gdi, user;
    SIZE_T memory;
};

Resources Measure()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return {GdiObjects(), UserObjects(), counters.PagefileUsage};
}

TEST_F(CalibrationWindowTest, HundredOpenAndCloseCyclesGiveEverythingBack)
{
    auto cycle = [&] {
        Place(0, 0, width_, height_);
        const INT_PTR result = Run([&](HWND window) {
            WaitPage(zu::kPagePixelAccuracy);
            WaitUntil([&] { return Read(Cal().paintCountdown) < 3; });
            Key(window, VK_ESCAPE);
        });
        EXPECT_EQ(result, 1);
    };
    for (int k = 0; k < 5; ++k)  // the first windows settle Wine's caches
        cycle();
    // The counters must see objects come and go, or the test shows nothing.
    // (The first window of a thread brings the thread's input method window
    // along, hence two probe windows.)
    auto probe = [] {
        return CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               nullptr, nullptr);
    };
    HWND first = probe();
    const Resources empty = Measure();
    HBRUSH brushes[10];
    for (HBRUSH &brush : brushes)
        brush = CreateSolidBrush(RGB(1, 2, 3));
    HWND second = probe();
    const Resources busy = Measure();
    for (HBRUSH brush : brushes)
        DeleteObject(brush);
    DestroyWindow(second);
    DestroyWindow(first);
    ASSERT_EQ(busy.gdi, empty.gdi + 10) << "no GDI object count on this platform";
    ASSERT_EQ(busy.user, empty.user + 1) << "no user object count on this platform";
    EXPECT_GT(empty.memory, 0u);

    const Resources before = Measure();
    for (int k = 0; k < 100 && !HasFailure(); ++k)
        cycle();
    const Resources after = Measure();
    std::printf("GDI objects %lu -> %lu, user objects %lu -> %lu, committed bytes %lu -> %lu\n",
                before.gdi, after.gdi, before.user, after.user,
                static_cast<unsigned long>(before.memory), static_cast<unsigned long>(after.memory));
    EXPECT_EQ(after.gdi, before.gdi);
    EXPECT_EQ(after.user, before.user);
    // One rendering context with its 1600 x 1200 buffers is several
    // megabytes; a leak of anything per window shows over 100 windows.
    // Wine's heaps grow by steps of a few megabytes (seen once: 5.4 MB
    // over 100 windows that gave everything back), hence 8 MB.
    EXPECT_LT(after.memory, before.memory + 8u * 1024 * 1024);
    EXPECT_EQ(TraceText(), "");
}

}  // namespace
#endif
