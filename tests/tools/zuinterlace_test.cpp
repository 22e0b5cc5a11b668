// Runs the zuinterlace tool as a user does and checks the pictures it writes
// and the messages it gives. The phase of every sub-pixel is worked out here
// from the display type's numbers, independently of the tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <ZuSdk.h>

#include "image_io.h"
#include "strict_png.h"
#include "support/display_type_builder.h"
#include "tool_run.h"
#include "work_pool.h"

#define STBI_WRITE_NO_STDIO_UTF8
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
// The general decoder, private to this file, to compare the reader with.
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

// The tool beside this test executable.
std::string ToolPath()
{
#if defined(_WIN32)
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, n);
    return self.substr(0, self.find_last_of("\\/") + 1) + "zuinterlace.exe";
#else
    return ZI_TOOL;
#endif
}

// Runs the tool with args (no argument may contain spaces or quotes), after
// the shell commands in prefix (natively).
ToolRun RunTool(const std::string &args, const std::string &prefix = "")
{
    return RunCommand(prefix + (prefix.empty() ? "" : " ") + ToolPath() + " " + args, true);
}

bool FileExists(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f != nullptr)
        std::fclose(f);
    return f != nullptr;
}

void WriteBytes(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A picture the tool wrote, read by the strict decoder.
zutool::Picture ReadPicture(const std::string &path)
{
    zutool::Picture p;
    std::string error;
    EXPECT_TRUE(strict_png::Read(path, &p, &error)) << path << ": " << error;
    return p;
}

zutool::Picture Flat(unsigned width, unsigned height, const unsigned char rgb[3])
{
    zutool::Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        std::memcpy(&p.rgba[i], rgb, 3);
        p.rgba[i + 3] = 255;
    }
    return p;
}

uint32_t Crc32(const std::string &bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string BigEndian(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Chunk(const std::string &type, const std::string &data)
{
    return BigEndian(static_cast<uint32_t>(data.size())) + type + data +
           BigEndian(Crc32(type + data));
}

// A PNG file with the given header whose image data is raw, the rows already
// filtered, kept in stored (uncompressed) deflate blocks.
std::string PngFile(uint32_t width, uint32_t height, int depth, int colour, const std::string &raw)
{
    std::string z = "\x78\x01";
    size_t at = 0;
    do {
        size_t n = std::min<size_t>(raw.size() - at, 65535);
        bool last = at + n == raw.size();
        z += char(last ? 1 : 0);
        z += char(n & 255);
        z += char(n >> 8);
        z += char(~n & 255);
        z += char((~n >> 8) & 255);
        z += raw.substr(at, n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    z += BigEndian(b << 16 | a);
    std::string header = BigEndian(width) + BigEndian(height) + char(depth) + char(colour) +
                         std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", z) +
           Chunk("IEND", "");
}

// A flat 16-bit RGB PNG file.
std::string FlatPng16(unsigned width, unsigned height, const uint16_t rgb[3])
{
    std::string row(1, '\0');
    for (unsigned x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
            row += {char(rgb[c] >> 8), char(rgb[c] & 255)};
    std::string raw;
    for (unsigned y = 0; y < height; ++y)
        raw += row;
    return PngFile(width, height, 16, 2, raw);
}

// A small display: 0.1 mm pixels, stripes slanted by atan(1/3), about 4.5
// pixels per period along a row at 700 mm.
DisplayType SmallDisplay()
{
    return zutest::DisplayTypeBuilder("Test panel")
        .ShortText("TP")
        .Mode(72, 40)
        .Active(7.2f, 4.0f)
        .SubPixels(-1.0f / 3, 1.0f / 3)
        .Layer(2.0f, 0.42f, static_cast<float>(std::atan(1.0 / 3.0)))
        .Viewer(700, 0x20000000u)   // centred an eighth of a period off
        .Hints(1.0f, 0.5f, 65.0f)
        .MaskCodes(7u | (8u << 4) | (16u << 16));   // 128 texels, 24-bit, 1/16 px footprint
}

class ZuInterlaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        prefix_ = std::string("zuinterlace_") + info->name() + "_";
        for (char &c : prefix_)
            if (c == '/')
                c = '_';
    }

    std::string File(const std::string &name) const { return prefix_ + name; }

    std::string SaveDisplay(const DisplayType &t, const std::string &name)
    {
        std::string path = File(name);
        EXPECT_EQ(ZuDis2Save(&t, path.c_str()), 1) << path;
        return path;
    }

    std::string SavePicture(const zutool::Picture &p, const std::string &name)
    {
        std::string path = File(name);
        std::string error;
        EXPECT_TRUE(zutool::WritePngRgb(path, p, &error)) << error;
        return path;
    }

    std::string prefix_;
};

void CopyBytes(const std::string &from, const std::string &to)
{
    FILE *f = std::fopen(from.c_str(), "rb");
    ASSERT_NE(f, nullptr) << from;
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    WriteBytes(to, bytes);
}

const unsigned char kWhite[3] = {255, 255, 255};
const unsigned char kBlack[3] = {0, 0, 0};

constexpr int kViews = 9;

// Channel value of view i in channel ch (0 red, 1 green, 2 blue): distinct
// across the nine views in every channel.
unsigned char ViewValue(int i, int ch)
{
    switch (ch) {
    case 0: return static_cast<unsigned char>(20 + 25 * i);
    case 1: return static_cast<unsigned char>(220 - 25 * i);
    default: return static_cast<unsigned char>(25 + ((i * 4) % 9) * 25);
    }
}

struct GeometryCase {
    const char *label;
    float gap;
    float redX, blueX;
    float redY, blueY;    // upward, in pixels
    unsigned precision;   // below 8: a 16-bit mask
    unsigned footprint;   // in 1/256 pixel
    unsigned texelsLog2;  // the mask is 2^n texels wide
    unsigned distance;    // 0: the type's default, else given to the tool
    unsigned variant;     // the mask variant asked for
};

// For each sub-pixel, the views whose phase windows can reach it. A view i
// that reaches it alone and covers its whole footprint is the only source
// of its value; near a window's edge two neighbours share it.
TEST_F(ZuInterlaceTest, EverySubPixelComesFromTheViewsOfItsPhase)
{
    const GeometryCase cases[] = {
        {"lens in front, RGB", 2.0f, -1.0f / 3, 1.0f / 3, 0, 0, 8, 16, 7, 0, 0},
        {"barrier behind, BGR, 16-bit mask", -1.5f, 1.0f / 3, -1.0f / 3, 0, 0, 5, 0, 7, 0, 0},
        {"lens at 900 mm, mask variant 2", 2.0f, -1.0f / 3, 1.0f / 3, 0, 0, 8, 32, 9, 900, 2},
        {"red above, blue below green", 2.0f, 0, 0, 0.5f, -0.5f, 8, 16, 7, 0, 0},
    };
    for (const GeometryCase &gc : cases) {
        SCOPED_TRACE(gc.label);
        DisplayType t = SmallDisplay();
        t.elementGap = gc.gap;
        t.redOffsetX = gc.redX;
        t.blueOffsetX = gc.blueX;
        t.redOffsetY = gc.redY;
        t.blueOffsetY = gc.blueY;
        // The variants not asked for blur every sub-pixel over two views.
        for (unsigned &code : t.maskCodes)
            code = 6u | (5u << 4) | (255u << 16);
        t.maskCodes[gc.variant] = gc.texelsLog2 | (gc.precision << 4) | (gc.footprint << 16);
        std::string display = SaveDisplay(t, "display.zudis");
        std::string args = "-d " + display + " -o " + File("out.png") + " --variant " +
                           std::to_string(gc.variant);
        if (gc.distance != 0)
            args += " --distance " + std::to_string(gc.distance);
        for (int i = 0; i < kViews; ++i) {
            unsigned char rgb[3] = {ViewValue(i, 0), ViewValue(i, 1), ViewValue(i, 2)};
            args += " " + SavePicture(Flat(t.resolutionX, t.resolutionY, rgb),
                                      "view" + std::to_string(i) + ".png");
        }
        ToolRun run = RunTool(args);
        ASSERT_EQ(run.status, 0) << run.output;

        // Geometry of the optical layer on the pixel plane.
        const double D = gc.distance != 0 ? gc.distance : t.defaultDistance;
        const double q = (D + t.elementGap) * t.elementPitch / D;
        const double kx = std::cos(t.slant) * t.activeWidth / (t.resolutionX * q);
        const double ky = std::sin(t.slant) * t.activeHeight / (t.resolutionY * q);
        const double texels = 1 << gc.texelsLog2;
        const double wmin = std::max(1.0 / texels, gc.footprint / 256.0 * kx);
        double c = t.defaultCentering / 4294967296.0;
        if (t.elementGap < 0)
            c = 1.0 - c;
        const double base = c + (1.0 / texels + ky) / 2.0;
        // A sub-pixel's centre lies at (X + offsetX, Y - offsetY) in picture
        // rows that count downward: a positive vertical offset is upward.
        // Its phase is that of the pixel centre plus this.
        const double offset[3] = {kx * t.redOffsetX - ky * -t.redOffsetY, 0.0,
                                  kx * t.blueOffsetX - ky * -t.blueOffsetY};

        // The printed zone period: distance times the projected period along
        // a row over the gap.
        const double P = (D + t.elementGap) / D * t.elementPitch / std::cos(t.slant);
        char zone[64];
        std::snprintf(zone, sizeof zone, "zone period: %.3f mm", D * P / std::fabs(t.elementGap));
        EXPECT_NE(run.output.find(zone), std::string::npos) << run.output;

        zutool::Picture out;
        std::string error;
        ASSERT_TRUE(strict_png::Read(File("out.png"), &out, &error)) << error;
        ASSERT_EQ(out.width, t.resolutionX);
        ASSERT_EQ(out.height, t.resolutionY);

        const double half = 0.5 / kViews;                // half a window
        const double reach = wmin / 2 + 1.0 / texels + 1e-4;  // footprint plus one texel
        int pure = 0, shared = 0, wrong = 0;
        for (unsigned y = 0; y < out.height; ++y) {
            for (unsigned x = 0; x < out.width; ++x) {
                // The view's mask coordinate at the pixel centre, turned from a
                // texture position into the phase of the texel sampled there.
                const double X = x + 0.5, Y = y + 0.5;
                const double corner = kx * X + base - ky * Y;
                for (int ch = 0; ch < 3; ++ch) {
                    std::vector<int> candidates;
                    bool whole = false;
                    for (int i = 0; i < kViews; ++i) {
                        double mid = (i + 0.5) / kViews;
                        if (t.elementGap < 0)
                            mid = 1.0 - mid;
                        double u = mid + corner;
                        double phase = (u * texels - 0.5) / texels + offset[ch];
                        double d = std::fabs(phase - std::floor(phase + 0.5));
                        if (d < half + reach)
                            candidates.push_back(i);
                        if (d < half - reach)
                            whole = true;
                    }
                    unsigned got = out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + ch];
                    unsigned lo = 255, hi = 0;
                    for (int i : candidates) {
                        lo = std::min<unsigned>(lo, ViewValue(i, ch));
                        hi = std::max<unsigned>(hi, ViewValue(i, ch));
                    }
                    // A sub-pixel wholly inside one view gets that view's value,
                    // within the rounding of the products. One that two views
                    // share gets a mix of theirs whose weights add up to about
                    // one: the mask holds the coverage at texel steps, and
                    // reading it between texels blurs the corners of the
                    // coverage profile by up to a quarter; a 5-bit mask rounds
                    // each weight by up to 1/62 more.
                    double low = lo - 2.0, high = hi + 2.0;
                    if (!whole) {
                        double spread = 0.25 + (gc.precision < 8 ? 1.0 / 31 : 0.0);
                        low = lo * (1 - spread) - 2;
                        high = hi * (1 + spread) + 2;
                    }
                    bool ok = !candidates.empty() && got >= low && got <= high;
                    if (whole) {
                        ok = ok && candidates.size() == 1;
                        ++pure;
                    } else {
                        ++shared;
                    }
                    if (!ok && ++wrong <= 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << ch
                                      << " is " << got << ", expected " << lo << " to " << hi
                                      << " from " << candidates.size() << " view(s)";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // The windows are wide against the footprint: most sub-pixels lie
        // wholly inside one view, so the check above mostly pins one value.
        EXPECT_GT(pure, 2 * shared);
    }
}

// The picture is the views' weighted sum in 16-bit units, rounded to 8 bits.
// Where views share a sub-pixel the sum falls between levels, so for views V,
// their complements 240 - V and flat views of 240 the three pictures a, b and
// f give a + b - f in {-1, 0, 1}, as often -1 as 1 when rounded to the
// nearest level; truncation makes it -1 or 0, half a level low on average.
TEST_F(ZuInterlaceTest, SharedSubPixelsAreRoundedToTheNearestLevel)
{
    DisplayType t = SmallDisplay();
    for (unsigned &code : t.maskCodes)
        code = 7u | (8u << 4) | (64u << 16);   // a wide footprint: many shared sub-pixels
    std::string display = SaveDisplay(t, "display.zudis");
    const auto value = [](int run, int view, int ch) {
        return static_cast<unsigned char>(run == 0 ? ViewValue(view, ch)
                                                   : run == 1 ? 240 - ViewValue(view, ch) : 240);
    };
    zutool::Picture out[3];
    for (int run = 0; run < 3; ++run) {
        std::string name = "out" + std::to_string(run) + ".png";
        std::string args = "-d " + display + " -o " + File(name);
        for (int i = 0; i < kViews; ++i) {
            const unsigned char rgb[3] = {value(run, i, 0), value(run, i, 1), value(run, i, 2)};
            args += " " + SavePicture(Flat(t.resolutionX, t.resolutionY, rgb),
                                      "view" + std::to_string(run) + "_" + std::to_string(i) +
                                          ".png");
        }
        ToolRun result = RunTool(args);
        ASSERT_EQ(result.status, 0) << result.output;
        out[run] = ReadPicture(File(name));
    }
    ASSERT_EQ(out[0].rgba.size(), out[1].rgba.size());
    ASSERT_EQ(out[0].rgba.size(), out[2].rgba.size());
    int mixed = 0, sum = 0, beyond = 0;
    for (size_t i = 0; i < out[0].rgba.size(); ++i) {
        if (i % 4 == 3)
            continue;
        const int d = out[0].rgba[i] + out[1].rgba[i] - out[2].rgba[i];
        bool pure = false;
        for (int v = 0; v < kViews; ++v)
            pure = pure || out[0].rgba[i] == ViewValue(v, static_cast<int>(i % 4));
        if (pure)
            continue;
        ++mixed;
        sum += d;
        beyond += d < -1 || d > 1;
    }
    ASSERT_GT(mixed, 500) << "the views must share many sub-pixels";
    EXPECT_EQ(beyond, 0);
    const double mean = static_cast<double>(sum) / mixed;
    EXPECT_LT(std::fabs(mean), 0.2) << "a + b - f over " << mixed << " shared sub-pixels";
}

// Without view images the tool makes its numbered test views at the
// display's size: nine unless told otherwise.
TEST_F(ZuInterlaceTest, BuiltInViewsFillThePicture)
{
    std::string display = SaveDisplay(SmallDisplay(), "display.zudis");
    const struct {
        const char *args, *says;
    } cases[] = {{" -n 5", "5 built-in numbered test views"}, {"", "9 built-in numbered test views"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        ToolRun run = RunTool("-d " + display + c.args + " -o " + File("out.png"));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        // What the numbers mean is said, not only the numbers: the mask's
        // layout by name, the period in pixels, the order of the views.
        for (const char *label : {"view mask: 128 x 1 texels, 24-bit BGR",
                                  "optical period: ", "hint A: ", "centering: 0.1250 of a period",
                                  "view 1 is seen from furthest left"})
            EXPECT_NE(run.output.find(label), std::string::npos) << label << "\n" << run.output;
        zutool::Picture out;
        std::string error;
        ASSERT_TRUE(strict_png::Read(File("out.png"), &out, &error)) << error;
        EXPECT_EQ(out.width, 72u);
        EXPECT_EQ(out.height, 40u);
        // Every sub-pixel gets its share of some view: nothing stays black.
        unsigned darkest = 255;
        for (size_t i = 0; i < out.rgba.size(); i += 4)
            darkest = std::min<unsigned>(darkest, std::max({out.rgba[i], out.rgba[i + 1], out.rgba[i + 2]}));
        EXPECT_GT(darkest, 0u);
    }
}

// The folder the tests run in, as an absolute path.
std::string WorkingFolder()
{
    char path[1024];
#if defined(_WIN32)
    DWORD n = GetCurrentDirectoryA(sizeof path, path);
    return std::string(path, n);
#else
    return getcwd(path, sizeof path) != nullptr ? path : "";
#endif
}

void MakeFolder(const std::string &path)
{
#if defined(_WIN32)
    CreateDirectoryA(path.c_str(), nullptr);
#else
    mkdir(path.c_str(), 0777);
#endif
}

// The display type settings as they were, put back at the end.
class SavedSetting {
public:
    explicit SavedSetting(const char *name) : name_(name)
    {
        char buffer[2048];
        had_ = ZuCfgGet(name, buffer, sizeof buffer) != 0;
        if (had_)
            value_ = buffer;
    }
    ~SavedSetting() { ZuCfgSet(name_, had_ ? value_.c_str() : ""); }

private:
    const char *name_;
    bool had_ = false;
    std::string value_;
};

// An installed type is chosen by its number, a configured display by its
// place in the list, each with its own usage.
TEST_F(ZuInterlaceTest, CatalogueTypesAndConfiguredDisplaysAreUsed)
{
#if defined(_WIN32)
    const char separator = '\\';
#else
    const char separator = '/';
    // A settings store of this test's own, inherited by the tool.
    std::string store = WorkingFolder() + separator + File("settings");
    setenv("ZUSDK_SETTINGS", store.c_str(), 1);
#endif
    SavedSetting types("ZuSdk\\DisplayDes"), displays("ZuSdk\\DisplayDev");
    std::string folder = WorkingFolder() + separator + File("types");
    MakeFolder(folder);
    SaveDisplay(SmallDisplay(), "types" + std::string(1, separator) + "panel.zudis");
    ASSERT_EQ(ZuCfgSet("ZuSdk\\DisplayDes", (folder + separator + "*.zudis").c_str()), 1);
    const unsigned type = 1;
    const DisplayUsage usage = {0, 0, 650, 0};
    ASSERT_EQ(ZuDis2Conf(1, &type, &usage), 1);

    const struct {
        const char *choice;
        const char *says;
    } cases[] = {
        {"1", "viewing distance: 700 mm"},
        {"configured", "viewing distance: 650 mm"},
        {"configured:1", "viewing distance: 650 mm"},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.choice);
        std::string out = File("out" + std::to_string(index++) + ".png");
        ToolRun run = RunTool(std::string("-d ") + c.choice + " -n 3 -o " + out);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Test panel"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_TRUE(FileExists(out));
    }
    ToolRun run = RunTool("-d configured:2 -o " + File("out.png"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("no configured display 2 (1 configured)"), std::string::npos)
        << run.output;
}

// Every fault ends with a message naming it, a non-zero exit and no picture.
TEST_F(ZuInterlaceTest, BadInputsAreNamedAndFail)
{
    DisplayType t = SmallDisplay();
    std::string display = SaveDisplay(t, "display.zudis");
    DisplayType steep = t;
    steep.slant = 1.5f;
    std::string steepFile = SaveDisplay(steep, "steep.zudis");
    DisplayType empty = t;
    empty.resolutionX = 0;
    std::string emptyFile = SaveDisplay(empty, "empty.zudis");
    DisplayType flat = t;
    flat.elementPitch = 0.0f;
    std::string flatFile = SaveDisplay(flat, "flat.zudis");
    std::string zeros = File("zeros.zudis");
    WriteBytes(zeros, std::string(244, '\0'));
    const unsigned char grey[3] = {128, 128, 128};
    std::string good = SavePicture(Flat(72, 40, grey), "good.png");
    std::string text = File("text.png");
    WriteBytes(text, "this is not a picture\n");
    std::string cut = File("cut.png");
    {
        // A PNG file that ends halfway.
        FILE *f = std::fopen(good.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string bytes(4096, '\0');
        bytes.resize(std::fread(&bytes[0], 1, bytes.size(), f));
        std::fclose(f);
        WriteBytes(cut, bytes.substr(0, bytes.size() / 2));
    }
    // A valid start of a PNG file that claims 100000 x 100000 pixels.
    std::string huge = File("huge.png");
    WriteBytes(huge, std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR"
                                 "\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x06\x00\x00\x00"
                                 "\xa8\x52\x0b\xc8\x00\x00\x00\x0bIDAT\x78\x9c\x63\x60"
                                 "\x80\x01\x00\x00\x0a\x00\x01\x7f\x80\x74\x5e\x00\x00"
                                 "\x00\x00IEND\xae\x42\x60\x82",
                                 68));
    // A PNG file that claims 32768 x 32767 pixels in 68 bytes.
    std::string claim = File("claim.png");
    WriteBytes(claim, PngFile(32768, 32767, 8, 6, std::string(1, '\0')));
    DisplayType vast = t;
    vast.resolutionX = 16384;
    vast.resolutionY = 8192;
    std::string vastFile = SaveDisplay(vast, "vast.zudis");
    std::string out = File("out.png");
    std::string emptyFolder = File("empty");
    MakeFolder(emptyFolder);
    WriteBytes(emptyFolder + "/notes.txt", "no views here\n");

    std::string named = File("scene_qs3x3.png");
    CopyBytes(good, named);
    std::string many = "-d " + display;
    for (int i = 0; i < 6; ++i)
        many += " " + good;
    struct Case {
        const char *label;
        std::string args;
        int status;
        std::vector<std::string> says;
        bool beforeWork = false;   // found before the display's geometry is printed
    };
    const Case cases[] = {
        {"missing view", "-d " + display + " " + good + " " + File("nowhere.png"), 1,
         {"view image '" + File("nowhere.png") + "'", "cannot open"}, true},
        {"bad view last of many", many + " " + text, 1,
         {"'" + text + "'", "not a readable PNG or JPEG image"}, true},
        {"quilt of tiles under a pixel", "-d " + display + " --quilt 80x3 " + good, 1,
         {"quilt '" + good + "' is 72 x 40 pixels, too small for 80 x 3 tiles"}, true},
        {"quilt whose name gives no grid", "-d " + display + " --quilt " + good, 2,
         {"--quilt '" + good + "': the file name gives no grid"}},
        {"folder without images", "-d " + display + " " + emptyFolder, 1,
         {"view folder '" + emptyFolder + "' holds no PNG or JPEG file"}, true},
        {"missing quilt", "-d " + display + " --quilt 3x3 " + File("nowhere.png"), 1,
         {"quilt '" + File("nowhere.png") + "': cannot open"}, true},
        {"sequence without files", "-d " + display + " " + File("seq%02d.png"), 1,
         {"view sequence '" + File("seq%02d.png") + "': neither " + File("seq00.png") + " nor " +
          File("seq01.png") + " exists"}, true},
        {"sequence of two numbers", "-d " + display + " " + File("a%d%d.png"), 1,
         {"must hold one %d or %0Nd"}, true},
        {"quilt grid of no columns", "-d " + display + " --quilt 0x3 " + good, 2,
         {"--quilt takes COLSxROWS (each 1 to 256) and a file: '0x3'"}},
        {"quilt and views at once", "-d " + display + " " + good + " --quilt 3x3 " + good, 2,
         {"either a quilt or view images"}},
        // An option's words end where its form says: a view named after them
        // is a view, not a third word or a grid.
        {"view after a quilt's grid and file", "-d " + display + " --quilt 3x3 " + good + " " +
         good, 2, {"either a quilt or view images"}},
        {"view after a quilt file", "-d " + display + " --quilt " + named + " " + good, 2,
         {"either a quilt or view images"}},
        {"view after test views", "-d " + display + " --test-views stripes " + good, 2,
         {"--test-views chooses the built-in views, used when no views are given"}},
        {"view after one lit test view", "-d " + display + " --test-views one-lit 2 " + good, 2,
         {"--test-views chooses the built-in views"}},
        {"unknown quilt order", "-d " + display + " --quilt-order sideways", 2,
         {"--quilt-order takes bottom-up or top-down: 'sideways'"}},
        {"lit view beyond the count", "-d " + display + " --test-views one-lit 10", 2,
         {"view 10 cannot be lit: there are 9 test views"}},
        {"unknown test views", "-d " + display + " --test-views wobbly", 2,
         {"--test-views takes numbers, one-lit K (K from 1) or stripes"}},
        {"centering of a whole period", "-d " + display + " --centering 1", 2,
         {"the centering must be a fraction of a period from 0 up to 1: '1'"}},
        {"no threads", "-d " + display + " --threads 0", 2,
         {"the number of threads must be 1 to 1024: '0'"}},
        {"view that is no PNG", "-d " + display + " " + text, 1,
         {"'" + text + "'", "not a readable PNG or JPEG image"}, true},
        {"view cut short", "-d " + display + " " + cut, 1,
         {"'" + cut + "'", "not a readable PNG or JPEG image"}},
        {"view claiming a huge size", "-d " + display + " " + huge, 1,
         {"'" + huge + "'", "too large"}, true},
        {"view claiming a size it does not have", "-d " + display + " " + claim, 1,
         {"'" + claim + "': 32768 x 32767 pixels is too large"}, true},
        {"display beyond the tool's limit", "-d " + vastFile, 1,
         {"its resolution 16384 x 8192 is not a picture size this tool makes",
          "33554432 pixels"}},
        {"missing display file", "-d " + File("nowhere.zudis"), 1,
         {"cannot open display type file '" + File("nowhere.zudis") + "'"}},
        {"display file of the wrong kind", "-d " + zeros, 1,
         {"'" + zeros + "' is not a display type file"}},
        {"slant too steep", "-d " + steepFile, 1, {"'Test panel'", "cannot be used"}},
        {"no resolution", "-d " + emptyFile, 1,
         {"cannot be used: its resolution 0 x 40"}},
        {"optical layer without a period", "-d " + flatFile, 1,
         {"'Test panel' (" + flatFile + ") cannot be used", "no finite mask coordinates"}},
        {"type not installed", "-d 31", 1, {"no display type 31 is installed"}},
        {"display not configured", "-d configured:16", 1, {"no configured display 16"}},
        {"unknown option", "-d " + display + " --sideways", 2,
         {"unknown option", "--sideways", "Run 'zuinterlace --help' for the options."}},
        {"bad view count", "-d " + display + " -n 0", 2, {"test views must be 1 to 256"}},
        {"mask variant beyond 3", "-d " + display + " --variant 4", 2,
         {"the mask variant must be 0 to 3: '4'"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::remove(out.c_str());
        ToolRun run = RunTool(c.args + " -o " + out);
        EXPECT_EQ(run.status, c.status) << run.output;
        for (const std::string &text : c.says)
            EXPECT_NE(run.output.find(text), std::string::npos) << "missing: " << text << "\n"
                                                                  << run.output;
        EXPECT_FALSE(FileExists(out));
        if (c.beforeWork) {
            EXPECT_EQ(run.output.find("zone period"), std::string::npos) << run.output;
        }
    }
}

std::string ReadBytes(const std::string &path)
{
    std::string bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// A smooth view of its own for each index, sampled at the pixel centres of a
// width x height picture: the same scene at any size.
zutool::Picture SmoothView(int index, unsigned width, unsigned height)
{
    zutool::Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            double u = (x + 0.5) / width, v = (y + 0.5) / height;
            unsigned char *px = &p.rgba[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<unsigned char>(
                    128.5 + 90 * std::sin(6.2832 * (0.7 * u + 0.4 * v) + index + 2.1 * c));
            px[3] = 255;
        }
    }
    return p;
}

// Copies view into picture at (left, top).
void Paste(zutool::Picture *picture, const zutool::Picture &view, unsigned left, unsigned top)
{
    for (unsigned y = 0; y < view.height; ++y)
        std::memcpy(&picture->rgba[((top + y) * static_cast<size_t>(picture->width) + left) * 4],
                    &view.rgba[y * static_cast<size_t>(view.width) * 4], view.width * 4);
}

// The largest and the mean difference of two pictures' colour channels.
void Difference(const zutool::Picture &a, const zutool::Picture &b, int *largest, double *mean)
{
    *largest = 0;
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
        if (i % 4 == 3)
            continue;
        int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        *largest = std::max(*largest, d);
        sum += d;
        ++n;
    }
    *mean = n != 0 ? sum / n : 0;
}

// Views of another aspect than the display's: contained, each view is
// drawn whole between black bars, as views padded with those bars would
// give; covering, the picture shows the view's middle, as views cropped to
// it would give; stretched, over the whole picture. A quilt's aspect from
// its name is the views' aspect whatever its tiles' pixel size. Every fit
// leaves views of the display's aspect as they were.
TEST_F(ZuInterlaceTest, ViewsOfAnotherAspectAreFitted)
{
    std::string display = SaveDisplay(SmallDisplay(), "display.zudis");   // 72 x 40
    std::string narrow, tall, padded, cropped, stretched, same;
    zutool::Picture quilt = Flat(3 * 72, 3 * 40, kWhite);
    for (int i = 0; i < kViews; ++i) {
        const std::string n = std::to_string(i);
        zutool::Picture view = SmoothView(i, 56, 40);
        narrow += " " + SavePicture(view, "narrow" + n + ".png");
        zutool::Picture pad = Flat(72, 40, kBlack);
        Paste(&pad, view, 8, 0);
        padded += " " + SavePicture(pad, "padded" + n + ".png");
        zutool::Picture high = SmoothView(i, 72, 56);
        tall += " " + SavePicture(high, "tall" + n + ".png");
        zutool::Picture crop = Flat(72, 40, kBlack);
        for (unsigned y = 0; y < 40; ++y)
            std::memcpy(&crop.rgba[y * 72 * 4], &high.rgba[(y + 8) * 72 * 4], 72 * 4);
        cropped += " " + SavePicture(crop, "cropped" + n + ".png");
        zutool::Picture full = SmoothView(i, 72, 40);
        same += " " + SavePicture(full, "same" + n + ".png");
        Paste(&quilt, full, (i % 3) * 72, (2 - i / 3) * 40);
    }
    std::string named = SavePicture(quilt, "scene_qs3x3a1.4.png");
    const struct {
        const char *label;
        std::string args, reference;
        int largest;
        double mean;
        bool bars;
    } cases[] = {
        {"contained by default", narrow, padded, 40, 2.0, true},
        {"contained", narrow + " --fit contain", padded, 40, 2.0, true},
        {"covering", tall + " --fit cover", cropped, 40, 2.0, false},
        {"stretched", narrow + " --fit stretch", narrow + " --fit stretch", 0, 0.0, false},
        {"aspect from the quilt's name", named, padded, 40, 2.0, true},
        {"same aspect, contained", same + " --fit contain", same + " --fit stretch", 0, 0, false},
        {"same aspect, covering", same + " --fit cover", same + " --fit stretch", 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ToolRun run = RunTool("-d " + display + " -o " + File("fit.png") + " " + c.args);
        ASSERT_EQ(run.status, 0) << run.output;
        run = RunTool("-d " + display + " -o " + File("reference.png") + " " + c.reference);
        ASSERT_EQ(run.status, 0) << run.output;
        zutool::Picture fit = ReadPicture(File("fit.png")), ref = ReadPicture(File("reference.png"));
        int largest = 0;
        double mean = 0;
        Difference(fit, ref, &largest, &mean);
        EXPECT_LE(largest, c.largest);
        EXPECT_LE(mean, c.mean);
        // The bars: the 8 columns either side are black; inside they are not.
        bool black = true, inside = false;
        for (unsigned y = 0; y < 40; ++y)
            for (unsigned x = 0; x < 72; ++x) {
                const unsigned char *p = &fit.rgba[(y * 72 + x) * 4];
                bool dark = p[0] == 0 && p[1] == 0 && p[2] == 0;
                if (x < 8 || x >= 64)
                    black = black && dark;
                else
                    inside = inside || !dark;
            }
        EXPECT_EQ(black, c.bars);
        EXPECT_TRUE(inside);
    }
    // The stretched picture is not the contained one.
    ToolRun run = RunTool("-d " + display + " -o " + File("fit.png") + " " + narrow);
    ASSERT_EQ(run.status, 0) << run.output;
    run = RunTool("-d " + display + " -o " + File("reference.png") + narrow + " --fit stretch");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(ReadPicture(File("fit.png")).rgba == ReadPicture(File("reference.png")).rgba);
}

// A display whose pixels are not square: 72 x 40 pixels over 5.6 x 4.0 mm,
// seen 1.4 as wide as high. Views are fitted to what the viewer sees: views
// of that aspect fill the picture under every fit, and views of the grid's
// shape (1.8) are contained between bars above and below, or cropped at
// the sides to their middle 56 columns.
TEST_F(ZuInterlaceTest, ViewsAreFittedToThePictureAreaNotThePixelGrid)
{
    DisplayType t = SmallDisplay();
    t.activeWidth = 5.6f;
    std::string display = SaveDisplay(t, "narrow.zudis");
    std::string seen, grid, middle;
    for (int i = 0; i < kViews; ++i) {
        const std::string n = std::to_string(i);
        seen += " " + SavePicture(SmoothView(i, 56, 40), "seen" + n + ".png");
        zutool::Picture wide = SmoothView(i, 72, 40), crop = Flat(56, 40, kBlack);
        for (unsigned y = 0; y < 40; ++y)
            std::memcpy(&crop.rgba[y * 56 * 4], &wide.rgba[(y * 72 + 8) * 4], 56 * 4);
        grid += " " + SavePicture(wide, "grid" + n + ".png");
        middle += " " + SavePicture(crop, "middle" + n + ".png");
    }
    auto make = [&](const std::string &args, const std::string &name) {
        ToolRun run = RunTool("-d " + display + " -o " + File(name) + " " + args);
        EXPECT_EQ(run.status, 0) << run.output;
        return ReadPicture(File(name));
    };
    const zutool::Picture stretched = make(seen + " --fit stretch", "stretched.png");
    EXPECT_TRUE(make(seen + " --fit contain", "a.png").rgba == stretched.rgba);
    EXPECT_TRUE(make(seen + " --fit cover", "a.png").rgba == stretched.rgba);

    // Contained: 72 x 31 pixels seen 1.8 as wide as high, from row 4.
    const zutool::Picture contained = make(grid, "contained.png");
    for (unsigned y = 0; y < 40; ++y) {
        bool dark = true;
        for (unsigned x = 0; x < 72; ++x) {
            const unsigned char *p = &contained.rgba[(y * 72 + x) * 4];
            dark = dark && p[0] == 0 && p[1] == 0 && p[2] == 0;
        }
        EXPECT_EQ(dark, y < 4 || y >= 35) << "row " << y;
    }
    const zutool::Picture covering = make(grid + " --fit cover", "covering.png");
    const zutool::Picture cropped = make(middle + " --fit stretch", "cropped.png");
    int largest = 0;
    double mean = 0;
    Difference(covering, cropped, &largest, &mean);
    EXPECT_LE(largest, 40);
    EXPECT_LE(mean, 2.0);
}

// A 16-bit view keeps its 16 bits into the sum and a 16-bit picture keeps
// the sum's: views 100 units above 257 times an 8-bit view's come out 100
// units above that view's picture, to within the mask's coverage (an 8-bit
// read would lose them), and the 16-bit picture rounded to 8 bits is the
// 8-bit picture. JPEG output is the same picture within the JPEG's own loss.
TEST_F(ZuInterlaceTest, SixteenBitViewsAndPicturesKeepTheirBits)
{
    std::string display = SaveDisplay(SmallDisplay(), "display.zudis");
    std::string eight = "-d " + display, sixteen = "-d " + display;
    for (int i = 0; i < 3; ++i) {
        unsigned char rgb[3] = {ViewValue(i, 0), ViewValue(i, 1), ViewValue(i, 2)};
        uint16_t wide[3];
        for (int c = 0; c < 3; ++c)
            wide[c] = uint16_t(std::min(rgb[c] * 257 + 100, 65535));
        for (int c = 0; c < 3; ++c)
            ASSERT_LT(rgb[c], 255) << "the sample values leave room for 100 units";
        eight += " " + SavePicture(Flat(72, 40, rgb), "view" + std::to_string(i) + ".png");
        std::string path = File("wide" + std::to_string(i) + ".png");
        WriteBytes(path, FlatPng16(72, 40, wide));
        sixteen += " " + path;
    }
    const struct {
        std::string args, out;
    } runs[] = {
        {eight, "eight.png"},
        {eight + " --depth 16", "eight16.png"},
        {sixteen + " --depth 16", "sixteen16.png"},
        {eight + " --quality 95", "eight.jpg"},
    };
    for (const auto &r : runs) {
        ToolRun run = RunTool(r.args + " -o " + File(r.out));
        ASSERT_EQ(run.status, 0) << run.output;
    }
    zutool::Picture a8, a16, b16, jpeg;
    std::string error;
    ASSERT_TRUE(strict_png::Read(File("eight.png"), &a8, &error)) << error;
    ASSERT_TRUE(strict_png::Read(File("eight16.png"), &a16, &error)) << error;
    ASSERT_TRUE(strict_png::Read(File("sixteen16.png"), &b16, &error)) << error;
    ASSERT_TRUE(zutool::ReadImage(File("eight.jpg"), 1e9, &jpeg, &error)) << error;
    ASSERT_EQ(a16.rgba16.size(), a8.rgba.size());
    ASSERT_EQ(b16.rgba16.size(), a8.rgba.size());
    int low = 65535, high = -65535, rounding = 0;
    for (size_t i = 0; i < a8.rgba.size(); ++i) {
        if (i % 4 == 3)
            continue;
        int gain = int(b16.rgba16[i]) - int(a16.rgba16[i]);
        low = std::min(low, gain);
        high = std::max(high, gain);
        rounding = std::max(rounding, std::abs(int((a16.rgba16[i] + 128u) / 257u) - a8.rgba[i]));
    }
    // The mask's windows cover a sub-pixel to within about a tenth either way.
    EXPECT_GE(low, 80);
    EXPECT_LE(high, 120);
    EXPECT_EQ(rounding, 0);
    EXPECT_EQ(ReadBytes(File("eight.jpg")).substr(0, 2), "\xff\xd8");
    int largest = 0;
    double mean = 0;
    Difference(jpeg, a8, &largest, &mean);
    // Interlaced pictures change from one sub-pixel to the next, which JPEG
    // keeps least well.
    EXPECT_LE(mean, 8.0);

    // Names and options of formats the tool does not write.
    const struct {
        std::string args, says;
    } refused[] = {
        {"-o " + File("out.tiff"), "cannot write '" + File("out.tiff") + "': the tool writes "
         "PNG (.png, or '-' for standard output) and JPEG (.jpg, .jpeg) pictures"},
        {"--depth 16 -o " + File("out.jpg"), "JPEG pictures have 8 bits a channel"},
        {"--depth 12 -o " + File("out.png"), "--depth takes 8 or 16 bits a channel: '12'"},
        {"--quality 80 -o " + File("out.png"), "--quality is for JPEG output"},
    };
    for (const auto &r : refused) {
        ToolRun run = RunTool(eight + " " + r.args);
        EXPECT_EQ(run.status, 2) << r.args;
        EXPECT_NE(run.output.find(r.says), std::string::npos) << run.output;
    }
    EXPECT_FALSE(FileExists(File("out.tiff")));
    EXPECT_FALSE(FileExists(File("out.jpg")));
}

// The views given as files, as a numbered sequence or as one quilt in
// either order, with tiles of the display's size or smaller: every form
// gives exactly the picture of the same views.
TEST_F(ZuInterlaceTest, EveryFormOfTheViewsGivesTheSamePicture)
{
    std::string display = SaveDisplay(SmallDisplay(), "display.zudis");
    const unsigned sizes[2][2] = {{72, 40}, {36, 20}};
    for (const auto &size : sizes) {
        const unsigned w = size[0], h = size[1];
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " views");
        std::string tag = std::to_string(w);
        std::string files;
        zutool::Picture bottomUp, topDown;
        bottomUp.width = topDown.width = 3 * w;
        bottomUp.height = topDown.height = 3 * h;
        bottomUp.rgba.resize(9 * w * h * 4);
        topDown.rgba = bottomUp.rgba;
        for (int i = 0; i < kViews; ++i) {
            zutool::Picture view = SmoothView(i, w, h);
            files += " " + SavePicture(view, "view" + tag + "_" + std::to_string(i) + ".png");
            SavePicture(view, "seq" + tag + "_" + (i < 9 ? "0" : "") + std::to_string(i + 1) +
                                  ".png");
            SavePicture(view, "zero" + tag + "_" + std::to_string(i) + ".png");
            // View 1 at the bottom left, rows upward; or from the top left.
            Paste(&bottomUp, view, (i % 3) * w, (2 - i / 3) * h);
            Paste(&topDown, view, (i % 3) * w, (i / 3) * h);
        }
        std::string up = SavePicture(bottomUp, "quilt_up" + tag + ".png");
        std::string down = SavePicture(topDown, "quilt_down" + tag + ".png");
        std::string named = SavePicture(bottomUp, "scene" + tag + "_qs3x3a1.8.png");
        std::string misnamed = SavePicture(bottomUp, "scene" + tag + "_qs4x2.png");
        // As renderers write them: a few pixels beyond the whole tiles at the
        // top and right, which must not reach any view.
        zutool::Picture spare = Flat(3 * w + 2, 3 * h + 2, kWhite);
        for (int i = 0; i < kViews; ++i)
            Paste(&spare, SmoothView(i, w, h), (i % 3) * w, 2 + (2 - i / 3) * h);
        std::string leftover = SavePicture(spare, "leftover" + tag + "_qs3x3.png");
        // A folder in natural order: v10 comes after v8 (and before it in
        // byte order).
        std::string folder = File("rig" + tag);
        MakeFolder(folder);
        for (int i = 0; i < kViews; ++i)
            CopyBytes(File("view" + tag + "_" + std::to_string(i) + ".png"),
                     folder + "/v" + std::to_string(i < 8 ? i + 1 : 10) + ".png");
        ToolRun run = RunTool("-d " + display + " -o " + File("files.png") + files);
        ASSERT_EQ(run.status, 0) << run.output;
        zutool::Picture reference = ReadPicture(File("files.png"));
        const struct {
            const char *label;
            std::string args;
        } forms[] = {
            {"quilt, bottom up", "--quilt 3x3 " + up},
            {"quilt, top down", "--quilt 3x3 " + down + " --quilt-order top-down"},
            {"numbered sequence", File("seq" + tag + "_%02d.png")},
            {"numbered sequence from 0", File("zero" + tag + "_%d.png")},
            {"quilt named by the convention", named},
            {"--quilt with the grid from the name", "--quilt " + named},
            {"--quilt overriding the name's grid", "--quilt 3x3 " + misnamed},
            {"quilt with leftover pixels", leftover},
            {"quilt on standard input", "--quilt 3x3 - < " + up},
            {"folder", folder},
        };
        for (const auto &form : forms) {
            SCOPED_TRACE(form.label);
            run = RunTool("-d " + display + " -o " + File("form.png") + " " + form.args);
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find("views: 9 view"), std::string::npos) << run.output;
            EXPECT_TRUE(ReadPicture(File("form.png")).rgba == reference.rgba);
            if (form.args == leftover) {
                EXPECT_NE(run.output.find("2 x 2 pixels left over at the top and right"),
                          std::string::npos) << run.output;
            }
            if (form.args.find(misnamed) != std::string::npos) {
                EXPECT_NE(run.output.find("the grid from --quilt, not the file name's 4 x 2"),
                          std::string::npos) << run.output;
            }
        }
    }
}

// Views of half and of double the display's size are scaled to it (bilinear
// up, box down) and give nearly the picture of views made at its size: the
// scene is the same, only sampled more coarsely or finely.
TEST_F(ZuInterlaceTest, ViewsOfOtherSizesAreScaledToTheDisplay)
{
    DisplayType t = SmallDisplay();
    t.resolutionX *= 4;
    t.resolutionY *= 4;
    t.activeWidth *= 4;
    t.activeHeight *= 4;
    std::string display = SaveDisplay(t, "display.zudis");
    struct Case {
        const char *label;
        double scaleX, scaleY;
        int largest;      // the largest channel difference allowed
        double mean;      // and the mean
    };
    // Half size: the scene's pixels spread over four; the half-pixel inset
    // stretches it by one pixel in 143, which shows most at the edges.
    // Double size: four pixels averaged into one. A view as wide as the
    // display but of half its height, stretched over it, is scaled too, in
    // one direction.
    const Case cases[] = {{"right size", 1.0, 1.0, 0, 0.0},
                          {"half size", 0.5, 0.5, 6, 1.0},
                          {"double size", 2.0, 2.0, 3, 0.5},
                          {"the display's width, half its height", 1.0, 0.5, 6, 1.0}};
    zutool::Picture reference;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        unsigned w = static_cast<unsigned>(t.resolutionX * c.scaleX);
        unsigned h = static_cast<unsigned>(t.resolutionY * c.scaleY);
        std::string args = "-d " + display + " --fit stretch -o " + File("out.png");
        for (int i = 0; i < kViews; ++i)
            args += " " + SavePicture(SmoothView(i, w, h), "view" + std::to_string(i) + ".png");
        ToolRun run = RunTool(args);
        ASSERT_EQ(run.status, 0) << run.output;
        zutool::Picture out = ReadPicture(File("out.png"));
        if (c.scaleX == 1.0 && c.scaleY == 1.0)
            reference = out;
        int largest = 0;
        double mean = 0;
        Difference(out, reference, &largest, &mean);
        EXPECT_LE(largest, c.largest);
        EXPECT_LE(mean, c.mean);
        std::printf("%s: largest difference %d, mean %.3f\n", c.label, largest, mean);
    }
}

// PNG files are read as the general decoder reads them, whether the reader
// decodes them itself (8-bit RGB and RGBA with every row filter, image data
// in one chunk or many) or leaves them to the general decoder (a colour key,
// a palette, damage).
TEST_F(ZuInterlaceTest, PngFilesGiveTheGeneralDecodersPixels)
{
    struct Form {
        const char *what;
        int colour;
        bool split, key, badSum, palette, badFilter;
    } forms[] = {
        {"RGB", 2, false, false, false, false, false},
        {"RGBA", 6, false, false, false, false, false},
        {"RGB in many chunks", 2, true, false, false, false, false},
        {"RGB with a colour key", 2, false, true, false, false, false},
        {"RGBA with a damaged checksum", 6, false, false, true, false, false},
        {"RGB with a suggested palette", 2, false, false, false, true, false},
        {"RGB with an unknown row filter", 2, false, false, false, false, true},
    };
    const uint32_t w = 37, h = 23;
    for (const Form &f : forms) {
        const size_t bpp = f.colour == 6 ? 4 : 3;
        std::string raw;
        uint32_t seed = 12345;
        for (uint32_t y = 0; y < h; ++y) {
            // Every filter type, in no order, on bytes of any value.
            raw += char(f.badFilter && y == 7 ? 5 : (y * 7 + 3) % 5);
            for (size_t i = 0; i < w * bpp; ++i) {
                seed = seed * 1664525u + 1013904223u;
                raw += char(y % 3 == 0 ? seed >> 24 : (seed >> 29) * 9);
            }
        }
        std::string png = PngFile(w, h, 8, f.colour, raw);
        // The IDAT chunk starts after the signature and IHDR (8 + 25 bytes).
        const size_t idat = 33;
        const uint32_t length = uint32_t(uint8_t(png[idat])) << 24 |
                                uint32_t(uint8_t(png[idat + 1])) << 16 |
                                uint32_t(uint8_t(png[idat + 2])) << 8 | uint8_t(png[idat + 3]);
        std::string z = png.substr(idat + 8, length), tail = png.substr(idat + 12 + length);
        if (f.badSum)
            z[z.size() - 1] = char(z[z.size() - 1] ^ 0x5A);
        std::string middle;
        if (f.key) {
            const unsigned char *first = reinterpret_cast<const unsigned char *>(raw.data()) + 1;
            middle += Chunk("tRNS", {char(0), char(first[0]), char(0), char(first[1]), char(0),
                                     char(first[2])});
        }
        if (f.palette)
            middle += Chunk("PLTE", std::string(6, '\x40'));
        if (f.split) {
            for (size_t at = 0; at < z.size(); at += 100)
                middle += Chunk("IDAT", z.substr(at, 100));
        } else {
            middle += Chunk("IDAT", z);
        }
        png = png.substr(0, idat) + middle + tail;
        const std::string path = File("form.png");
        WriteBytes(path, png);

        int gw = 0, gh = 0, channels = 0;
        unsigned char *general = stbi_load_from_memory(
            reinterpret_cast<const unsigned char *>(png.data()), static_cast<int>(png.size()),
            &gw, &gh, &channels, 4);
        zutool::Picture picture;
        std::string error;
        const bool read = zutool::ReadImage(path, 1e9, &picture, &error);
        ASSERT_EQ(general != nullptr, read) << f.what << ": " << error;
        if (general != nullptr) {
            ASSERT_EQ(picture.rgba.size(), size_t(w) * h * 4) << f.what;
            EXPECT_EQ(0, std::memcmp(general, picture.rgba.data(), picture.rgba.size()))
                << f.what;
            stbi_image_free(general);
        }
    }
}

// A JPEG view is read like a PNG one: the picture differs only by the
// JPEG's own loss.
TEST_F(ZuInterlaceTest, JpegViewsAreRead)
{
    std::string display = SaveDisplay(SmallDisplay(), "display.zudis");
    std::string png = "-d " + display + " -o " + File("png.png");
    std::string jpeg = "-d " + display + " -o " + File("jpeg.png");
    for (int i = 0; i < 3; ++i) {
        zutool::Picture view = SmoothView(i, 72, 40);
        std::string name = File("view" + std::to_string(i));
        png += " " + SavePicture(view, "view" + std::to_string(i) + ".png");
        ASSERT_NE(stbi_write_jpg((name + ".jpg").c_str(), 72, 40, 4, view.rgba.data(), 95), 0);
        jpeg += " " + name + ".jpg";
    }
    ToolRun run = RunTool(png);
    ASSERT_EQ(run.status, 0) << run.output;
    run = RunTool(jpeg);
    ASSERT_EQ(run.status, 0) << run.output;
    int largest = 0;
    double mean = 0;
    Difference(ReadPicture(File("png.png")), ReadPicture(File("jpeg.png")), &largest, &mean);
    EXPECT_LE(largest, 12);
    EXPECT_LE(mean, 2.0);
}

// The picture turned a quarter clockwise, and mirrored left to right.
zutool::Picture TurnClockwise(const zutool::Picture &p)
{
    zutool::Picture out = Flat(p.height, p.width, kBlack);
    for (unsigned y = 0; y < p.height; ++y)
        for (unsigned x = 0; x < p.width; ++x)
            std::memcpy(&out.rgba[(static_cast<size_t>(x) * out.width + (p.height - 1 - y)) * 4],
                        &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4], 4);
    return out;
}

zutool::Picture Mirror(const zutool::Picture &p)
{
    zutool::Picture out = Flat(p.width, p.height, kBlack);
    for (unsigned y = 0; y < p.height; ++y)
        for (unsigned x = 0; x < p.width; ++x)
            std::memcpy(&out.rgba[(static_cast<size_t>(y) * p.width + (p.width - 1 - x)) * 4],
                        &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4], 4);
    return out;
}

// A JPEG file of picture with an EXIF block giving orientation, in big- or
// little-endian byte order.
std::string JpegWithOrientation(const zutool::Picture &p, int orientation, bool bigEndian)
{
    std::string jpeg;
    stbi_write_jpg_to_func(
        [](void *context, void *data, int size) {
            static_cast<std::string *>(context)->append(static_cast<char *>(data), size);
        },
        &jpeg, int(p.width), int(p.height), 4, p.rgba.data(), 100);
    auto u16 = [&](unsigned v) {
        return bigEndian ? std::string{char(v >> 8), char(v & 255)}
                         : std::string{char(v & 255), char(v >> 8)};
    };
    auto u32 = [&](unsigned v) {
        return bigEndian ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16);
    };
    std::string exif = std::string("Exif\0\0", 6) + (bigEndian ? "MM" : "II") + u16(42) + u32(8) +
                       u16(1) + u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0) + u32(0);
    std::string segment = "\xff\xe1";
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 255);
    return jpeg.substr(0, 2) + segment + exif + jpeg.substr(2);
}

// A JPEG view stored turned or mirrored, with the EXIF orientation that
// says so, is used upright: as the upright view stored plainly.
TEST_F(ZuInterlaceTest, JpegViewsAreTurnedUprightByTheirOrientation)
{
    std::string display = SaveDisplay(SmallDisplay(), "display.zudis");
    const zutool::Picture upright = SmoothView(2, 72, 40);
    WriteBytes(File("upright.jpg"), JpegWithOrientation(upright, 1, true));
    ToolRun run = RunTool("-d " + display + " -o " + File("upright.png") + " " + File("upright.jpg"));
    ASSERT_EQ(run.status, 0) << run.output;
    const zutool::Picture reference = ReadPicture(File("upright.png"));
    // How each orientation stores the upright picture.
    const zutool::Picture cw = TurnClockwise(upright), half = TurnClockwise(cw),
                          ccw = TurnClockwise(half);
    const zutool::Picture stored[9] = {{}, upright, Mirror(upright), half, Mirror(half),
                                       Mirror(cw), ccw, Mirror(ccw), cw};
    for (int o = 2; o <= 8; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        const std::string view = File("stored" + std::to_string(o) + ".jpg");
        WriteBytes(view, JpegWithOrientation(stored[o], o, o % 2 == 0));
        run = RunTool("-d " + display + " -o " + File("turned.png") + " " + view);
        ASSERT_EQ(run.status, 0) << run.output;
        int largest = 0;
        double mean = 0;
        Difference(ReadPicture(File("turned.png")), reference, &largest, &mean);
        EXPECT_LE(largest, 12);
        EXPECT_LE(mean, 1.0);
    }
}

// The picture cut into row bands on any number of threads is the same,
// byte for byte, scaled views included; views of the picture's size, added
// while their rows are still being decoded, give the same picture as files
// and as the tiles of one quilt.
TEST_F(ZuInterlaceTest, EveryThreadCountGivesTheSamePicture)
{
    DisplayType t = SmallDisplay();
    t.resolutionX *= 8;
    t.resolutionY *= 8;
    t.activeWidth *= 8;
    t.activeHeight *= 8;
    std::string display = SaveDisplay(t, "display.zudis");
    const unsigned w = t.resolutionX, h = t.resolutionY;
    std::string scaled, full;
    // A 2 x 2 quilt of the full-size views, view 1 at the bottom left.
    zutool::Picture quilt;
    quilt.width = 2 * w;
    quilt.height = 2 * h;
    quilt.rgba.resize(size_t(quilt.width) * quilt.height * 4);
    for (int i = 0; i < 4; ++i) {
        scaled += " " + SavePicture(SmoothView(i, 250, 130), "view" + std::to_string(i) + ".png");
        const zutool::Picture view = SmoothView(i + 4, w, h);
        full += " " + SavePicture(view, "full" + std::to_string(i) + ".png");
        const unsigned left = (i % 2) * w, top = (1 - i / 2) * h;
        for (unsigned y = 0; y < h; ++y)
            std::memcpy(&quilt.rgba[((size_t(top) + y) * quilt.width + left) * 4],
                        &view.rgba[size_t(y) * w * 4], size_t(w) * 4);
    }
    const std::string quiltFile = SavePicture(quilt, "quilt.png");
    const struct {
        const char *label;
        std::string views;
        int sameAs;   // the case whose picture this one equals, or -1
    } forms[] = {{"scaled views", scaled, -1},
                 {"views of the picture's size", full, -1},
                 {"the same views as a quilt", " --quilt 2x2 " + quiltFile, 1}};
    std::string firsts[3];
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(forms[f].label);
        for (unsigned threads : {1u, 2u, 16u}) {
            SCOPED_TRACE(threads);
            std::string out = File("out" + std::to_string(threads) + ".png");
            ToolRun run = RunTool("-d " + display + " --threads " + std::to_string(threads) +
                                  " -o " + out + forms[f].views);
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find("(" + std::to_string(threads) + " thread"),
                      std::string::npos)
                << run.output;
            std::string bytes = ReadBytes(out);
            ASSERT_GT(bytes.size(), 1000u);
            if (firsts[f].empty())
                firsts[f] = bytes;
            EXPECT_TRUE(bytes == firsts[f]);
        }
        if (forms[f].sameAs >= 0)
            EXPECT_TRUE(firsts[f] == firsts[forms[f].sameAs]);
    }
}

// The PNG reader tells the rows it has finished only once they hold their
// final pixels, in steps, ending with the whole height; the encoder gives
// the same file whatever order its pieces are deflated in.
TEST_F(ZuInterlaceTest, RowsAreToldWhenFinalAndPiecesJoinInAnyOrder)
{
    const unsigned w = 300, h = 203;
    const std::string path = SavePicture(SmoothView(3, w, h), "told.png");
    zutool::Picture final;
    std::string error;
    ASSERT_TRUE(zutool::ReadImage(path, 1e9, &final, &error)) << error;
    zutool::Picture picture;
    std::vector<unsigned> told;
    bool matched = true;
    ASSERT_TRUE(zutool::ReadImage(path, 1e9, &picture, &error, false, 1,
                                  [&](unsigned tw, unsigned th, unsigned rows) {
                                      EXPECT_TRUE(tw == w && th == h);
                                      told.push_back(rows);
                                      matched = matched &&
                                                std::memcmp(picture.rgba.data(), final.rgba.data(),
                                                            size_t(rows) * w * 4) == 0;
                                  }))
        << error;
    ASSERT_GT(told.size(), 2u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), h);
    EXPECT_TRUE(matched) << "a row was told before it was final";

    final.text = {{"Comment", "pieces"}};
    const std::vector<unsigned char> whole = zutool::EncodePngRgb(final, 1);
    zutool::PngPieces pieces(w, h, 8);
    const unsigned count = pieces.Count();
    ASSERT_GT(count, 2u);
    auto row = [&](unsigned y, unsigned char *out) {
        for (unsigned x = 0; x < w; ++x)
            std::memcpy(out + 3 * x, &final.rgba[(size_t(y) * w + x) * 4], 3);
    };
    // The last piece first, the first last, on several threads.
    zutool::ForEachOnThreads(count, 4, [&](unsigned k) { pieces.Deflate(count - 1 - k, row); });
    EXPECT_TRUE(pieces.File(final.text, 2) == whole);
}

// The options people expect, each shown by the picture it must equal: the
// --opt=value form, combined short flags, the picture on standard output,
// --reverse against the views in reverse, and --centering and --distance
// against display types that have those as their own.
TEST_F(ZuInterlaceTest, OptionsGiveThePicturesTheyPromise)
{
    DisplayType t = SmallDisplay();
    std::string display = SaveDisplay(t, "display.zudis");
    DisplayType quarter = t;
    quarter.defaultCentering = 0x40000000u;
    std::string quarterFile = SaveDisplay(quarter, "quarter.zudis");
    DisplayType distant = t;
    distant.defaultDistance = 900;
    std::string farFile = SaveDisplay(distant, "far.zudis");
    std::string forward, backward;
    for (int i = 0; i < 3; ++i) {
        std::string view = SavePicture(SmoothView(i, 72, 40), "view" + std::to_string(i) + ".png");
        forward += " " + view;
        backward = " " + view + backward;
    }
    const struct {
        const char *label;
        std::string args, sameAs;
    } cases[] = {
        {"--opt=value", "--display=" + display + " --output=OUT" + forward,
         "-d " + display + " -o OUT" + forward},
        {"combined short flags", "-qo OUT -d " + display + forward,
         "-d " + display + " -o OUT" + forward},
        {"standard output", "-q -o - -d " + display + forward,
         "-d " + display + " -o OUT" + forward},
        {"reverse", "-d " + display + " --reverse -o OUT" + backward,
         "-d " + display + " -o OUT" + forward},
        {"centering", "-d " + display + " --centering 0.25 -o OUT" + forward,
         "-d " + quarterFile + " -o OUT" + forward},
        {"distance", "-d " + display + " --distance 900 -o OUT" + forward,
         "-d " + farFile + " -o OUT" + forward},
    };
    auto picture = [&](std::string args, const std::string &name, ToolRun *run) {
        std::string out = File(name);
        std::remove(out.c_str());
        size_t at = args.find("OUT");
        if (at != std::string::npos)
            args.replace(at, 3, out);
        *run = RunTool(args);
        if (args.find("-o -") != std::string::npos)
            WriteBytes(out, run->output);
        return ReadPicture(out);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ToolRun run, reference;
        zutool::Picture got = picture(c.args, "got.png", &run);
        zutool::Picture want = picture(c.sameAs, "want.png", &reference);
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_EQ(reference.status, 0) << reference.output;
        EXPECT_FALSE(got.rgba.empty());
        EXPECT_TRUE(got.rgba == want.rgba);
        if (std::string(c.label) == "combined short flags") {
            EXPECT_EQ(run.output, "");
        }
    }
    // Without the options the pictures differ: the cases above are no
    // accident of views that look alike.
    ToolRun a, b;
    EXPECT_FALSE(picture("-d " + display + " -o OUT" + forward, "a.png", &a).rgba ==
                 picture("-d " + quarterFile + " -o OUT" + forward, "b.png", &b).rgba);
    ToolRun version = RunTool("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.compare(0, 12, "zuinterlace "), 0) << version.output;
    EXPECT_NE(version.output.find_first_of("0123456789"), std::string::npos);
}

// The test views for judging a display by eye: one view lit alone is that
// view white and the others black; the stripes light, in the columns of
// stripe i, exactly the sub-pixels that view i alone lights.
TEST_F(ZuInterlaceTest, TestViewsLightTheirOwnViews)
{
    std::string display = SaveDisplay(SmallDisplay(), "display.zudis");
    const unsigned char white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    std::vector<zutool::Picture> lit;
    for (int k = 1; k <= kViews; ++k) {
        SCOPED_TRACE(k);
        std::string files;
        for (int i = 1; i <= kViews; ++i)
            files += " " + SavePicture(Flat(72, 40, i == k ? white : black),
                                       "view" + std::to_string(i) + ".png");
        ToolRun run = RunTool("-d " + display + " -o " + File("files.png") + files);
        ASSERT_EQ(run.status, 0) << run.output;
        run = RunTool("-d " + display + " --test-views one-lit " + std::to_string(k) + " -o " +
                      File("lit.png"));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("view " + std::to_string(k) + " white"), std::string::npos)
            << run.output;
        lit.push_back(ReadPicture(File("lit.png")));
        EXPECT_TRUE(lit.back().rgba == ReadPicture(File("files.png")).rgba);
    }
    ToolRun run = RunTool("-d " + display + " --test-views stripes -o " + File("stripes.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    zutool::Picture stripes = ReadPicture(File("stripes.png"));
    int mismatches = 0;
    for (unsigned y = 0; y < 40; ++y) {
        for (unsigned x = 0; x < 72; ++x) {
            const unsigned stripe = x * kViews / 72;   // 8 columns each
            for (int c = 0; c < 3; ++c) {
                // The stripes' colours have every channel at 40 or more: a
                // share of a view that gives 7 of 255 in white still shows.
                size_t at = (static_cast<size_t>(y) * 72 + x) * 4 + c;
                unsigned alone = lit[stripe].rgba[at];
                if ((alone == 0 && stripes.rgba[at] != 0) || (alone >= 7 && stripes.rgba[at] == 0))
                    ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

#if !defined(_WIN32)

// A write that fails (here: the file size limit, as a full disk would) is
// reported, and the picture written before is still there, byte for byte.
TEST_F(ZuInterlaceTest, AFailedWriteKeepsTheOlderPicture)
{
    DisplayType t = SmallDisplay();
    t.resolutionX *= 8;
    t.resolutionY *= 8;
    t.activeWidth *= 8;
    t.activeHeight *= 8;
    std::string display = SaveDisplay(t, "display.zudis");
    std::string out = File("out.png");
    ToolRun run = RunTool("-d " + display + " -n 9 -o " + out);
    ASSERT_EQ(run.status, 0) << run.output;
    std::string before = ReadBytes(out);
    ASSERT_GT(before.size(), 2048u);
    // The shell ignores the signal so that the write fails with an error.
    run = RunTool("-d " + display + " -n 4 -o " + out, "trap '' XFSZ; ulimit -f 2; exec");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("cannot write '" + out + "'"), std::string::npos) << run.output;
    EXPECT_EQ(ReadBytes(out), before);
    // Nothing is left beside it.
    std::string folder = WorkingFolder();
    FILE *list = popen(("ls -a " + folder).c_str(), "r");
    ASSERT_NE(list, nullptr);
    char line[1024];
    while (std::fgets(line, sizeof line, list) != nullptr)
        EXPECT_EQ(std::string(line).find(out + "."), std::string::npos) << line;
    pclose(list);
}

// Running out of memory while the views are made on the work threads ends
// the run with the message and a failing exit, and writes no picture. The
// address space limit leaves room for the 1080p picture with one test view
// (about 50 MB here) but not with nine (about 115 MB).
TEST_F(ZuInterlaceTest, RunningOutOfMemoryInAJobFailsTheRun)
{
    DisplayType t = SmallDisplay();
    t.resolutionX = 1920;
    t.resolutionY = 1080;
    t.activeWidth = 192.0f;
    t.activeHeight = 108.0f;
    std::string display = SaveDisplay(t, "display.zudis");
    const std::string limit = "ulimit -v 80000;";
    ToolRun run = RunTool("-d " + display + " -n 1 --threads 2 -o " + File("one.png"), limit);
    ASSERT_EQ(run.status, 0) << "the limit must leave room for one view\n" << run.output;
    std::string out = File("nine.png");
    std::remove(out.c_str());
    run = RunTool("-d " + display + " -n 9 --threads 2 -o " + out, limit);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("out of memory"), std::string::npos) << run.output;
    EXPECT_FALSE(FileExists(out));
}
#endif

// An exception thrown by one job reaches the caller once every thread has
// ended, on one thread and on several.
TEST(WorkPool, AJobsExceptionReachesTheCaller)
{
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        std::atomic<unsigned> done(0);
        EXPECT_THROW(zutool::ForEachOnThreads(100, threads,
                                              [&](unsigned k) {
                                                  if (k == 37)
                                                      throw std::bad_alloc();
                                                  ++done;
                                              }),
                     std::bad_alloc);
        if (threads == 1) {
            EXPECT_EQ(done.load(), 37u) << "the jobs after the failed one are not run";
        }
    }
}

} // namespace
