// The GPU interlacer against zuinterlace: the same views, display and
// settings, drawn by ZuGlDraw into a framebuffer and read back, must give
// zuinterlace's picture within one level per channel (mean at most 0.05).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <ZuSdk.h>

#include "gl_context.h"
#include "gl_target.h"
#include "image_io.h"
#include "../tools/tool_run.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using zugl::Rgba;

// Under Windows the tool is expected beside the test's own executable; elsewhere the build passes
// its path in as a macro.
std::string ToolPath()
{
#if defined(_WIN32)
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, n);
    // The + 1 keeps the separator: "C:\t\a.exe" gives "C:\t\zuinterlace.exe". Without a separator
    // npos + 1 wraps to 0 and the bare file name remains.
    return self.substr(0, self.find_last_of("\\/") + 1) + "zuinterlace.exe";
#else
    return ZUGL_TOOL;
#endif
}

// Reference and OpenDisplay both take their path from here, so the tool and the library read the
// same display file.
std::string SampleDisplay(const std::string &name)
{
    return std::string(ZUGL_SAMPLES) + "/" + name + ".zudis";
}

// Noise: every sub-pixel its own value, so that a sample taken one texel or
// one view off shows.
Rgba Noise(unsigned w, unsigned h, unsigned seed)
{
    Rgba p;
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * h * 4);
    // The standard fixes the sequence of mt19937 for a given seed, so each run and each platform
    // gets the same picture.
    std::mt19937 random(seed);
    for (size_t i = 0; i < p.pixels.size(); i += 4) {
        // One draw serves a whole pixel: 0x00332211 becomes red 0x11, green 0x22, blue 0x33. The
        // top byte is dropped and alpha is opaque.
        uint32_t v = random();
        p.pixels[i] = static_cast<unsigned char>(v);
        p.pixels[i + 1] = static_cast<unsigned char>(v >> 8);
        p.pixels[i + 2] = static_cast<unsigned char>(v >> 16);
        p.pixels[i + 3] = 255;
    }
    return p;
}

bool WritePng(const std::string &path, const Rgba &p)
{
    zutool::Picture picture;
    picture.width = p.width;
    picture.height = p.height;
    picture.rgba.assign(p.pixels.begin(), p.pixels.end());
    std::string error;
    return zutool::WritePngRgb(path, picture, &error, 4);
}

// On failure *p is left as it was and *error is handed to the reader for its message.
bool ReadPng(const std::string &path, Rgba *p, std::string *error)
{
    zutool::Picture picture;
    if (!zutool::ReadImage(path, 1e9, &picture, error))
        return false;
    p->width = picture.width;
    p->height = picture.height;
    p->pixels.assign(picture.rgba.begin(), picture.rgba.end());
    return true;
}

// Largest and mean difference of the colour channels.
struct Difference {
    int largest = 0;
    double mean = 0;
    // Index of the pixel, not of the byte, counted row by row from the top.
    size_t where = 0;
};

// Walks a and indexes b with the same positions, so both must have the same size and at least one
// pixel; ExpectClose asserts equal sizes before calling.
Difference Compare(const Rgba &a, const Rgba &b)
{
    Difference d;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        if (i % 4 == 3)
            continue;
        int e = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
        sum += e;
        // The strict comparison keeps the first pixel that shows the largest difference.
        if (e > d.largest) {
            d.largest = e;
            d.where = i / 4;
        }
    }
    // Four bytes per pixel, three of them counted: 8 bytes are 2 pixels and 6 channels, so
    // differences adding up to 3 give a mean of 0.5.
    d.mean = sum / (a.pixels.size() / 4 * 3);
    return d;
}

std::string TraceText()
{
    char buffer[2048];
    ZuTraceGet(buffer, sizeof buffer);
    return buffer;
}

// Runs before every test and before each call that is expected to fail, so that an entry found
// afterwards cannot stem from an earlier call.
void ClearTrace() { ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, "", "", 0, ""); }

// The caller owns the handle and gives it back with ZuHandleDel. Null means that loading or
// creating failed; *info is filled only on success.
ZuHandle *OpenDisplay(const std::string &path, DisplayInfo *info)
{
    DisplayType type;
    if (!ZuDis2Load(&type, path.c_str()))
        return nullptr;
    // The tool is compared against this without usage options of its own, so these values have to
    // lead to the same picture as the tool's defaults.
    DisplayUsage usage = {-1, -1, 0, 0};
    ZuHandle *h = ZuDis2NewT(&type, &usage);
    if (h != nullptr)
        ZuDisInfo(h, info);
    return h;
}

// One way of giving the views.
struct Input {
    // Name of the sample without folder or ending; it also becomes part of the names of the files
    // written.
    const char *display;
    unsigned views;
    unsigned kind;               // ZU_GL_VIEWS_ARRAY or ZU_GL_VIEWS_QUILT
    // Both stay 0 for an array. For a quilt, columns times rows must be at least the number of
    // views.
    unsigned columns, rows;      // quilt
    unsigned viewW, viewH;       // each view's size
    unsigned variant;
    // Passed to the library as they are, and turned into command line options for the tool by
    // Reference.
    unsigned flags;
};

// Sends one set of views down two paths: Reference writes them to files and runs the tool, while
// Texture, Views and Draw hand them to ZuGlDraw. The context and the GL functions are shared by
// all tests of the suite, so a test has to put back the GL state it changes.
class GlInterlaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Load runs only with a context. ContextOpen gives its own reason, so an empty one below
        // means that Load was the step that failed.
        opened = zugl::ContextOpen(&why) && zugl::Load(&gl);
        if (opened == false && why.empty())
            why = "a GL entry point is missing";
    }
    static void TearDownTestSuite() { zugl::ContextClose(); }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps googletest from running the test body, so no test calls
        // through GL functions that were not loaded.
        ASSERT_TRUE(opened) << "no OpenGL 3.3 core context: " << why;
        ClearTrace();
    }

    // Static, because SetUpTestSuite runs before a fixture object exists.
    static bool opened;
    static std::string why;
    static zugl::Gl gl;

    // zuinterlace's picture of the views (files written here) with extra
    // options.
    Rgba Reference(const Input &in, const std::vector<Rgba> &views, const std::string &usage)
    {
        std::string args = "-q -d " + SampleDisplay(in.display) + " --variant " +
                           std::to_string(in.variant) + usage;
        if (in.flags & ZU_GL_REVERSE)
            args += " --reverse";
        // Only the display is part of the name, so the next input for the same display overwrites
        // these files.
        std::string name = std::string("zugl_") + in.display;
        if (in.kind == ZU_GL_VIEWS_QUILT) {
            Rgba quilt = Quilt(in, views);
            std::string file = name + "_quilt.png";
            // EXPECT instead of ASSERT here and below: the ASSERT macros return without a value,
            // which a function with a result does not allow.
            EXPECT_TRUE(WritePng(file, quilt));
            args += " --quilt " + std::to_string(in.columns) + "x" + std::to_string(in.rows) +
                    " " + file;
            if (in.flags & ZU_GL_QUILT_TOP_DOWN)
                args += " --quilt-order top-down";
        } else {
            // The order of the files on the command line is the order of the views.
            for (unsigned i = 0; i < views.size(); ++i) {
                std::string file = name + "_view" + std::to_string(i) + ".png";
                EXPECT_TRUE(WritePng(file, views[i]));
                args += " " + file;
            }
        }
        std::string out = name + "_cpu.png";
        // If the tool fails, a picture left by an earlier run must not be taken for its result.
        std::remove(out.c_str());
        ToolRun run = RunCommand(ToolPath() + " " + args + " -o " + out);
        EXPECT_EQ(run.status, 0) << run.output;
        Rgba picture;
        std::string error;
        EXPECT_TRUE(ReadPng(out, &picture, &error)) << error;
        return picture;
    }

    // The views as one quilt picture (rows from the top, as a file).
    static Rgba Quilt(const Input &in, const std::vector<Rgba> &views)
    {
        Rgba q;
        q.width = in.columns * in.viewW;
        q.height = in.rows * in.viewH;
        // Tiles without a view stay zero.
        q.pixels.assign(static_cast<size_t>(q.width) * q.height * 4, 0);
        for (unsigned k = 0; k < views.size(); ++k) {
            unsigned row = k / in.columns, column = k % in.columns;
            // View 0 sits bottom left unless the flag turns the rows round. In a 3x3 quilt view 1
            // is in row 0, which is tile row 2 from the top, or tile row 0 with top-down order.
            unsigned top = (in.flags & ZU_GL_QUILT_TOP_DOWN) ? row : in.rows - 1 - row;
            for (unsigned y = 0; y < in.viewH; ++y) {
                const unsigned char *from = &views[k].pixels[static_cast<size_t>(y) * in.viewW * 4];
                unsigned char *to =
                    &q.pixels[((static_cast<size_t>(top) * in.viewH + y) * q.width +
                               column * in.viewW) * 4];
                std::copy(from, from + in.viewW * 4, to);
            }
        }
        return q;
    }

    // The quilt is built by the same function that makes the tool's file, so both sides see the
    // same layout. The caller deletes the texture.
    static unsigned Texture(const Input &in, const std::vector<Rgba> &views)
    {
        return in.kind == ZU_GL_VIEWS_ARRAY ? zugl::ArrayTexture(gl, views)
                                            : zugl::PlainTexture(gl, Quilt(in, views));
    }

    static ZuGlViews Views(const Input &in, unsigned texture)
    {
        // Zeroes what is not set below, including the view rectangle; all zeros is accepted there,
        // unlike the empty rectangle in the test of bad use.
        ZuGlViews v = {};
        v.kind = in.kind;
        v.texture = texture;
        v.views = in.views;
        v.columns = in.columns;
        v.rows = in.rows;
        v.flags = in.flags;
        return v;
    }

    // The GPU picture of the views into a framebuffer of the display's size.
    static Rgba Draw(ZuHandle *interlacer, const ZuGlViews &views, const DisplayInfo &info)
    {
        zugl::Target target;
        EXPECT_TRUE(zugl::TargetOpen(gl, info.resolutionX, info.resolutionY, 0x808080, &target));
        EXPECT_EQ(ZuGlDraw(interlacer, &views, nullptr), 1) << TraceText();
        // Has to come before TargetClose, while the target still holds the picture.
        Rgba picture = zugl::ReadBack(gl, 0, 0, info.resolutionX, info.resolutionY);
        zugl::TargetClose(gl, &target);
        return picture;
    }
};

bool GlInterlaceTest::opened = false;
std::string GlInterlaceTest::why;
zugl::Gl GlInterlaceTest::gl;

void ExpectClose(const Rgba &gpu, const Rgba &cpu, const std::string &what)
{
    // These return from this function only, before Compare would index pictures of different
    // sizes; the calling test goes on.
    ASSERT_EQ(gpu.width, cpu.width) << what;
    ASSERT_EQ(gpu.height, cpu.height) << what;
    Difference d = Compare(gpu, cpu);
    // Printed on success too, so that a drift towards the limits can be seen before a test fails.
    std::printf("%s: largest difference %d, mean %.4f\n", what.c_str(), d.largest, d.mean);
    // The index is split into column and row: 3845 in a picture 1920 wide is column 5, row 2.
    EXPECT_LE(d.largest, 1) << what << ": at pixel " << d.where % gpu.width << ", "
                            << d.where / gpu.width << " (row from the top)";
    // With no channel more than one level off, this allows one channel in twenty to differ.
    EXPECT_LE(d.mean, 0.05) << what;
}

// Every sample display, with views in a texture array and in a quilt: one
// to one, enlarged (bilinear) and shrunk (box filter); both mask precisions,
// the wide footprint, reversed order, top-down quilts; many views.
TEST_F(GlInterlaceTest, GivesTheCpuPictureForEverySampleDisplayAndInput)
{
    // In each quilt here columns times rows equals the views, so no tile is empty. The barrier
    // display is 1920x1200, so its 2400x1500 views are shrunk by 1.25 while its 240x150 views are
    // enlarged eightfold.
    const Input inputs[] = {
        {"default-lenticular-24in-1080p", 9, ZU_GL_VIEWS_ARRAY, 0, 0, 1920, 1080, 0, 0},
        {"default-lenticular-24in-1080p", 9, ZU_GL_VIEWS_QUILT, 3, 3, 640, 360, 2,
         ZU_GL_QUILT_TOP_DOWN | ZU_GL_REVERSE},
        {"lenticular-32in-2160p", 16, ZU_GL_VIEWS_QUILT, 4, 4, 960, 540, 0, 0},
        {"lenticular-32in-2160p", 16, ZU_GL_VIEWS_ARRAY, 0, 0, 960, 540, 3, ZU_GL_REVERSE},
        {"rear-barrier-15in-1200p", 2, ZU_GL_VIEWS_ARRAY, 0, 0, 1920, 1200, 1, 0},
        {"rear-barrier-15in-1200p", 2, ZU_GL_VIEWS_QUILT, 2, 1, 2400, 1500, 0, 0},
        // Many views: a pixel's sub-pixels reach about 23 windows (written
        // out in the shader) and, on the barrier's two-pixel period, about 35
        // (the loop over windows).
        {"default-lenticular-24in-1080p", 64, ZU_GL_VIEWS_QUILT, 8, 8, 240, 135, 0, 0},
        {"rear-barrier-15in-1200p", 64, ZU_GL_VIEWS_QUILT, 8, 8, 240, 150, 0, ZU_GL_REVERSE},
    };
    // Runs on across the inputs, so no two views share their noise: the first input takes seeds 1
    // to 9, the second starts at 10.
    unsigned seed = 1;
    for (const Input &in : inputs) {
        std::string what = std::string(in.display) + (in.kind == ZU_GL_VIEWS_ARRAY ? " array " : " quilt ") +
                           std::to_string(in.viewW) + "x" + std::to_string(in.viewH) +
                           " variant " + std::to_string(in.variant);
        DisplayInfo info;
        ZuHandle *display = OpenDisplay(SampleDisplay(in.display), &info);
        ASSERT_NE(display, nullptr) << what << TraceText();
        std::vector<Rgba> views;
        for (unsigned k = 0; k < in.views; ++k)
            views.push_back(Noise(in.viewW, in.viewH, seed++));
        // The empty text leaves the tool at its default usage, to match the handle from
        // OpenDisplay.
        Rgba cpu = Reference(in, views, "");
        ZuHandle *interlacer = ZuGlNew(display, in.variant);
        ASSERT_NE(interlacer, nullptr) << what << TraceText();
        unsigned texture = Texture(in, views);
        Rgba gpu = Draw(interlacer, Views(in, texture), info);
        ExpectClose(gpu, cpu, what);
        gl.DeleteTextures(1, &texture);
        ZuHandleDel(interlacer);
        ZuHandleDel(display);
    }
}

// A head tracker moves distance and centering between frames: each draw
// follows the display handle's new usage.
TEST_F(GlInterlaceTest, FollowsUsageChangesBetweenDraws)
{
    const Input in = {"default-lenticular-24in-1080p", 9, ZU_GL_VIEWS_ARRAY, 0, 0, 1920, 1080, 0, 0};
    DisplayInfo info;
    ZuHandle *display = OpenDisplay(SampleDisplay(in.display), &info);
    ASSERT_NE(display, nullptr) << TraceText();
    std::vector<Rgba> views;
    for (unsigned k = 0; k < in.views; ++k)
        views.push_back(Noise(in.viewW, in.viewH, 100 + k));
    // Made once, before the first change of usage, so whatever it derives from the display has to
    // be renewed by the draws themselves.
    ZuHandle *interlacer = ZuGlNew(display, in.variant);
    ASSERT_NE(interlacer, nullptr) << TraceText();
    unsigned texture = Texture(in, views);
    // Distance in mm and centering in sixteenths of a period (exact fractions).
    const unsigned settings[5][2] = {{700, 0}, {700, 5}, {650, 5}, {820, 12}, {820, 15}};
    // The steps change centering alone, then distance alone, then both, then centering again, so a
    // draw that misses either change is noticed.
    for (const auto &s : settings) {
        // Centering is a fraction of a period in units of 2^-32, so sixteenths go into the top
        // four bits: 5 becomes 0x50000000, which is 5/16. The largest value that fits is 15.
        DisplayUsage usage = {-1, -1, s[0], s[1] << 28};
        ASSERT_EQ(ZuDis2Uset(display, &usage), 1);
        Rgba gpu = Draw(interlacer, Views(in, texture), info);
        char centering[32];
        // Four decimals hold any sixteenth exactly (1/16 is 0.0625), so the tool gets the same
        // centering as the handle: 5 becomes "0.3125".
        std::snprintf(centering, sizeof centering, "%.4f", s[1] / 16.0);
        Rgba cpu = Reference(in, views, " --distance " + std::to_string(s[0]) +
                                            " --centering " + centering);
        ExpectClose(gpu, cpu, "distance " + std::to_string(s[0]) + ", centering " + centering);
    }
    gl.DeleteTextures(1, &texture);
    ZuHandleDel(interlacer);
    ZuHandleDel(display);
}

// The picture lands in the rectangle given and nowhere else, whole even for
// a host that draws outlines; the host's GL state is as before.
TEST_F(GlInterlaceTest, DrawsIntoTheRectangleOnlyAndKeepsTheHostsState)
{
    DisplayInfo info;
    ZuHandle *display = OpenDisplay(SampleDisplay("rear-barrier-15in-1200p"), &info);
    ASSERT_NE(display, nullptr);
    ZuHandle *interlacer = ZuGlNew(display, 0);
    ASSERT_NE(interlacer, nullptr) << TraceText();
    std::vector<Rgba> views = {Noise(64, 40, 7), Noise(64, 40, 8)};
    unsigned texture = zugl::ArrayTexture(gl, views);
    ZuGlViews v = {ZU_GL_VIEWS_ARRAY, texture, 2, 0, 0, 0, {0, 0, 0, 0}};
    zugl::Target target;
    // Larger than the picture on all sides, which leaves a border where stray drawing would show.
    ASSERT_TRUE(zugl::TargetOpen(gl, 2100, 1300, 0x204060, &target));
    // Values that no draw of this size would set by itself, so finding them afterwards means they
    // were put back.
    gl.Viewport(3, 4, 5, 6);
    gl.PolygonMode(zugl::kFrontAndBack, zugl::kLine);
    // Left, bottom, width and height; the picture covers columns 100 to 2019 and rows 50 to 1249
    // from the bottom.
    const int rect[4] = {100, 50, 1920, 1200};
    ASSERT_EQ(ZuGlDraw(interlacer, &v, rect), 1) << TraceText();
    int viewport[4];
    gl.GetIntegerv(zugl::kViewport, viewport);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[3], 6);
    // Room for two, since the query may write a front and a back mode.
    int mode[2] = {0, 0};
    gl.GetIntegerv(zugl::kPolygonMode, mode);
    EXPECT_EQ(mode[0], static_cast<int>(zugl::kLine));
    // GL keeps an error until it is asked for, so one raised inside ZuGlDraw would still turn up
    // here.
    EXPECT_EQ(gl.GetError(), 0u);
    // The context is shared, and outlines left switched on would carry over into other tests.
    gl.PolygonMode(zugl::kFrontAndBack, zugl::kFill);
    // Starts at a value that is no program, so a query that writes nothing fails the test as well.
    int program = -1;
    gl.GetIntegerv(zugl::kCurrentProgram, &program);
    EXPECT_EQ(program, 0);
    Rgba all = zugl::ReadBack(gl, 0, 0, 2100, 1300);
    // Outside the rectangle the clear colour stays; inside something was drawn.
    auto at = [&](unsigned x, unsigned yFromBottom) {
        // ReadBack returns rows from the top while GL counts from the bottom: 49 from the bottom
        // is row 1250 of the 1300.
        const unsigned char *p = &all.pixels[((1299 - yFromBottom) * 2100 + x) * 4];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    // The four points lie directly outside the left, right, bottom and top edges: 100 - 1, 100 +
    // 1920, 50 - 1 and 50 + 1200.
    EXPECT_EQ(at(99, 600), 0x204060);
    EXPECT_EQ(at(2020, 600), 0x204060);
    EXPECT_EQ(at(500, 49), 0x204060);
    EXPECT_EQ(at(500, 1250), 0x204060);
    // Read before Draw below, which opens a target of its own.
    Rgba inside = zugl::ReadBack(gl, 100, 50, 1920, 1200);
    Rgba whole = Draw(interlacer, v, info);
    // Holds only if the interlacing pattern starts at the corner of the rectangle and not at that
    // of the framebuffer.
    ExpectClose(inside, whole, "the picture moved into the rectangle");
    zugl::TargetClose(gl, &target);
    gl.DeleteTextures(1, &texture);
    ZuHandleDel(interlacer);
    ZuHandleDel(display);
}

// Bad use fails with its trace entry and draws nothing.
TEST_F(GlInterlaceTest, BadUseFailsWithItsTraceEntryAndDrawsNothing)
{
    DisplayInfo info;
    ZuHandle *display = OpenDisplay(SampleDisplay("rear-barrier-15in-1200p"), &info);
    ASSERT_NE(display, nullptr);
    ZuHandle *interlacer = ZuGlNew(display, 0);
    ASSERT_NE(interlacer, nullptr) << TraceText();
    // Three layers, so that a count of 2 in the cases disagrees with the array and a count of 3
    // fits it.
    std::vector<Rgba> views = {Noise(32, 32, 1), Noise(32, 32, 2), Noise(32, 32, 3)};
    unsigned array = zugl::ArrayTexture(gl, views);
    unsigned plain = zugl::PlainTexture(gl, views[0]);
    struct Case {
        const char *what;
        ZuGlViews views;
        const char *entry;   // expected in the trace text
    } cases[] = {
        {"a 2D texture given as an array", {ZU_GL_VIEWS_ARRAY, plain, 1, 0, 0, 0, {}},
         "AT 0057: check 1 failed"},
        {"an array given as a quilt", {ZU_GL_VIEWS_QUILT, array, 1, 1, 1, 0, {}},
         "AT 0057: check 1 failed"},
        {"no texture", {ZU_GL_VIEWS_ARRAY, 0, 3, 0, 0, 0, {}}, "AT 0057: check 1 failed"},
        {"layers differ from the views", {ZU_GL_VIEWS_ARRAY, array, 2, 0, 0, 0, {}},
         "AT 0057: check 3 failed"},
        {"too few quilt tiles", {ZU_GL_VIEWS_QUILT, plain, 5, 2, 2, 0, {}},
         "AT 0051: check 5 failed"},
        {"an unknown kind", {7, array, 3, 0, 0, 0, {}}, "AT 0051: check 3 failed"},
        {"an empty view rectangle", {ZU_GL_VIEWS_ARRAY, array, 3, 0, 0, 0, {0.5f, 0, 0.5f, 1}},
         "AT 0051: check 6 failed"},
    };
    // One target serves all cases, so a single look at its pixels after the loop covers every one
    // of them.
    zugl::Target target;
    ASSERT_TRUE(zugl::TargetOpen(gl, 1920, 1200, 0x112233, &target));
    for (const Case &c : cases) {
        ClearTrace();
        EXPECT_EQ(ZuGlDraw(interlacer, &c.views, nullptr), 0) << c.what;
        EXPECT_NE(TraceText().find(c.entry), std::string::npos) << c.what << "\n" << TraceText();
    }
    Rgba after = zugl::ReadBack(gl, 0, 0, 1920, 1200);
    // ASSERT ends the test at the first changed pixel; EXPECT could report more than two million
    // of them.
    for (size_t i = 0; i < after.pixels.size(); i += 4)
        ASSERT_EQ((after.pixels[i] << 16) | (after.pixels[i + 1] << 8) | after.pixels[i + 2],
                  0x112233)
            << "drawn at pixel " << i / 4;
    ClearTrace();
    // A display handle in place of an interlacer. The views are bad too, but the handle is checked
    // first, as the entry shows.
    EXPECT_EQ(ZuGlDraw(display, &cases[0].views, nullptr), 0);
    EXPECT_NE(TraceText().find("AT 0051: check 1 failed"), std::string::npos) << TraceText();

    // Without a current context neither creation nor drawing goes ahead.
    zugl::ContextRelease();
    ClearTrace();
    EXPECT_EQ(ZuGlNew(display, 0), nullptr);
    EXPECT_NE(TraceText().find("AT 0034: check 1 failed"), std::string::npos) << TraceText();
    ClearTrace();
    // Matches the array in kind and layers, so the missing context is the one thing that can make
    // this draw fail.
    ZuGlViews good = {ZU_GL_VIEWS_ARRAY, array, 3, 0, 0, 0, {}};
    EXPECT_EQ(ZuGlDraw(interlacer, &good, nullptr), 0);
    EXPECT_NE(TraceText().find("AT 0054: check 1 failed"), std::string::npos) << TraceText();
    // Needed before the next check, which must fail for its variant and not for want of a context,
    // and before the GL objects are deleted below.
    zugl::ContextResume();
    ClearTrace();
    // The inputs of the first test use variants 0 to 3; 4 is the first value behind them and is
    // refused.
    EXPECT_EQ(ZuGlNew(display, 4), nullptr);
    EXPECT_NE(TraceText().find("AT 0031: check 2 failed"), std::string::npos) << TraceText();

    zugl::TargetClose(gl, &target);
    gl.DeleteTextures(1, &array);
    gl.DeleteTextures(1, &plain);
    ZuHandleDel(interlacer);
    ZuHandleDel(display);
}

}  // namespace
