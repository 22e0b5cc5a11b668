// Runs zuinterlace and zusim as a user does: nine distinct flat views on the
// sample display, interlaced, then looked at from chosen eye positions. The
// expected figures are worked out here from the display type's numbers and
// the rays through the lenses, independently of the tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <ZuSdk.h>

#include "image_io.h"
#include "strict_png.h"
#include "tool_run.h"

namespace {

constexpr int kViews = 9;

// Nine flat colours, all different in every channel, neighbours (also 9 and
// 1) by at least 64 levels: the report decodes every channel from its values.
const unsigned char kColours[kViews][3] = {
    {0, 255, 128},  {128, 96, 0},   {255, 0, 192},  {64, 160, 64},  {192, 32, 255},
    {32, 224, 32},  {160, 64, 160}, {96, 192, 96},  {224, 128, 224}};

std::string ToolPath(const char *name)
{
#if defined(_WIN32)
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, n);
    return self.substr(0, self.find_last_of("\\/") + 1) + name + ".exe";
#else
    return std::string(name) == "zusim" ? ZS_TOOL : ZI_TOOL;
#endif
}

// Runs a tool (no argument holds spaces or quotes).
ToolRun RunTool(const char *tool, const std::string &args)
{
    return RunCommand(ToolPath(tool) + " " + args);
}

double Fraction(double v)
{
    return v - std::floor(v);
}

double Wrap(double d)
{
    return d - std::floor(d + 0.5);
}

// The sample display's phase mapping from its record, as the mask defines
// it: a sub-pixel's view coordinate, the mask's footprint, the zone period.
struct Geometry {
    DisplayType t;
    double d0, gap, pitch, cosine, q, kx, ky, base, shift[3], footprint, zone;

    // centering: the fraction of a period the picture was made with; below
    // 0 the type's default.
    explicit Geometry(const DisplayType &type, double centering = -1) : t(type)
    {
        d0 = t.defaultDistance;
        gap = t.elementGap;
        pitch = t.elementPitch;
        cosine = std::cos(t.slant);
        q = (d0 + gap) * pitch / d0;
        kx = cosine * t.activeWidth / (t.resolutionX * q);
        ky = std::sin(t.slant) * t.activeHeight / (t.resolutionY * q);
        const double texels = std::ldexp(1.0, t.maskCodes[0] & 15);
        // The mask's corner phase holds half a texel and half a row; the
        // texel read at a coordinate lies half a texel before it.
        const double c = centering >= 0 ? centering : t.defaultCentering / 4294967296.0;
        base = c + (1 / texels + ky) / 2 - 0.5 / texels;
        shift[0] = kx * t.redOffsetX + ky * t.redOffsetY;
        shift[1] = 0;
        shift[2] = kx * t.blueOffsetX + ky * t.blueOffsetY;
        footprint = std::max(1 / texels, (t.maskCodes[0] >> 16) / 256.0 * kx);
        zone = d0 * (q / cosine) / std::fabs(gap);
    }

    double View(unsigned x, unsigned y, int c) const
    {
        return Fraction(-(kx * (x + 0.5) + base - ky * (y + 0.5) + shift[c]));
    }

    // The light a sub-pixel centred d from the eye's coordinate sends it.
    // The sub-pixel (a third of a pixel by one pixel) spreads its light
    // evenly over kx / 3 of phase along the row and ky down the slant; the
    // density of that sum at d is the overlap of the two spreads' boxes,
    // one moved by d. A blurred eye averages it over its window, here by
    // many even steps.
    double Light(double d, double blur) const
    {
        const double a = kx / 3, b = ky;
        auto density = [&](double x) {
            return std::max(0.0, std::min(a / 2, x + b / 2) - std::max(-a / 2, x - b / 2)) / (a * b);
        };
        if (blur == 0)
            return density(d);
        const int steps = 64;
        double sum = 0;
        for (int i = 0; i < steps; ++i)
            sum += density(d - blur / 2 + blur * (i + 0.5) / steps);
        return sum / steps;
    }

    // Shares of the views in the light of an eye that sees view coordinate
    // seen everywhere: each sub-pixel's light, split between the view
    // windows as the mask's footprint overlaps them. blur in views.
    std::vector<double> Shares(double seen, double blur = 0) const
    {
        const double width = blur / kViews;
        std::vector<double> share(kViews, 0.0);
        double total = 0;
        for (unsigned y = 0; y < t.resolutionY; ++y) {
            for (unsigned x = 0; x < t.resolutionX; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const double v = View(x, y, c);
                    const double weight = Light(Wrap(v - seen), width);
                    if (weight == 0)
                        continue;
                    total += weight;
                    for (int k = 0; k < kViews; ++k) {
                        // The window of view k + 1 nearest the band.
                        const double from = double(k) / kViews + std::floor(v - double(k) / kViews + 0.5);
                        const double lo = std::max(v - footprint / 2, from);
                        const double hi = std::min(v + footprint / 2, from + 1.0 / kViews);
                        if (hi > lo)
                            share[k] += weight * (hi - lo) / footprint;
                    }
                }
            }
        }
        for (double &s : share)
            s /= total;
        return share;
    }

    // The view (from 1) that an eye straight ahead at distance mm sees at
    // column x of the middle row: the ray through the lens it looks
    // through, that lens's centre line, and the pixel it meets. Lens 0 sits
    // at the screen's centre, where that eye sees the middle of the views.
    int ViewSeenAt(double distance, double x) const
    {
        const double across = (x - t.resolutionX / 2.0) * t.activeWidth / t.resolutionX * cosine;
        const double atLens = across * distance / (distance + gap);
        const double lens = std::round(atLens / pitch);
        const double met = lens * pitch * (distance + gap) / distance;
        const double designed = lens * pitch * (d0 + gap) / d0;
        const double view = Fraction(0.5 - (met - designed) / q);
        return static_cast<int>(view * kViews) + 1;
    }
};

// The numbers after each occurrence of key in a JSON text, one list each.
std::vector<std::vector<double>> NumberLists(const std::string &json, const std::string &key)
{
    std::vector<std::vector<double>> lists;
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        std::vector<double> list;
        const char *p = json.c_str() + at + key.size();
        while (*p == ' ' || *p == '[')
            ++p;
        for (;;) {
            char *end = nullptr;
            double v = std::strtod(p, &end);
            if (end == p)
                break;
            list.push_back(v);
            p = end;
            while (*p == ',' || *p == ' ')
                ++p;
        }
        lists.push_back(list);
    }
    return lists;
}

class ZuSimTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DisplayType type;
        ASSERT_EQ(ZuDis2Load(&type, ZS_SAMPLE_DISPLAY), 1);
        ASSERT_EQ(ZuDis2Save(&type, "zusim_sample.zudis"), 1);
        geometry_ = new Geometry(type);
        for (int k = 0; k < kViews; ++k) {
            zutool::Picture view;
            view.width = type.resolutionX;
            view.height = type.resolutionY;
            for (size_t i = 0; i < size_t(view.width) * view.height; ++i) {
                view.rgba.insert(view.rgba.end(), kColours[k], kColours[k] + 3);
                view.rgba.push_back(255);
            }
            std::string path = "zusim_view" + std::to_string(k + 1) + ".png", error;
            ASSERT_TRUE(zutool::WritePngRgb(path, view, &error)) << error;
            views_ += " " + path;
        }
        ToolRun run = RunTool("zuinterlace", "-d zusim_sample.zudis -o zusim_interlaced.png" + views_);
        ASSERT_EQ(run.status, 0) << run.output;
    }

    static void TearDownTestSuite()
    {
        delete geometry_;
        geometry_ = nullptr;
    }

    // zusim's JSON report for the eyes in eyeArgs: one share list each.
    static std::vector<std::vector<double>> Report(const std::string &eyeArgs, ToolRun *run)
    {
        *run = RunTool("zusim", "-d zusim_sample.zudis zusim_interlaced.png --json --flat-views" +
                                    views_ + " " + eyeArgs);
        return NumberLists(run->output, "\"shares\":");
    }

    static const Geometry &G() { return *geometry_; }

    static Geometry *geometry_;
    static std::string views_;
};

Geometry *ZuSimTest::geometry_ = nullptr;
std::string ZuSimTest::views_;

int Neighbour(int k, int step)
{
    return (k + step + kViews) % kViews;
}

TEST_F(ZuSimTest, AtEachViewsZoneCentreThatViewDominates)
{
    std::string eyes;
    for (int k = 1; k <= kViews; ++k)
        eyes += " --eye-view " + std::to_string(k);
    ToolRun run;
    auto reports = Report(eyes, &run);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(reports.size(), size_t(kViews)) << run.output;
    for (int k = 0; k < kViews; ++k) {
        const std::vector<double> &shares = reports[k];
        ASSERT_EQ(shares.size(), size_t(kViews));
        const std::vector<double> expected = G().Shares((k + 0.5) / kViews);
        EXPECT_GE(shares[k], 0.80) << "view " << k + 1;
        EXPECT_GE(shares[k] + shares[Neighbour(k, -1)] + shares[Neighbour(k, 1)], 0.995)
            << "view " << k + 1;
        for (int j = 0; j < kViews; ++j)
            EXPECT_NEAR(shares[j], expected[j], 0.01) << "eye at view " << k + 1 << ", view " << j + 1;
    }
}

TEST_F(ZuSimTest, HalfAZoneAwayTheNeighboursShare)
{
    // The eye where the zones of view k and k + 1 meet (and of 9 and 1).
    std::string eyes;
    for (int k = 1; k <= kViews; ++k) {
        char eye[64];
        std::snprintf(eye, sizeof eye, " --eye %.4f", (double(k) / kViews - 0.5) * G().zone);
        eyes += eye;
    }
    ToolRun run;
    auto reports = Report(eyes, &run);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(reports.size(), size_t(kViews)) << run.output;
    for (int k = 0; k < kViews; ++k) {
        const std::vector<double> &shares = reports[k];
        const double left = shares[k], right = shares[Neighbour(k, 1)];
        EXPECT_NEAR(left, 0.5, 0.05) << "between views " << k + 1 << " and " << k + 2;
        EXPECT_NEAR(right, 0.5, 0.05) << "between views " << k + 1 << " and " << k + 2;
        EXPECT_GE(left + right, 0.99);
        const std::vector<double> expected = G().Shares(double(k + 1) / kViews);
        for (int j = 0; j < kViews; ++j)
            EXPECT_NEAR(shares[j], expected[j], 0.01) << "boundary " << k + 1 << ", view " << j + 1;
    }
}

TEST_F(ZuSimTest, LensBlurSpreadsTheLightToTheNeighbours)
{
    double ownBefore = 1;
    for (double blur : {0.5, 1.0, 2.0}) {
        ToolRun run;
        auto reports = Report("--eye-view 5 --blur " + std::to_string(blur), &run);
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_EQ(reports.size(), 1u) << run.output;
        const std::vector<double> expected = G().Shares(4.5 / kViews, blur);
        for (int j = 0; j < kViews; ++j)
            EXPECT_NEAR(reports[0][j], expected[j], 0.01) << "blur " << blur << ", view " << j + 1;
        EXPECT_LT(reports[0][4], ownBefore) << "blur " << blur;
        EXPECT_NEAR(reports[0][3], reports[0][5], 0.02) << "blur " << blur;
        ownBefore = reports[0][4];
    }
}

TEST_F(ZuSimTest, AtAnotherDistanceTheViewsDriftAcrossTheScreen)
{
    // Straight ahead: at the picture's distance the middle view everywhere;
    // nearer or further, the views seen change from one side to the other,
    // in opposite directions.
    const double distances[] = {700, 500, 1000};
    std::string eyes;
    for (double d : distances)
        eyes += " --eye 0," + std::to_string(int(d));
    ToolRun run;
    Report(eyes, &run);
    ASSERT_EQ(run.status, 0) << run.output;
    auto bands = NumberLists(run.output, "\"view\":");
    ASSERT_EQ(bands.size(), 3u * 8) << run.output;
    std::vector<int> spread;
    for (int e = 0; e < 3; ++e) {
        std::vector<int> seen;
        for (int b = 0; b < 8; ++b) {
            const int view = static_cast<int>(bands[e * 8 + b][0]);
            const int expected = G().ViewSeenAt(distances[e], (b + 0.5) * G().t.resolutionX / 8);
            const int off = (view - expected + kViews) % kViews;
            EXPECT_TRUE(off == 0 || off == 1 || off == kViews - 1)
                << distances[e] << " mm, band " << b << ": " << view << " against " << expected;
            seen.push_back(view);
        }
        spread.push_back(seen.back() - seen.front());
    }
    EXPECT_EQ(spread[0], 0);
    EXPECT_LE(spread[1], -3);
    EXPECT_GE(spread[2], 3);
}

TEST_F(ZuSimTest, TheSweepShowsTheViewsInOrderFromTheLeft)
{
    ToolRun run = RunTool("zusim", "-d zusim_sample.zudis zusim_interlaced.png --sweep 9 "
                               "--thumb-width 64 -o zusim_strip.png");
    ASSERT_EQ(run.status, 0) << run.output;
    zutool::Picture strip;
    std::string error;
    ASSERT_TRUE(strict_png::Read("zusim_strip.png", &strip, &error)) << error;
    ASSERT_EQ(strip.width, 9u * 64 + 8 * 2);
    ASSERT_EQ(strip.height, 36u);
    for (int k = 0; k < kViews; ++k) {
        // The mean of each tile: nearer its own view's colour than any other's.
        double mean[3] = {0, 0, 0};
        for (unsigned y = 0; y < strip.height; ++y)
            for (unsigned x = k * 66; x < k * 66 + 64u; ++x)
                for (int c = 0; c < 3; ++c)
                    mean[c] += strip.rgba[(size_t(y) * strip.width + x) * 4 + c] / (64.0 * strip.height);
        int nearest = 0;
        double best = 1e9;
        for (int j = 0; j < kViews; ++j) {
            double d = 0;
            for (int c = 0; c < 3; ++c)
                d += (mean[c] - kColours[j][c]) * (mean[c] - kColours[j][c]);
            if (d < best) {
                best = d;
                nearest = j;
            }
        }
        EXPECT_EQ(nearest, k) << "tile " << k + 1;
        EXPECT_LT(std::sqrt(best), 48) << "tile " << k + 1;
    }
}

std::string ReadFile(const std::string &path)
{
    std::string bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// The picture read from standard input and written to standard output is the
// one written to a file, and the line saying what was written goes to the
// error stream then.
TEST_F(ZuSimTest, StandardInputAndOutputServeAsFiles)
{
    const std::string base = "-d zusim_sample.zudis --eye-view 4 ";
    ToolRun run = RunTool("zusim", base + "zusim_interlaced.png -o zusim_file.png");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("wrote zusim_file.png: what an eye"), std::string::npos)
        << run.output;
#if !defined(_WIN32)
    // The picture through a pipe, the error stream kept apart from it.
    run = RunTool("zusim", base + "- -o - < zusim_interlaced.png 2> zusim_said.txt | cat > "
                                  "zusim_piped.png");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(ReadFile("zusim_said.txt").find("wrote standard output"), std::string::npos);
    const std::string file = ReadFile("zusim_file.png");
    EXPECT_FALSE(file.empty());
    EXPECT_TRUE(file == ReadFile("zusim_piped.png"));
#endif
}

// A picture records what it was made with: simulated without repeating
// zuinterlace's options it gives exactly what the explicit options give,
// and an explicit option still wins over the record.
TEST_F(ZuSimTest, ThePictureSaysWhatItWasMadeFor)
{
    const struct {
        const char *label, *made, *explicitOptions, *recorded, *overriding;
    } cases[] = {
        {"centering", "--centering 0.3", "--centering 0.3", "centering", "--centering 0"},
        {"reversed", "--reverse", "--reverse", "order", "--no-reverse"},
        {"16 views", "-n 16", "--views 16", "views", "--views 9"},
        {"all at once", "-n 16 --reverse --centering 0.6 --distance 650 --variant 1",
         "--views 16 --reverse --centering 0.6 --distance 650 --variant 1",
         "distance", "--distance 700"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ToolRun run = RunTool("zuinterlace", std::string("-q -d zusim_sample.zudis -o "
                                                         "zusim_made.png ") + c.made);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string base = "-d zusim_sample.zudis zusim_made.png --eye-view 3 -o ";
        run = RunTool("zusim", base + "zusim_recorded.png");
        ASSERT_EQ(run.status, 0) << run.output;
        const size_t from = run.output.find("as the picture records");
        EXPECT_NE(from, std::string::npos) << run.output;
        EXPECT_LT(run.output.find(c.recorded), from) << run.output;
        run = RunTool("zusim", base + "zusim_explicit.png " + c.explicitOptions);
        ASSERT_EQ(run.status, 0) << run.output;
        run = RunTool("zusim", base + "zusim_overridden.png " + c.overriding);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string recorded = ReadFile("zusim_recorded.png");
        EXPECT_FALSE(recorded.empty());
        EXPECT_TRUE(recorded == ReadFile("zusim_explicit.png"));
        EXPECT_FALSE(recorded == ReadFile("zusim_overridden.png"));
    }
}

TEST_F(ZuSimTest, BadRequestsAreNamedAndFail)
{
    zutool::Picture small, patchy;
    small.width = small.height = patchy.width = patchy.height = 4;
    small.rgba.assign(4 * 4 * 4, 10);
    patchy.rgba = small.rgba;
    patchy.rgba[24] = 200;   // pixel (2, 1)
    std::string error;
    ASSERT_TRUE(zutool::WritePngRgb("zusim_small.png", small, &error)) << error;
    ASSERT_TRUE(zutool::WritePngRgb("zusim_patchy.png", patchy, &error)) << error;
    std::remove("zusim_x.png");
    const std::string base = "-d zusim_sample.zudis zusim_interlaced.png ";
    struct Case {
        std::string args, message;
    } cases[] = {
        {base, "nothing to do"},
        {base + "--report", "--report needs the flat views"},
        {"-d zusim_sample.zudis zusim_small.png -o zusim_x.png", "is 4 x 4 pixels; the display shows 1920 x 1080"},
        {base + "--report --flat-views zusim_view1.png zusim_patchy.png", "is not flat: pixel (2, 1)"},
        {base + "-o zusim_x.png --eye-view 10", "views are numbered 1 to 9"},
        {base + "-o zusim_x.png --eye 12,near", "is not X_MM or X_MM,DIST_MM"},
        {base + "-o zusim_x.png --eye 0 --sweep 3", "excludes"},
        {base + "-o zusim_x.png --blur 5", "more than half"},
        {base + "-o zusim_x.png --eye 0,-3", "is not X_MM or X_MM,DIST_MM"},
        {"-d zusim_small.png zusim_interlaced.png -o zusim_x.png", "is not a display type file"},
        {base + "-o zusim_x.png --sideways", "Run 'zusim --help' for the options."},
        {"-d 0 zusim_interlaced.png -o zusim_x.png", "display type numbers start at 1"},
    };
    for (const Case &c : cases) {
        ToolRun run = RunTool("zusim", c.args);
        EXPECT_NE(run.status, 0) << c.args;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
    }
    // None of them wrote a picture.
    FILE *written = std::fopen("zusim_x.png", "rb");
    EXPECT_EQ(written, nullptr);
    if (written != nullptr)
        std::fclose(written);
}

// The nine one-lit pictures of the sample display made with options, named
// prefix1.png to prefix9.png; their names after a space each.
std::string MakeOneLit(const std::string &prefix, const std::string &options, std::string *said)
{
    std::string names;
    for (int k = 1; k <= kViews; ++k) {
        const std::string name = prefix + std::to_string(k) + ".png";
        ToolRun run = RunTool("zuinterlace", "-d zusim_sample.zudis " + options +
                                                 " --test-views one-lit " + std::to_string(k) +
                                                 " -o " + name);
        EXPECT_EQ(run.status, 0) << run.output;
        if (k == 1 && said != nullptr)
            *said = run.output;
        names += " " + name;
    }
    return names;
}

std::vector<zutool::Picture> ReadOneLit(const std::string &prefix)
{
    std::vector<zutool::Picture> pictures(kViews);
    for (int k = 0; k < kViews; ++k) {
        std::string error;
        EXPECT_TRUE(strict_png::Read(prefix + std::to_string(k + 1) + ".png", &pictures[k], &error))
            << error;
    }
    return pictures;
}

TEST_F(ZuSimTest, OneLitPicturesGiveEachViewsShareExactly)
{
    // Made and looked at with a centering of their own: the share of view j
    // is the light each sub-pixel sends the eye times its level in view j's
    // picture, summed.
    const double centering = 0.3;
    MakeOneLit("zusim_lit", "--centering 0.3", nullptr);
    const std::vector<zutool::Picture> lit = ReadOneLit("zusim_lit");
    const Geometry g(G().t, centering);
    struct Case {
        int view;
        double blur;
    } cases[] = {{1, 0}, {5, 0}, {9, 0}, {3, 0.5}};
    for (const Case &c : cases) {
        ToolRun run = RunTool("zusim", "-d zusim_sample.zudis zusim_lit1.png --json --report "
                                       "--centering 0.3 --one-lit zusim_lit1.png zusim_lit2.png "
                                       "zusim_lit3.png zusim_lit4.png zusim_lit5.png "
                                       "zusim_lit6.png zusim_lit7.png zusim_lit8.png "
                                       "zusim_lit9.png --eye-view " +
                                           std::to_string(c.view) + " --blur " +
                                           std::to_string(c.blur));
        ASSERT_EQ(run.status, 0) << run.output;
        auto reports = NumberLists(run.output, "\"shares\":");
        auto brightness = NumberLists(run.output, "\"brightness\":");
        ASSERT_EQ(reports.size(), 1u) << run.output;
        ASSERT_EQ(brightness.size(), 1u) << run.output;
        const double seen = (c.view - 0.5) / kViews;
        std::vector<double> light(kViews, 0.0);
        double weights = 0;
        for (unsigned y = 0; y < g.t.resolutionY; ++y) {
            for (unsigned x = 0; x < g.t.resolutionX; ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    const double w = g.Light(Wrap(g.View(x, y, ch) - seen), c.blur / kViews);
                    if (w == 0)
                        continue;
                    weights += w;
                    const size_t at = (size_t(y) * g.t.resolutionX + x) * 4 + ch;
                    for (int k = 0; k < kViews; ++k)
                        light[k] += w * lit[k].rgba[at];
                }
            }
        }
        double total = 0;
        for (double v : light)
            total += v;
        for (int k = 0; k < kViews; ++k)
            EXPECT_NEAR(reports[0][k], light[k] / total, 0.002)
                << "eye at view " << c.view << ", blur " << c.blur << ", view " << k + 1;
        EXPECT_NEAR(brightness[0][0], total / (weights * 255), 0.002) << "eye at view " << c.view;
        EXPECT_NEAR(brightness[0][0], 1.0, 0.01) << "eye at view " << c.view;
        // The eye's own view gives most; the picture was made for this
        // centering, so the default centering's zones would be elsewhere.
        EXPECT_GE(reports[0][c.view - 1], 0.7) << "eye at view " << c.view;
    }
}

TEST_F(ZuSimTest, SharpPicturesGiveEverySubPixelToOneView)
{
    // On the sample display the sub-pixels' phases repeat: --sharp=snap puts
    // the view boundaries between them, so each sub-pixel shows one view
    // only, and the views together still light every sub-pixel fully.
    struct Case {
        const char *options;
        bool pure;
        // Largest difference of the views' sum from 255: the default mask's
        // pictures differ by up to 3 where sub-pixels straddle a boundary.
        int brightness;
    } cases[] = {{"--sharp=snap", true, 1}, {"--sharp", false, 3}};
    for (const Case &c : cases) {
        std::string said;
        MakeOneLit("zusim_sharp", c.options, &said);
        const std::vector<zutool::Picture> lit = ReadOneLit("zusim_sharp");
        size_t blended = 0, worst = 0;
        const size_t pixels = lit[0].rgba.size() / 4;
        for (size_t i = 0; i < pixels * 4; ++i) {
            if (i % 4 == 3)
                continue;
            int sum = 0;
            for (const zutool::Picture &p : lit) {
                sum += p.rgba[i];
                blended += p.rgba[i] > 2 && p.rgba[i] < 253;
            }
            worst = std::max<size_t>(worst, std::abs(sum - 255));
        }
        EXPECT_LE(worst, size_t(c.brightness)) << c.options;
        if (c.pure) {
            EXPECT_EQ(blended, 0u) << c.options;
            // The boundaries moved by at most half the gap between two
            // sub-pixel phases: a sixth of a view here.
            const size_t at = said.find("view boundaries moved by ");
            ASSERT_NE(at, std::string::npos) << said;
            const double move = std::atof(said.c_str() + at + 25);
            EXPECT_GT(std::fabs(move), 0.1) << said;
            EXPECT_LE(std::fabs(move), 1 / 6.0 + 0.01) << said;
        }
    }
    ToolRun run = RunTool("zuinterlace", "-d zusim_sample.zudis --sharp=soft -o zusim_x.png");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("--sharp takes no value or =snap: 'soft'"), std::string::npos)
        << run.output;
}

} // namespace
