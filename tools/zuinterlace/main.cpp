// zuinterlace: makes the interlaced picture a glasses-free 3D display shows
// from a set of views. The views are assigned equal phase windows in the
// order given; each is scaled to the display, multiplied by its window of
// the display's view mask, and the products are added up.
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <ZuSdk.h>

#include "display_open.h"
#include "image_io.h"
#include "interlace.h"
#include "options.h"
#include "picture_record.h"
#include "safe_write.h"
#include "sample_display.h"
#include "sharp.h"
#include "trace_text.h"
#include "view_fit.h"
#include "view_mask.h"
#include "view_pipeline.h"
#include "view_source.h"
#include "work_pool.h"

namespace {

// The largest picture the tool makes: 8K (7680 x 4320) fits. The sum takes
// 8 bytes a pixel and the output 4 more.
constexpr unsigned kMaxSide = 32768;
constexpr double kMaxPixels = 1 << 25;
// Source images decoded at once, in pixels (4 bytes each): views are read
// in groups of at most this size (one image at least), each group
// composited before the next is read, so that a 32-bit process keeps room.
constexpr double kGroupPixels = 1 << 26;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

int Fail(const std::string &message)
{
    std::fprintf(stderr, "zuinterlace: %s\n", message.c_str());
    return 1;
}

struct Job {
    zi::Options options;
    zi::OpenedDisplay display;
    zi::MaskImage mask;
    zi::ViewPlan plan;
    unsigned width = 0, height = 0, views = 0, threads = 1;
    double aspect = 1;   // the picture's width over height as seen
    std::vector<zi::ViewLayer> layers;   // per view: its mask coordinates

    ~Job()
    {
        if (display.handle != nullptr) {
            zi::ReleaseMask(display.handle, &mask);
            ZuHandleDel(display.handle);
        }
    }

    void Say(const char *format, ...) const;
    int Run();
    std::string Unusable(const std::string &why) const;
    bool CheckDisplay(std::string *error);
    bool CheckOutput(std::string *error) const;
    bool ApplyUsage(std::string *error);
    bool Sharpen(std::string *error);
    bool PrintGeometry(std::string *error);
    bool PrepareMask(std::string *error);
    bool Composite(zi::Accumulator *sum, zutool::PngPieces *png, zi::PipelineTimes *times,
                   std::string *error);
    zutool::PictureText Text() const;
    bool Write(const zi::Accumulator &sum, zutool::PngPieces *png, std::string *error) const;
};

// What the picture was made for, as its text.
zutool::PictureText Job::Text() const
{
    zutool::PictureRecord record;
    record.displayType = display.info.name;
    record.views = views;
    record.reversed = options.reverse;
    record.distance = display.usage.viewDistance;
    record.centering = display.usage.centering;
    record.centeringKnown = record.variantKnown = true;
    record.variant = options.variant;
    return zutool::RecordText(record, std::string("zuinterlace ") + ZI_VERSION);
}

// Writes the picture as its name says: PNG of 8 or 16 bits a channel, with
// what it was made for in its text, or JPEG. An 8-bit PNG picture's rows
// were deflated into png while the views were added.
bool Job::Write(const zi::Accumulator &sum, zutool::PngPieces *png, std::string *error) const
{
    const zutool::PictureText text = Text();
    if (png != nullptr)
        return png->Write(options.output, text, error);
    if (options.depth == 16)
        return zutool::WriteEncoded(
            options.output, zutool::EncodePngRgb16(sum.width, sum.height, sum.rgba.data(), text,
                                                   threads),
            error);
    zutool::Picture picture = zi::ToPicture(sum, threads);
    if (options.jpeg)
        return zutool::WriteEncoded(options.output, zutool::EncodeJpeg(picture, options.quality),
                                    error);
    picture.text = text;
    return zutool::WritePngRgb(options.output, picture, error, threads);
}

void Job::Say(const char *format, ...) const
{
    if (options.quiet)
        return;
    // With the picture going to standard output, messages go to the error
    // stream.
    std::FILE *to = options.output == "-" ? stderr : stdout;
    va_list args;
    va_start(args, format);
    std::vfprintf(to, format, args);
    va_end(args);
    std::fflush(to);
}

std::string Job::Unusable(const std::string &why) const
{
    return "display type '" + std::string(display.info.name) + "' (" + display.source +
           ") cannot be used: " + why;
}

bool Job::CheckDisplay(std::string *error)
{
    const DisplayInfo &info = display.info;
    width = info.resolutionX;
    height = info.resolutionY;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<double>(width) * height > kMaxPixels) {
        *error = Unusable("its resolution " + std::to_string(width) + " x " +
                          std::to_string(height) +
                          " is not a picture size this tool makes (at most " +
                          std::to_string(kMaxSide) + " pixels a side and " +
                          std::to_string(static_cast<unsigned>(kMaxPixels)) + " pixels)");
        return false;
    }
    aspect = zi::DisplayAspect(display.handle, width, height);
    return true;
}

// The picture never replaces one of the files it is made from: the same
// file by identity (another spelling of its path or a link to it counts).
bool Job::CheckOutput(std::string *error) const
{
    if (options.output == "-")
        return true;
    std::vector<std::pair<const char *, std::string>> inputs;
    if (options.display.kind == zi::DisplayChoice::kFile ||
        options.display.kind == zi::DisplayChoice::kSampleFile)
        inputs.push_back({"the display type file", options.display.path});
    for (const zi::SourceImage &image : plan.images)
        if (!image.path.empty())
            inputs.push_back({image.quilt ? "the quilt" : "a view image", image.path});
    for (const auto &input : inputs) {
        if (zutool::SameFile(options.output, input.second)) {
            *error = "the output '" + options.output + "' is " + input.first + " '" +
                     input.second + "': give another output file";
            return false;
        }
    }
    return true;
}

// --distance and --centering replace the configured or default usage.
bool Job::ApplyUsage(std::string *error)
{
    DisplayUsage usage = display.usage;
    if (options.distance != 0)
        usage.viewDistance = options.distance;
    if (options.centeringGiven)
        usage.centering = options.centering;
    zutool::ClearTrace();
    if (!ZuDis2Uset(display.handle, &usage)) {
        *error = Unusable("its usage cannot be set\n" + zutool::TraceText());
        return false;
    }
    ZuDis2Used(display.handle, &display.usage);
    return true;
}

// --sharp: the mask of a copy of the type without footprint; =snap: the
// centering moved so that the view boundaries fall between sub-pixels.
bool Job::Sharpen(std::string *error)
{
    using Sharp = zi::Options::Sharp;
    if (options.sharp == Sharp::kOff)
        return true;
    if (!zi::SharpenMask(&display.handle, width, height, views, options.variant, error)) {
        *error = Unusable(*error);
        return false;
    }
    Say("sharp: each sub-pixel shows only the view whose window holds its phase\n");
    if (options.sharp == Sharp::kSnap) {
        zi::BoundaryPlacement before, after;
        double periods = 0;
        float zone = 0;
        if (!zi::MeasureBoundaries(display.handle, width, height, views, options.variant, &before,
                                   error) ||
            !zi::MoveBoundaries(display.handle, before, views, &periods, error) ||
            !zi::MeasureBoundaries(display.handle, width, height, views, options.variant, &after,
                                   error) ||
            !ZuDisViewHint(display.handle, nullptr, nullptr, &zone, nullptr, 0)) {
            *error = Unusable(error->empty() ? "no viewing geometry\n" + zutool::TraceText()
                                             : *error);
            return false;
        }
        ZuDis2Used(display.handle, &display.usage);
        Say("sharp=snap: view boundaries moved by %+.4f of a view, %+.6f of a period (the "
            "sweet spots by %+.2f mm); nearest sub-pixel to a boundary %.4f of a view before, "
            "%.4f after; centering now %.6f\n",
            before.move, periods, periods * zone, before.nearest, after.nearest,
            display.usage.centering / 4294967296.0);
    }
    ZuDis2Used(display.handle, &display.usage);
    return true;
}

bool Job::PrintGeometry(std::string *error)
{
    float hintA = 0, hintB = 0, zone = 0, hintC = 0;
    zutool::ClearTrace();
    if (!ZuDisViewHint(display.handle, &hintA, &hintB, &zone, &hintC, 0)) {
        *error = Unusable("no viewing geometry\n" + zutool::TraceText());
        return false;
    }
    const char *usual = options.display.kind == zi::DisplayChoice::kConfigured
                            ? "configured"
                            : "the display type's default";
    const char *distanceFrom = options.distance != 0 ? "set by --distance" : usual;
    const char *centeringFrom = options.sharp == zi::Options::Sharp::kSnap
                                    ? "moved by --sharp=snap"
                                    : options.centeringGiven ? "set by --centering" : usual;
    Say("display: %s (%s), %u x %u pixels, from %s\n", display.info.name,
        display.info.shortText, width, height, display.source.c_str());
    Say("viewing distance: %u mm (%s)\n", display.usage.viewDistance, distanceFrom);
    Say("centering: %.4f of a period (%s)\n", display.usage.centering / 4294967296.0,
        centeringFrom);
    Say("zone period: %.3f mm (the views repeat sideways at that distance)\n", zone);
    Say("hint A: %.3f px (the optical period along a pixel row, times the type's first hint "
        "scale)\n",
        hintA);
    Say("hint B: %.3f px (the same period times the type's second hint scale)\n", hintB);
    Say("hint C: %.3f px (the type's hint length, as a rule the eye distance, magnified onto "
        "the pixels)\n",
        hintC);
    return true;
}

bool Job::PrepareMask(std::string *error)
{
    // The distance comes from the handle's usage (distance word 0).
    if (!zi::PrepareLayers(display.handle, width, height, views, ZU_MASK_VARIANT(options.variant),
                           options.reverse, &mask, &layers, error)) {
        *error = Unusable(*error);
        return false;
    }
    // The mask's horizontal coordinate advances by one period per period of
    // the optics: across the picture's top edge it grows by width / period.
    float across = std::fabs(layers[0].maskQuad[2] - layers[0].maskQuad[0]);
    Say("optical period: %.3f px along a pixel row, %.3f px for each of the %u views\n",
        width / across, width / across / views, views);
    Say("view mask: %u x %u texels, %s\n", mask.width, mask.height,
        zi::FormatName(mask.format).c_str());
    return true;
}

// Reads the source images group by group and adds each group's views; with
// png, the picture's rows are deflated into it as they are finished.
bool Job::Composite(zi::Accumulator *sum, zutool::PngPieces *png, zi::PipelineTimes *times,
                    std::string *error)
{
    std::vector<zi::ViewLayer> fitted = layers;
    for (unsigned i = 0; i < views; ++i) {
        // The built-in test views are made for the display's pixels and fill
        // the picture.
        const bool builtIn = plan.images[plan.views[i].image].path.empty();
        zi::FitLayer(builtIn ? zi::Fit::kStretch : options.fit, width, height, aspect,
                     plan.views[i], &fitted[i]);
    }
    zi::PipelineJob job;
    job.plan = &plan;
    job.testViews = &options.testViews;
    job.layers = &fitted;
    job.mask = &mask;
    job.threads = threads;
    job.groupPixels = kGroupPixels;
    job.png = png;
    job.groupDone = [&](unsigned done, unsigned images) {
        Say("  %u of %u views done\n", done, images);
    };
    return zi::RunPipeline(job, sum, times, error);
}

int Job::Run()
{
    std::string error;
    if (!zi::OpenDisplay(options.display, &display, &error) || !CheckDisplay(&error) ||
        !zi::PlanViews(options, width, height, &plan, &error) || !CheckOutput(&error) ||
        !ApplyUsage(&error))
        return Fail(error);
    views = static_cast<unsigned>(plan.views.size());
    if (!Sharpen(&error) || !PrintGeometry(&error))
        return Fail(error);
    Say("views: %s\n", plan.description.c_str());
    const bool files = !plan.images.empty() && !plan.images[0].path.empty();
    if (files && aspect != double(width) / height)
        Say("fit: the display's pixels are not square; views are fitted to its picture area, "
            "%.4g as wide as high\n", aspect);
    if (views == 1)
        Say("view order: one view only, seen from everywhere: the picture is flat\n");
    else
        Say("view order: view 1 is seen from furthest left, view %u from furthest right%s\n",
            views, options.reverse ? " (reversed: the last view given is view 1)" : "");
    if (!PrepareMask(&error))
        return Fail(error);

    threads = options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
    threads = threads == 0 ? 1 : threads;
    zi::PipelineTimes times;
    zi::Accumulator sum(width, height, zi::Accumulator::Uncleared());
    // An 8-bit PNG picture is deflated piece by piece as its rows are done.
    std::unique_ptr<zutool::PngPieces> png;
    if (!options.jpeg && options.depth != 16)
        png.reset(new zutool::PngPieces(width, height, 8));
    if (!Composite(&sum, png.get(), &times, &error))
        return Fail(error);
    const double readMs = times.readMs, compositeMs = times.compositeMs;
    Clock::time_point start = Clock::now();
    if (!Write(sum, png.get(), &error))
        return Fail("cannot write '" + options.output + "': " + error);
    double writeMs = Milliseconds(start);
    char format[64] = "";
    if (options.jpeg)
        std::snprintf(format, sizeof format, "; JPEG at quality %d", options.quality);
    else if (options.depth == 16)
        std::snprintf(format, sizeof format, "; 16 bits a channel");
    Say("wrote %s (%u x %u pixels, %u views interlaced%s)\n",
        options.output == "-" ? "the picture to standard output" : options.output.c_str(), width,
        height, views, format);
    Say("time: views read or made in %.0f ms, composited in %.0f ms (%u thread%s), %s "
        "written in %.0f ms\n",
        readMs, compositeMs, threads, threads == 1 ? "" : "s", options.jpeg ? "JPEG" : "PNG",
        writeMs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Job job;
    std::string text;
    switch (zi::ParseOptions(argc, argv, &job.options, &text)) {
    case zi::ParseResult::kError:
        std::fprintf(stderr, "zuinterlace: %s", text.c_str());
        return 2;
    case zi::ParseResult::kHelp:
    case zi::ParseResult::kVersion:
        std::fputs(text.c_str(), stdout);
        return 0;
    case zi::ParseResult::kRun:
        break;
    }
    if (job.options.display.kind == zi::DisplayChoice::kSampleFile)
        job.options.display.path = zi::SampleDisplayPath();
    try {
        return job.Run();
    } catch (const std::bad_alloc &) {
        return Fail("out of memory: the picture and its views do not fit");
    } catch (const std::length_error &) {
        return Fail("out of memory: the picture and its views do not fit");
    }
}
