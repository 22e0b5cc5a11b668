// zuinterlace: makes the interlaced picture an autostereoscopic display
// shows from a set of views. The views are assigned equal phase windows in
// the order given; each is multiplied by its window of the display's view
// mask and the products are added up.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include <ZuSdk.h>

#include "display_open.h"
#include "interlace.h"
#include "options.h"
#include "image_io.h"
#include "sample_display.h"
#include "test_views.h"
#include "trace_text.h"
#include "view_mask.h"

namespace {

// Pictures above this many pixels (summed over all views) report progress.
constexpr double kProgressPixels = 8.0e6;
// The largest picture the tool makes: 8K (7680 x 4320) fits. A picture takes
// about 20 bytes a pixel while it is made (the sum, one view, the output),
// which a 32-bit process must still find room for.
constexpr unsigned kMaxSide = 32768;
constexpr double kMaxPixels = 1 << 25;

int Fail(const std::string &message)
{
    std::fprintf(stderr, "zuinterlace: %s\n", message.c_str());
    return 1;
}

struct Job {
    zi::Options options;
    zi::OpenedDisplay display;
    zi::MaskImage mask;
    unsigned width = 0, height = 0, views = 0, distance = 0;

    ~Job()
    {
        if (display.handle != nullptr) {
            zi::ReleaseMask(display.handle, &mask);
            ZuHandleDel(display.handle);
        }
    }

    void Say(const char *format, ...) const;
    int Run();
    bool CheckDisplay(std::string *error);
    bool PrintGeometry(std::string *error);
    bool CheckViews(std::string *error) const;
    bool LoadView(unsigned index, zutool::Picture *view, std::string *error) const;
};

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

bool Job::CheckDisplay(std::string *error)
{
    const DisplayInfo &info = display.info;
    width = info.resolutionX;
    height = info.resolutionY;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<double>(width) * height > kMaxPixels) {
        *error = "display type '" + std::string(info.name) + "' (" + display.source +
                 ") cannot be used: its resolution " + std::to_string(width) + " x " +
                 std::to_string(height) + " is not a picture size this tool makes (at most " +
                 std::to_string(kMaxSide) + " pixels a side and " +
                 std::to_string(static_cast<unsigned>(kMaxPixels)) + " pixels)";
        return false;
    }
    return true;
}

bool Job::PrintGeometry(std::string *error)
{
    float hintA = 0, hintB = 0, zone = 0, hintC = 0;
    zi::ClearTrace();
    if (!ZuDisViewHint(display.handle, &hintA, &hintB, &zone, &hintC, distance)) {
        *error = "display type '" + std::string(display.info.name) + "' (" + display.source +
                 ") cannot be used: no viewing geometry\n" + zi::TraceText();
        return false;
    }
    unsigned mm = distance & ZU_DISTANCE_MASK;
    if (mm == 0)
        mm = display.usage.viewDistance;
    Say("display: %s (%s), %u x %u pixels, from %s\n", display.info.name,
        display.info.shortText, width, height, display.source.c_str());
    Say("viewing distance: %u mm\n", mm);
    Say("zone period: %.3f mm (the views repeat sideways at that distance)\n", zone);
    Say("view hints: A %.3f px, B %.3f px, C %.3f px\n", hintA, hintB, hintC);
    return true;
}

// The size every view image claims, before any is decoded: a bad view
// anywhere in the list stops the job before work starts.
bool Job::CheckViews(std::string *error) const
{
    for (const std::string &path : options.views) {
        unsigned w = 0, h = 0;
        std::string reason;
        if (!zutool::ReadImageSize(path, &w, &h, &reason)) {
            *error = "view image '" + path + "': " + reason;
            return false;
        }
        if (w != width || h != height) {
            *error = "view image '" + path + "' is " + std::to_string(w) + " x " +
                     std::to_string(h) + " pixels; the display needs " + std::to_string(width) +
                     " x " + std::to_string(height);
            return false;
        }
    }
    return true;
}

bool Job::LoadView(unsigned index, zutool::Picture *view, std::string *error) const
{
    if (options.views.empty()) {
        *view = zi::MakeTestView(index, views, width, height);
        return true;
    }
    const std::string &path = options.views[index];
    std::string reason;
    if (!zutool::ReadImage(path, static_cast<double>(width) * height, view, &reason)) {
        *error = "view image '" + path + "': " + reason;
        return false;
    }
    if (view->width != width || view->height != height) {
        *error = "view image '" + path + "' changed its size while it was read";
        return false;
    }
    return true;
}

int Job::Run()
{
    std::string error;
    if (!zi::OpenDisplay(options.display, &display, &error) || !CheckDisplay(&error) ||
        !CheckViews(&error))
        return Fail(error);
    views = options.views.empty() ? options.testViews : static_cast<unsigned>(options.views.size());
    distance = options.distance | ZU_MASK_VARIANT(options.variant);
    if (!PrintGeometry(&error))
        return Fail(error);
    if (options.views.empty())
        Say("views: %u built-in numbered test views\n", views);
    else
        Say("views: %u view images\n", views);

    if (!zi::BuildMask(display.handle, width, height, views, distance, &mask, &error))
        return Fail("display type '" + std::string(display.info.name) + "' cannot be used: " +
                    error);
    Say("view mask: %u x %u texels, format 0x%08X\n", mask.width, mask.height, mask.format);

    zi::Accumulator sum(width, height);
    bool progress = static_cast<double>(width) * height * views > kProgressPixels;
    for (unsigned i = 0; i < views; ++i) {
        zutool::Picture view;
        float quad[8];
        if (!zi::ViewCoordinates(display.handle, i, views, quad, &error))
            return Fail("display type '" + std::string(display.info.name) +
                        "' cannot be used: " + error);
        if (!LoadView(i, &view, &error) || !zi::AddView(&sum, view, mask, quad, &error))
            return Fail(error);
        if (progress)
            Say("  view %u of %u done (%u%%)\n", i + 1, views, (i + 1) * 100 / views);
    }
    if (!zutool::WritePngRgb(options.output, zi::ToPicture(sum), &error))
        return Fail("cannot write '" + options.output + "': " + error);
    Say("wrote %s (%u x %u pixels, %u views interlaced)\n", options.output.c_str(), width,
        height, views);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Job job;
    std::string error;
    if (!zi::ParseOptions(argc, argv, &job.options, &error)) {
        std::fprintf(stderr, "zuinterlace: %s\n%s", error.c_str(), zi::UsageText());
        return 2;
    }
    if (job.options.help) {
        std::fputs(zi::UsageText(), stdout);
        return 0;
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
