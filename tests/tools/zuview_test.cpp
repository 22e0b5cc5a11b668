// Runs zuview as a user does, without anyone at the keys: a few frames, the
// last one saved, compared with zuinterlace's picture of the same views (the
// CPU composite). Natively the test runs inside its own virtual X display;
// under Wine inside the one the Windows tests share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <ZuSdk.h>

#include "background_run.h"
#include "eye_usage.h"
#include "image_io.h"
#include "strict_png.h"
#include "tool_run.h"

namespace {

std::string ToolPath(const char *name)
{
#if defined(_WIN32)
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, n);
    return self.substr(0, self.find_last_of("\\/") + 1) + name + ".exe";
#else
    return std::string(name) == "zuview" ? ZV_TOOL : ZI_TOOL;
#endif
}

ToolRun RunTool(const char *tool, const std::string &args, const std::string &prefix = "")
{
    return RunCommand(prefix + ToolPath(tool) + " " + args);
}

// The largest difference of any channel of two pictures of one size, from
// row top down.
int MaxDifference(const std::string &a, const std::string &b, unsigned top = 0)
{
    zutool::Picture pa, pb;
    std::string error;
    EXPECT_TRUE(strict_png::Read(a, &pa, &error)) << a << ": " << error;
    EXPECT_TRUE(strict_png::Read(b, &pb, &error)) << b << ": " << error;
    if (pa.width != pb.width || pa.height != pb.height || pa.rgba.empty())
        return 256;
    int most = 0;
    for (size_t i = static_cast<size_t>(top) * pa.width * 4; i < pa.rgba.size(); ++i)
        most = std::max(most, std::abs(pa.rgba[i] - pb.rgba[i]));
    return most;
}

// Files of the whole suite, in the working folder: a small display (it
// fits the virtual screens), a quilt of nine views and, natively, the same
// quilt as a lossless video made with the ffmpeg program.
class ZuViewTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DisplayType t;
        ASSERT_EQ(ZuDis2Load(&t, ZV_SAMPLE_DISPLAY), 1);
        t.resolutionX = 960;
        t.resolutionY = 540;
        ASSERT_EQ(ZuDis2Save(&t, "zuview_small.zudis"), 1);
        // The same pixels seen wider than their grid: pixels not square.
        t.activeWidth = t.activeWidth * 5 / 4;
        ASSERT_EQ(ZuDis2Save(&t, "zuview_wide.zudis"), 1);
        MakeQuilt(160, 90, "zuview_quilt.png");
        // Views of another aspect than the display's: 4:3, and portrait
        // 3:4 with the aspect in the file name.
        MakeQuilt(160, 120, "zuview_quilt43.png");
        MakeQuilt(120, 160, "zuview_tall_qs3x3a0.75.png");
        // One flat view, to step to from the quilt.
        zutool::Picture flat;
        flat.width = 48;
        flat.height = 27;
        flat.rgba.resize(48 * 27 * 4);
        for (size_t i = 0; i < flat.rgba.size(); ++i)
            flat.rgba[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : 60 + 50 * (i % 4));
        std::string error;
        ASSERT_TRUE(zutool::WritePngRgb("zuview_flat.png", flat, &error)) << error;
#if !defined(_WIN32)
        ToolRun made = RunCommand("ffmpeg -nostdin -loglevel error -y -loop 1 -i zuview_quilt.png "
                                  "-frames:v 6 -r 30 -c:v ffv1 -pix_fmt bgr0 zuview_quilt.mkv");
        ASSERT_EQ(made.status, 0) << made.output;
        made = RunCommand("ffmpeg -nostdin -loglevel error -y -loop 1 -i zuview_quilt43.png "
                          "-frames:v 3 -r 30 -c:v ffv1 -pix_fmt bgr0 zuview_quilt43.mkv");
        ASSERT_EQ(made.status, 0) << made.output;
#endif
    }

    // A quilt of 3 x 3 tiles of w x h pixels: each tile its own colour, with
    // a gradient that shows the rows' order and a disc that moves from tile
    // to tile.
    static void MakeQuilt(unsigned w, unsigned h, const char *path)
    {
        zutool::Picture quilt;
        quilt.width = 3 * w;
        quilt.height = 3 * h;
        quilt.rgba.resize(static_cast<size_t>(quilt.width) * quilt.height * 4);
        for (unsigned y = 0; y < quilt.height; ++y) {
            for (unsigned x = 0; x < quilt.width; ++x) {
                unsigned char *p = &quilt.rgba[(static_cast<size_t>(y) * quilt.width + x) * 4];
                const unsigned tile = y / h * 3 + x / w;
                const int dx = static_cast<int>(x % w) - 40 - 10 * static_cast<int>(tile);
                const int dy = static_cast<int>(y % h) - static_cast<int>(h / 2);
                const bool disc = dx * dx + dy * dy < 400;
                p[0] = static_cast<unsigned char>(disc ? 255 : tile * 28);
                p[1] = static_cast<unsigned char>(y % h * 180 / h);
                p[2] = static_cast<unsigned char>(disc ? 0 : 255 - tile * 20);
                p[3] = 255;
            }
        }
        std::string error;
        ASSERT_TRUE(zutool::WritePngRgb(path, quilt, &error)) << error;
    }
};

// The same views through both tools: equal within one level.
TEST_F(ZuViewTest, ShowsWhatZuinterlaceComposites)
{
    struct Case {
        const char *name, *views, *shown;   // zuview may name the views otherwise
        const char *display = "zuview_small.zudis";
    };
    const Case cases[] = {
        {"test views", "", ""},
        {"reversed stripes nearer", "--test-views stripes --reverse --distance 520 --centering 0.3",
         ""},
        {"quilt", "--quilt 3x3 zuview_quilt.png", ""},
        {"quilt top down", "--quilt 3x3 zuview_quilt.png --quilt-order top-down --variant 2", ""},
        {"sharp", "--test-views stripes --sharp", ""},
        // Views narrower than the display: whole, between black bars (the
        // default), cropped at the top and bottom, stretched; portrait
        // views by their name, at another distance and centering.
        {"4:3 contained", "--quilt 3x3 zuview_quilt43.png", ""},
        {"4:3 cropped", "--fit cover --quilt 3x3 zuview_quilt43.png", ""},
        {"4:3 stretched", "--fit stretch --quilt 3x3 zuview_quilt43.png", ""},
        {"3:4 contained", "zuview_tall_qs3x3a0.75.png --distance 610 --centering 0.7", ""},
        // On pixels wider than high: the 4:3 views narrower still, the test
        // views made for the picture.
        {"4:3 on wide pixels", "--quilt 3x3 zuview_quilt43.png", "", "zuview_wide.zudis"},
        {"test views on wide pixels", "", "", "zuview_wide.zudis"},
#if !defined(_WIN32)
        {"quilt video", "--quilt 3x3 zuview_quilt.png --quilt-order top-down",
         "--quilt 3x3 zuview_quilt.mkv --quilt-order top-down"},
        {"4:3 quilt video contained", "--quilt 3x3 zuview_quilt43.png --quilt-order top-down",
         "--quilt 3x3 zuview_quilt43.mkv --quilt-order top-down"},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = *c.shown ? c.shown : c.views;
        std::remove("zuview_shot.png");
        const std::string display = c.display;
        ToolRun cpu = RunTool("zuinterlace", "-q -d " + display + " -o zuview_cpu.png " +
                                                 std::string(c.views));
        ASSERT_EQ(cpu.status, 0) << cpu.output;
        ToolRun gpu = RunTool("zuview", "-q -d " + display + " --frames 3 --screenshot "
                                                         "zuview_shot.png " + shown);
        ASSERT_EQ(gpu.status, 0) << gpu.output;
        EXPECT_LE(MaxDifference("zuview_cpu.png", "zuview_shot.png"), 1);
    }
}

// Keys pressed from a script: the picture shows what they chose.
TEST_F(ZuViewTest, KeysChangeWhatIsShown)
{
    struct Case {
        const char *keys, *shown, *composited;
    };
    const Case cases[] = {
        // Distance 700 + 2 x 10 mm, centering 0 + 0.05 - 0.01 of a period, order reversed.
        {"up,up,shift+right,left,r", "", "--distance 720 --centering 0.04 --reverse"},
        {"down,shift+down", "--distance 900", "--distance 840"},
        // Test views: numbers, then one lit (view 1), the next view lit.
        {"t,t,]", "--quilt 3x3 zuview_quilt.png", "--test-views one-lit 2"},
        {"t,t,t", "--quilt 3x3 zuview_quilt.png", "--test-views stripes"},
        // Two pictures, the quilt and a flat view: the next, back past the
        // first to the last, and round to the first again.
        {"n", "--quilt 3x3 zuview_quilt.png zuview_flat.png", "zuview_flat.png"},
        {"p", "--quilt 3x3 zuview_quilt.png zuview_flat.png", "zuview_flat.png"},
        {"n,n", "--quilt 3x3 zuview_quilt.png zuview_flat.png", "--quilt 3x3 zuview_quilt.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        const std::string shown = c.shown;
        ToolRun cpu = RunTool("zuinterlace", "-q -d zuview_small.zudis -o zuview_cpu.png " +
                                                 std::string(c.composited));
        ASSERT_EQ(cpu.status, 0) << cpu.output;
        ToolRun gpu = RunTool("zuview", "-q -d zuview_small.zudis --frames 2 --screenshot "
                                        "zuview_shot.png --keys " + std::string(c.keys) + " " +
                                        shown);
        ASSERT_EQ(gpu.status, 0) << gpu.output;
        // A key shows what it did in the overlay, over the top rows, for a
        // moment: the picture is compared below it.
        EXPECT_LE(MaxDifference("zuview_cpu.png", "zuview_shot.png", 100), 1);
        EXPECT_GT(MaxDifference("zuview_cpu.png", "zuview_shot.png"), 1);
    }
    // S saves the frame as drawn, before the overlay tells of it.
    std::remove("zuview-001.png");
    ToolRun cpu = RunTool("zuinterlace", "-q -d zuview_small.zudis -o zuview_cpu.png");
    ASSERT_EQ(cpu.status, 0) << cpu.output;
    ToolRun saved = RunTool("zuview", "-q -d zuview_small.zudis --frames 2 --keys s");
    ASSERT_EQ(saved.status, 0) << saved.output;
    EXPECT_LE(MaxDifference("zuview_cpu.png", "zuview-001.png"), 1);
    std::remove("zuview-001.png");
}

// Keys pressed on the live viewer's window, as the window system delivers
// them: natively X key events sent to the window (xdotool), under Wine
// WM_KEYDOWN messages posted to it. After each group of keys S saves the
// picture, which must be zuinterlace's at what the keys chose; Escape ends
// the viewer, which tells the usage it ended with.
TEST_F(ZuViewTest, KeysOnTheWindowChangeWhatIsShown)
{
    struct Step {
        const char *keys;              // X key names
        std::vector<unsigned> codes;   // Windows virtual keys
        const char *composited;
    };
#if defined(_WIN32)
#define ZV_CODES(...) {__VA_ARGS__}
#else
#define ZV_CODES(...) {}
#endif
    const Step steps[] = {
        // 700 + 2 x 10 mm; 0 + 0.05 - 0.01 of a period (under Wine five
        // steps of 0.01: a posted key has no Shift held); reversed.
        {"Up Up shift+Right Left r s",
         ZV_CODES(VK_UP, VK_UP, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_LEFT, 'R',
                  'S'),
         "--distance 720 --centering 0.04 --reverse --quilt 3x3 zuview_quilt.png"},
        // In order again, 10 mm nearer; the test views, one lit, the next.
        {"r Down t t bracketright s", ZV_CODES('R', VK_DOWN, 'T', 'T', VK_OEM_6, 'S'),
         "--distance 710 --centering 0.04 --test-views one-lit 2"},
        // The second picture, from the test views' lit view back by one.
        {"bracketleft n s", ZV_CODES(VK_OEM_4, 'N', 'S'),
         "--distance 710 --centering 0.04 zuview_flat.png"},
    };
#undef ZV_CODES
    for (int i = 1; i <= 3; ++i)
        std::remove(("zuview-00" + std::to_string(i) + ".png").c_str());
    BackgroundRun viewer;
    ASSERT_TRUE(viewer.Start(ToolPath("zuview"),
                             "-d zuview_small.zudis --quilt 3x3 zuview_quilt.png zuview_flat.png",
                             "zuview_live.txt"));
    // Its window is up once it shows the first picture.
    ASSERT_TRUE(WaitUntil([&] { return viewer.Output().find("showing") != std::string::npos; },
                          60000))
        << viewer.Output();
#if defined(_WIN32)
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND w = FindWindowW(L"zuview", nullptr); w != nullptr && window == nullptr;
                 w = FindWindowExW(nullptr, w, L"zuview", nullptr)) {
                DWORD process = 0;
                GetWindowThreadProcessId(w, &process);
                if (process == viewer.Id())
                    window = w;
            }
            return window != nullptr;
        },
        60000));
    auto press = [&](const Step &step) {
        for (unsigned code : step.codes)
            PostMessageW(window, WM_KEYDOWN, code, 0);
    };
    auto quit = [&] { PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0); };
#else
    ToolRun found = RunCommand("timeout 60 xdotool search --sync --onlyvisible --name ^zuview:");
    ASSERT_EQ(found.status, 0) << "xdotool (Debian package xdotool) finds no window: "
                               << found.output;
    const std::string window = found.output.substr(0, found.output.find('\n'));
    auto press = [&](const Step &step) {
        ToolRun sent = RunCommand("xdotool key --window " + window + " " + step.keys);
        EXPECT_EQ(sent.status, 0) << sent.output;
    };
    auto quit = [&] { RunCommand("xdotool key --window " + window + " Escape"); };
#endif
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const Step &step = steps[i];
        SCOPED_TRACE(step.keys);
        press(step);
        const std::string saved = "zuview-00" + std::to_string(i + 1) + ".png";
        zutool::Picture picture;
        std::string error;
        ASSERT_TRUE(WaitUntil([&] { return strict_png::Read(saved, &picture, &error); }, 60000))
            << saved << ": " << error << "\n" << viewer.Output();
        ToolRun cpu = RunTool("zuinterlace", "-q -d zuview_small.zudis -o zuview_cpu.png " +
                                                 std::string(step.composited));
        ASSERT_EQ(cpu.status, 0) << cpu.output;
        // Below the overlay, which tells of the keys.
        EXPECT_LE(MaxDifference("zuview_cpu.png", saved, 100), 1);
    }
    quit();
    EXPECT_EQ(viewer.Wait(60000), 0) << viewer.Output();
    EXPECT_NE(viewer.Output().find("ended at distance 710 mm, centering 0.0400"),
              std::string::npos)
        << viewer.Output();
    for (int i = 1; i <= 3; ++i)
        std::remove(("zuview-00" + std::to_string(i) + ".png").c_str());
}

// An eye feed of one line a frame: the last frame shows the usage the
// eye's position gives.
TEST_F(ZuViewTest, EyeFeedSetsTheUsage)
{
    DisplayType t;
    ASSERT_EQ(ZuDis2Load(&t, "zuview_small.zudis"), 1);
    DisplayUsage usage = {-1, -1, 0, 0};
    ZuHandle *handle = ZuDis2NewT(&t, &usage);
    ASSERT_NE(handle, nullptr);
    zutool::EyeReference reference;
    std::string error;
    ASSERT_TRUE(zutool::MeasureEyeReference(handle, &reference, &error)) << error;
    ZuHandleDel(handle);
    zutool::EyePosition eye;
    eye.x = -45;
    eye.z = 820;
    ASSERT_TRUE(zutool::EyeUsage(reference, eye, &usage));
    std::FILE *feed = std::fopen("zuview_eyes.txt", "w");
    ASSERT_NE(feed, nullptr);
    std::fputs("0 0 600\nnot an eye\n30 0 900\n-45 0 820\n", feed);
    std::fclose(feed);

    char centering[32];
    std::snprintf(centering, sizeof centering, "%.10f", usage.centering / 4294967296.0);
    ToolRun cpu = RunTool("zuinterlace", "-q -d zuview_small.zudis -o zuview_cpu.png --distance " +
                                         std::to_string(usage.viewDistance) + " --centering " +
                                         centering);
    ASSERT_EQ(cpu.status, 0) << cpu.output;
    ToolRun gpu = RunTool("zuview", "-q -d zuview_small.zudis --frames 4 --screenshot "
                                "zuview_shot.png --eye-feed zuview_eyes.txt");
    ASSERT_EQ(gpu.status, 0) << gpu.output;
    EXPECT_NE(gpu.output.find("line 2: 'not an eye'"), std::string::npos) << gpu.output;
    EXPECT_LE(MaxDifference("zuview_cpu.png", "zuview_shot.png"), 1);
}

#if !defined(_WIN32)
// A lossless video of frames flat views of 48 x 27 pixels, frame k in
// zuview_countK.png, each of its own colours, at rate frames a second.
void MakeCountingVideo(unsigned frames, unsigned rate, const std::string &path)
{
    for (unsigned k = 0; k < frames; ++k) {
        zutool::Picture frame;
        frame.width = 48;
        frame.height = 27;
        frame.rgba.resize(48 * 27 * 4);
        for (size_t i = 0; i < frame.rgba.size(); i += 4) {
            frame.rgba[i] = static_cast<unsigned char>(20 + 3 * k);
            frame.rgba[i + 1] = static_cast<unsigned char>(200 - 3 * k + i / 4 % 48);
            frame.rgba[i + 2] = static_cast<unsigned char>(k * 70);
            frame.rgba[i + 3] = 255;
        }
        std::string error;
        ASSERT_TRUE(zutool::WritePngRgb("zuview_count" + std::to_string(k) + ".png", frame,
                                        &error))
            << error;
    }
    ToolRun made = RunCommand("ffmpeg -nostdin -loglevel error -y -framerate " +
                              std::to_string(rate) + " -i zuview_count%d.png -frames:v " +
                              std::to_string(frames) + " -c:v ffv1 -pix_fmt bgr0 " + path);
    ASSERT_EQ(made.status, 0) << made.output;
}

// A video played at its own rate, a slow one so that every frame has time
// to spare even on a busy machine: each frame shown once, in order, none
// dropped, and the last frame drawn is the video's last.
TEST_F(ZuViewTest, PlaysAVideoAtItsRateFrameByFrame)
{
    MakeCountingVideo(8, 5, "zuview_count.mkv");
    ToolRun run = RunTool("zuview", "-q -d zuview_small.zudis --benchmark --realtime --frames 8 "
                                    "--screenshot zuview_shot.png zuview_count.mkv");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("5.000 fps, played at its rate: 8 frames shown, 0 dropped, 0 out "
                              "of order"),
              std::string::npos)
        << run.output;
    ToolRun cpu = RunTool("zuinterlace", "-q -d zuview_small.zudis -o zuview_cpu.png "
                                         "zuview_count7.png");
    ASSERT_EQ(cpu.status, 0) << cpu.output;
    EXPECT_LE(MaxDifference("zuview_cpu.png", "zuview_shot.png"), 1);
}

// Pausing and seeking a video of 30 s (60 frames at 2 a second), one frame
// drawn a turn: the last frame drawn is the one the keys lead to.
TEST_F(ZuViewTest, KeysPauseAndSeekAVideo)
{
    MakeCountingVideo(60, 2, "zuview_long.mkv");
    struct Case {
        const char *keys;
        unsigned frames, shown;
    };
    const Case cases[] = {
        {"", 3, 2},                         // frames 0, 1, 2
        {"space", 3, 0},                    // paused at the first
        {"pagedown", 1, 20},                // 10 s on
        {"pagedown,pagedown", 2, 41},       // 20 s on, then one frame
        {"pagedown,pagedown,pageup", 1, 20},
        {"pagedown,home", 1, 0},
        {"pagedown,pagedown,pagedown", 1, 0},   // past the end: the start
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("keys '") + c.keys + "'");
        ToolRun run = RunTool("zuview", "-q -d zuview_small.zudis --frames " +
                                            std::to_string(c.frames) +
                                            " --screenshot zuview_shot.png " +
                                            (*c.keys ? std::string("--keys ") + c.keys : "") +
                                            " zuview_long.mkv");
        ASSERT_EQ(run.status, 0) << run.output;
        ToolRun cpu = RunTool("zuinterlace", "-q -d zuview_small.zudis -o zuview_cpu.png "
                                             "zuview_count" + std::to_string(c.shown) + ".png");
        ASSERT_EQ(cpu.status, 0) << cpu.output;
        // The overlay tells of a seek over the top rows.
        EXPECT_LE(MaxDifference("zuview_cpu.png", "zuview_shot.png", 100), 1);
    }
}

// The usage the viewer ends with becomes the configured display's, the
// display's place kept (natively, in a settings store of the test's own).
TEST_F(ZuViewTest, SaveUsageStoresTheConfiguredDisplaysUsage)
{
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string store = std::string(cwd) + "/zuview_settings";
    setenv("ZUSDK_SETTINGS", store.c_str(), 1);
    mkdir("zuview_types", 0777);
    DisplayType t;
    ASSERT_EQ(ZuDis2Load(&t, "zuview_small.zudis"), 1);
    ASSERT_EQ(ZuDis2Save(&t, "zuview_types/small.zudis"), 1);
    ASSERT_EQ(ZuCfgSet("ZuSdk\\DisplayDes", (std::string(cwd) + "/zuview_types/*.zudis").c_str()),
              1);
    const unsigned type = 1;
    const DisplayUsage usage = {0, 0, 650, 0};
    ASSERT_EQ(ZuDis2Conf(1, &type, &usage), 1);

    ToolRun run = RunTool("zuview", "-q -d configured --frames 2 --distance 910 --centering 0.125 "
                                    "--save-usage");
    ASSERT_EQ(run.status, 0) << run.output;
    char entries[512] = {};
    ASSERT_GT(ZuCfgGet("ZuSdk\\DisplayDev", entries, sizeof entries), 0);
    EXPECT_NE(std::string(entries).find(" 910 536870912 0 0"), std::string::npos) << entries;

    run = RunTool("zuview", "-q -d zuview_small.zudis --frames 2 --save-usage");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("configured display"), std::string::npos) << run.output;
    unsetenv("ZUSDK_SETTINGS");
}
#endif

// Bad input ends the tool at once with a message, exit code 1.
TEST_F(ZuViewTest, BadInputEndsWithAMessage)
{
    std::FILE *junk = std::fopen("zuview_junk.mp4", "wb");
    ASSERT_NE(junk, nullptr);
    for (int i = 0; i < 4096; ++i)
        std::fputc((i * 7919) & 255, junk);
    std::fclose(junk);
    struct Case {
        const char *name;
        std::string args, message, prefix;
    };
    const Case cases[] = {
        {"missing view", "zuview_nowhere.png zuview_quilt.png", "'zuview_nowhere.png'", ""},
        {"missing display", "-d zuview_nowhere.zudis", "zuview_nowhere.zudis", ""},
        {"fits no monitor", "--at 30000,0", "fits no monitor", ""},
        {"views of two sizes", "zuview_quilt.png zuview_quilt_2.png", "share one size", ""},
#if defined(_WIN32)
        {"video", "zuview_junk.mp4", "plays no videos", ""},
#else
        {"corrupt video", "zuview_junk.mp4", "not a video", ""},
        {"no window system", "", "no window system", "env SDL_VIDEODRIVER=none "},
        {"no OpenGL 3.3", "", "OpenGL", "env MESA_GL_VERSION_OVERRIDE=2.1 "},
#endif
    };
    zutool::Picture other;
    other.width = 20;
    other.height = 10;
    other.rgba.assign(20 * 10 * 4, 200);
    std::string error;
    ASSERT_TRUE(zutool::WritePngRgb("zuview_quilt_2.png", other, &error)) << error;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool named = c.args.compare(0, 3, "-d ") == 0;
        ToolRun run = RunTool("zuview", (named ? "" : "-d zuview_small.zudis ") +
                                            std::string("--frames 2 ") + c.args,
                              c.prefix);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("zuview: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

} // namespace
