// zuview: shows pictures, quilts and 3D videos on a glasses-free 3D display,
// interlaced live by the library's GPU interlacer in a borderless window on
// the display's picture.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include <ZuSdk.h>

#include "cli.h"
#include "display_open.h"
#include "placement.h"
#include "sample_display.h"
#include "sharp.h"
#include "trace_text.h"
#include "viewer.h"

namespace {

// Returns the exit status, so that a caller can report and leave in one statement.
int Fail(const std::string &message)
{
    std::fprintf(stderr, "zuview: %s\n", message.c_str());
    return 1;
}

// --distance and --centering replace the configured or default usage.
bool ApplyUsage(const zi::Options &input, zi::OpenedDisplay *display, std::string *error)
{
    // Starts from the usage the display was opened with, so that fields without an option keep
    // their values.
    DisplayUsage usage = display->usage;
    // A distance of 0 means that none was given. Centering needs a flag of its own, since 0 is a
    // usable centering.
    if (input.distance != 0)
        usage.viewDistance = input.distance;
    if (input.centeringGiven)
        usage.centering = input.centering;
    zutool::ClearTrace();
    if (!ZuDis2Uset(display->handle, &usage)) {
        *error = "the display's usage cannot be set\n" + zutool::TraceText();
        return false;
    }
    // Read back from the handle, so that the placement and the printed line work with the usage
    // actually in force.
    ZuDis2Used(display->handle, &display->usage);
    return true;
}

// Stores the usage the viewer ended with as configured display number's,
// keeping the other configured displays as they are.
bool SaveUsage(int number, const DisplayUsage &usage, std::string *error)
{
    // ZuDis2Conf takes the whole list of configured displays, so every entry is read first, one is
    // changed, and all are written back together. Any entry that cannot be read ends the function
    // before anything is stored.
    unsigned entries = 0;
    zutool::ClearTrace();
    ZuDisInstalled(&entries);
    std::vector<unsigned> types(entries);
    std::vector<DisplayUsage> usages(entries);
    for (unsigned i = 0; i < entries; ++i) {
        // Configured displays are opened by negative numbers counting down from -1: entry 0 is -1,
        // entry 2 is -3.
        ZuHandle *handle = ZuDisNew(-1 - static_cast<int>(i));
        if (handle == nullptr) {
            *error = "configured display " + std::to_string(i + 1) + " cannot be read\n" +
                     zutool::TraceText();
            return false;
        }
        types[i] = static_cast<unsigned>(ZuDis2Used(handle, &usages[i]));
        ZuHandleDel(handle);
    }
    // The number counts from 0, the message from 1. A negative number turns into a huge unsigned
    // one and is caught by the range test as well.
    const unsigned k = static_cast<unsigned>(number);
    if (k >= entries) {
        *error = "configured display " + std::to_string(k + 1) + " is gone";
        return false;
    }
    // Only these two fields are copied; the rest of the entry, such as its desktop position, stays
    // as configured.
    usages[k].viewDistance = usage.viewDistance;
    usages[k].centering = usage.centering;
    if (!ZuDis2Conf(entries, types.data(), usages.data())) {
        *error = "the usage cannot be stored\n" + zutool::TraceText();
        return false;
    }
    return true;
}

// Checks what can be refused cheaply before opening the display, then applies the usage, sharpens
// the mask if asked, places the picture and runs the viewer. The display handle stays in setup,
// where main releases it on every path.
int Run(zv::Setup *setup)
{
    std::string error;
    zv::Options &options = setup->options;
    // The display, its usage and the mask variant are taken from the first picture's options,
    // whatever the later pictures carry.
    zi::Options &first = options.pictures[0].input;
    if (first.display.kind == zi::DisplayChoice::kSampleFile)
        first.display.path = zi::SampleDisplayPath();
    if (options.saveUsage && first.display.kind != zi::DisplayChoice::kConfigured)
        return Fail("--save-usage stores the usage of a configured display: give -d configured "
                    "or -d configured:K");
#if !defined(ZV_VIDEO)
    for (const zv::Picture &picture : options.pictures)
        if (picture.video)
            return Fail("'" + picture.name +
                        "' is a video, and this Windows build plays no videos (it is built "
                        "without a video decoder): show pictures and quilts only");
#endif
    zi::OpenedDisplay &display = setup->display;
    if (!zi::OpenDisplay(first.display, &display, &error) ||
        !ApplyUsage(first, &display, &error))
        return Fail(error);
    const DisplayInfo &info = display.info;
    // SharpenMask gets the address of the handle and so can put another in its place; code after
    // this must read display.handle again rather than keep an earlier copy.
    if (options.sharp && !zi::SharpenMask(&display.handle, info.resolutionX, info.resolutionY,
                                          first.testViews.count, first.variant, &error))
        return Fail("display type '" + std::string(info.name) + "' has no sharp mask: " + error);
    // Must come before PlaceDisplay, which converts the resolution to int and would otherwise look
    // for a monitor for an empty picture.
    if (info.resolutionX == 0 || info.resolutionY == 0 || info.resolutionX > 16384 ||
        info.resolutionY > 16384)
        return Fail("display type '" + std::string(info.name) + "' has a resolution of " +
                    std::to_string(info.resolutionX) + " x " + std::to_string(info.resolutionY) +
                    " pixels, which this viewer does not show");
    if (!zv::PlaceDisplay(options.at, display, &setup->place, &error))
        return Fail(error);
    if (!options.quiet)
        std::printf("display: %s (%s), %u x %u pixels at %d,%d, from %s; distance %u mm, "
                    "centering %.4f\n",
                    info.name, info.shortText, info.resolutionX, info.resolutionY,
                    setup->place.x, setup->place.y, display.source.c_str(),
                    display.usage.viewDistance, display.usage.centering / 4294967296.0);
    int code = zv::RunViewer(setup);
    if (code == 0 && !options.quiet) {
        // What to start with next time (--distance, --centering).
        DisplayUsage usage;
        // Asked from the handle again, because display.usage still holds the values from before
        // the viewer ran. Centering is printed as a part of a period: 1073741824 / 4294967296
        // gives 0.2500.
        ZuDis2Used(display.handle, &usage);
        std::printf("ended at distance %u mm, centering %.4f\n", usage.viewDistance,
                    usage.centering / 4294967296.0);
    }
    if (code == 0 && options.saveUsage) {
        DisplayUsage usage;
        ZuDis2Used(display.handle, &usage);
        if (!SaveUsage(first.display.number, usage, &error))
            return Fail(error);
        if (!options.quiet)
            std::printf("stored distance %u mm and centering %.4f for %s\n", usage.viewDistance,
                        usage.centering / 4294967296.0, display.source.c_str());
    }
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared outside the try block, so that the display handle can still be released below after
    // an exception.
    zv::Setup setup;
    std::string text;
    switch (zv::ParseOptions(argc, argv, &setup.options, &text)) {
    case zv::ParseResult::kError:
        // A command line the tool does not take: status 2, as every tool.
        std::fprintf(stderr, "zuview: %s", text.c_str());
        return 2;
    case zv::ParseResult::kHelp:
    case zv::ParseResult::kVersion:
        std::fputs(text.c_str(), stdout);
        return 0;
    case zv::ParseResult::kRun:
        break;
    }
    int code;
    // A vector asked for more elements than it can ever hold throws length_error rather than
    // bad_alloc, so both end in the same message.
    try {
        code = Run(&setup);
    } catch (const std::bad_alloc &) {
        code = Fail("out of memory: the pictures do not fit");
    } catch (const std::length_error &) {
        code = Fail("out of memory: the pictures do not fit");
    }
    // The handle is null when Run ended before a display was opened.
    if (setup.display.handle != nullptr)
        ZuHandleDel(setup.display.handle);
    return code;
}
