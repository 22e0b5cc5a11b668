// zusim: shows what one eye sees of an interlaced picture on a display type,
// as a picture, a strip of eye positions, or a report of which views the
// light reaching the eye carries.
#include <array>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <ZuSdk.h>

#include "display_file.h"
#include "image_io.h"
#include "optics.h"
#include "options.h"
#include "safe_write.h"
#include "simulate.h"

namespace {

using Colour = std::array<unsigned char, 3>;

// The largest picture read: 8K fits.
constexpr double kMaxPixels = 1 << 25;

int Fail(const std::string &message)
{
    std::fprintf(stderr, "zusim: %s\n", message.c_str());
    return 1;
}

// The colour of a view image whose pixels are all alike.
bool FlatColour(const std::string &path, Colour *colour, std::string *error)
{
    zutool::Picture view;
    if (!zutool::ReadImage(path, kMaxPixels, &view, error)) {
        *error = "flat view '" + path + "': " + *error;
        return false;
    }
    const unsigned char *p = view.rgba.data();
    for (size_t i = 4; i < view.rgba.size(); i += 4) {
        if (p[i] != p[0] || p[i + 1] != p[1] || p[i + 2] != p[2]) {
            size_t pixel = i / 4;
            *error = "view '" + path + "' is not flat: pixel (" +
                     std::to_string(pixel % view.width) + ", " +
                     std::to_string(pixel / view.width) + ") differs from pixel (0, 0)";
            return false;
        }
    }
    *colour = {p[0], p[1], p[2]};
    return true;
}

// The text as a JSON string's content.
std::string JsonText(const char *text)
{
    std::string out;
    for (const char *p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += *p;
        } else if (c < 0x20 || c >= 0x80) {
            // Type names are Latin-1: every byte outside ASCII as its code point.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += *p;
        }
    }
    return out;
}

struct Job {
    zs::Options options;
    zs::OpenedDisplay display;
    zutool::Picture picture;
    std::vector<Colour> colours;
    unsigned views = 9;
    zs::Model model;
    std::vector<zs::Eye> eyes;

    int Run();
    bool Prepare(std::string *error);
    bool PlaceEyes(std::string *error);
    void PrintReport(const std::vector<zs::Shares> &shares) const;
    void PrintJson(const std::vector<zs::Shares> &shares) const;
};

bool Job::Prepare(std::string *error)
{
    const zs::Options &o = options;
    if (o.output.empty() && !o.report) {
        *error = "nothing to do: give -o FILE for the picture the eye sees, or --report";
        return false;
    }
    if (o.report && o.flatViews.empty()) {
        *error = "--report needs the flat views the picture was made of (--flat-views)";
        return false;
    }
    if (!o.flatViews.empty() && o.views != 0 && o.views != o.flatViews.size()) {
        *error = "--views " + std::to_string(o.views) + " but " +
                 std::to_string(o.flatViews.size()) + " flat views";
        return false;
    }
    views = o.views != 0 ? o.views : o.flatViews.empty() ? 9 : unsigned(o.flatViews.size());
    // The picture the eye sees never replaces an input: the same file by
    // identity (another spelling of its path or a link to it counts).
    std::vector<std::pair<const char *, std::string>> inputs = {
        {"the display type file", o.display}, {"the interlaced picture", o.picture}};
    for (const std::string &path : o.flatViews)
        inputs.push_back({"a flat view", path});
    for (const auto &input : inputs) {
        if (!o.output.empty() && o.output != "-" && zutool::SameFile(o.output, input.second)) {
            *error = "the output '" + o.output + "' is " + input.first + " '" + input.second +
                     "': give another output file";
            return false;
        }
    }
    if (!zs::OpenDisplayFile(o.display, &display, error))
        return false;
    const unsigned width = display.info.resolutionX, height = display.info.resolutionY;
    if (!zutool::ReadImage(o.picture, kMaxPixels, &picture, error)) {
        *error = "picture '" + o.picture + "': " + *error;
        return false;
    }
    if (picture.width != width || picture.height != height) {
        *error = "picture '" + o.picture + "' is " + std::to_string(picture.width) + " x " +
                 std::to_string(picture.height) + " pixels; the display shows " +
                 std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    for (const std::string &path : o.flatViews) {
        Colour colour;
        if (!FlatColour(path, &colour, error))
            return false;
        colours.push_back(colour);
    }
    if (!zs::MeasureOptics(display.handle, display.type, o.distance | ZU_MASK_VARIANT(o.variant),
                           &model.optics, error)) {
        *error = "display type '" + std::string(display.info.name) + "': " + *error;
        return false;
    }
    if (o.blur > views / 2.0) {
        *error = "--blur " + std::to_string(o.blur) + " is more than half of the " +
                 std::to_string(views) + " views";
        return false;
    }
    model.blur = o.blur / views;
    return PlaceEyes(error);
}

bool Job::PlaceEyes(std::string *error)
{
    const zs::Optics &optics = model.optics;
    for (const zs::EyeOption &e : options.eyes)
        eyes.push_back({e.x, e.distance > 0 ? e.distance : optics.distance});
    for (unsigned k : options.eyeViews) {
        if (k < 1 || k > views) {
            *error = "--eye-view " + std::to_string(k) + ": views are numbered 1 to " +
                     std::to_string(views);
            return false;
        }
        eyes.push_back(zs::EyeAtView(optics, k, views));
    }
    for (unsigned i = 0; i < options.sweep; ++i)
        eyes.push_back({((i + 0.5) / options.sweep - 0.5) * optics.zonePeriod, optics.distance});
    if (eyes.empty())
        eyes.push_back({0, optics.distance});
    for (const zs::Eye &eye : eyes) {
        if (!(eye.distance + optics.gap > 0)) {
            *error = "an eye at " + std::to_string(eye.distance) +
                     " mm is not in front of the optical layer";
            return false;
        }
    }
    return true;
}

void Job::PrintReport(const std::vector<zs::Shares> &shares) const
{
    const zs::Optics &o = model.optics;
    std::printf("display: %s; picture of %u views made for %.0f mm; zone period %.2f mm\n",
                display.info.name, views, o.distance, o.zonePeriod);
    for (size_t i = 0; i < eyes.size(); ++i) {
        std::printf("eye at %.2f mm across, %.0f mm away:\n", eyes[i].x, eyes[i].distance);
        for (unsigned k = 0; k < views; ++k) {
            if (shares[i].total[k] >= 0.0005)
                std::printf("  view %u: %.1f%%\n", k + 1, 100 * shares[i].total[k]);
        }
        std::printf("  view seen most, screen left to right:");
        for (unsigned v : shares[i].bandView)
            std::printf(" %u", v);
        std::printf("\n");
    }
}

void Job::PrintJson(const std::vector<zs::Shares> &shares) const
{
    const zs::Optics &o = model.optics;
    std::printf("{\"display\": \"%s\", \"views\": %u, \"distance_mm\": %.3f, "
                "\"zone_period_mm\": %.6f, \"blur_views\": %.6f, \"eyes\": [",
                JsonText(display.info.name).c_str(), views, o.distance, o.zonePeriod,
                options.blur);
    for (size_t i = 0; i < eyes.size(); ++i) {
        std::printf("%s\n  {\"x_mm\": %.6f, \"distance_mm\": %.6f, \"shares\": [", i ? "," : "",
                    eyes[i].x, eyes[i].distance);
        for (unsigned k = 0; k < views; ++k)
            std::printf("%s%.6f", k ? ", " : "", shares[i].total[k]);
        std::printf("], \"bands\": [");
        for (size_t b = 0; b < shares[i].bandView.size(); ++b)
            std::printf("%s{\"view\": %u, \"share\": %.6f}", b ? ", " : "",
                        shares[i].bandView[b], shares[i].bandShare[b]);
        std::printf("]}");
    }
    std::printf("\n]}\n");
}

int Job::Run()
{
    std::string error;
    if (!Prepare(&error))
        return Fail(error);
    if (!options.output.empty()) {
        std::vector<zutool::Picture> seen;
        for (const zs::Eye &eye : eyes)
            seen.push_back(zs::EyePicture(model, eye, picture));
        const zutool::Picture out =
            seen.size() == 1 ? seen[0] : zs::Strip(seen, options.thumbWidth);
        if (!zutool::WritePngRgb(options.output, out, &error))
            return Fail("cannot write '" + options.output + "': " + error);
    }
    if (options.report) {
        std::vector<zs::Shares> shares;
        for (const zs::Eye &eye : eyes)
            shares.push_back(zs::ViewShares(model, eye, picture, colours));
        if (options.json)
            PrintJson(shares);
        else
            PrintReport(shares);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Job job;
    int status = 0;
    if (!zs::ParseOptions(argc, argv, &job.options, &status))
        return status;
    try {
        return job.Run();
    } catch (const std::bad_alloc &) {
        return Fail("out of memory");
    }
}
