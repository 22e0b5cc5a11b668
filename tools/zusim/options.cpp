#include "options.h"

#include <cmath>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <ZuSdk.h>

namespace zs {
namespace {

const char kDescription[] =
    "zusim: the picture one eye sees on an autostereoscopic display showing an\n"
    "interlaced picture, and which views its light carries.\n"
    "Each sub-pixel sends its light into the view directions that its area\n"
    "covers under the slanted optical layer; through each lens an eye receives\n"
    "the light sent along the direction it looks. View 1 is seen from furthest\n"
    "left, the last view from furthest right.";

// The farthest an eye may be from the screen's centre, either way, in mm:
// beyond it no light reaches the eye and the picture would only be black.
constexpr double kEyeReach = 100000;

// "X" or "X,DISTANCE" in millimetres, both finite and within kEyeReach.
bool ParseEye(const std::string &text, EyeOption *eye)
{
    const char *p = text.c_str();
    char *end = nullptr;
    eye->x = std::strtod(p, &end);
    if (end == p)
        return false;
    if (*end == ',') {
        const char *d = end + 1;
        eye->distance = std::strtod(d, &end);
        if (end == d || !(eye->distance > 0 && eye->distance <= kEyeReach))
            return false;
    }
    return *end == '\0' && std::fabs(eye->x) <= kEyeReach;
}

} // namespace

bool ParseOptions(int argc, char **argv, Options *o, int *status)
{
    CLI::App app(kDescription, "zusim");
    app.set_version_flag("--version", "zusim " ZS_VERSION);
    app.add_option("-d,--display", o->display, "display type file (.zudis)")
        ->required()->check(CLI::ExistingFile);
    app.add_option("picture", o->picture, "the interlaced picture (PNG or JPEG)")->required();
    app.add_option("-o,--output", o->output,
                   "PNG of what the eye sees; with several eyes a strip, one picture each");
    app.add_option("--distance", o->distance,
                   "mm the picture was interlaced for (default: the display's)")
        ->check(CLI::Range(2u, ZU_DISTANCE_MASK));
    app.add_option("--variant", o->variant, "mask variant the picture was made with")
        ->check(CLI::Range(0, 3));
    app.add_option("--views", o->views, "number of views in the picture (default 9)")
        ->check(CLI::Range(1, 256));
    app.add_option("--flat-views", o->flatViews,
                   "the flat views the picture was made of, in order (for --report)");
    std::vector<std::string> eyes;
    auto *eye = app.add_option("--eye", eyes,
                               "eye at X_MM right of the screen's centre, at DIST_MM "
                               "(default: the picture's distance); repeatable")
                    ->type_name("X_MM[,DIST_MM]")->allow_extra_args(false);
    auto *eyeView = app.add_option("--eye-view", o->eyeViews,
                                   "eye at the centre of view K's zone; repeatable")
                        ->type_name("K")->allow_extra_args(false);
    auto *sweep = app.add_option("--sweep", o->sweep, "N eyes evenly across one viewing zone")
                      ->check(CLI::Range(1, 64));
    eye->excludes(eyeView)->excludes(sweep);
    eyeView->excludes(sweep);
    app.add_option("--blur", o->blur, "lens blur, in views (default 0: a sharp lens)")
        ->check(CLI::Range(0.0, 64.0));
    app.add_option("--thumb-width", o->thumbWidth, "width of each picture in a strip")
        ->check(CLI::Range(8, 4096));
    app.add_flag("--report", o->report, "print the share of light each flat view gives the eye");
    app.add_flag("--json", o->json, "the report as JSON");
    try {
        app.parse(argc, argv);
        // The range check lets NaN through: every comparison with it fails.
        if (!(o->blur >= 0.0 && o->blur <= 64.0))
            throw CLI::ValidationError("--blur", "must be a number from 0 to 64");
        for (const std::string &text : eyes) {
            EyeOption parsed;
            if (!ParseEye(text, &parsed))
                throw CLI::ValidationError("--eye", "'" + text +
                                                        "' is not X_MM or X_MM,DIST_MM (numbers "
                                                        "of mm up to 100000, DIST_MM above 0)");
            o->eyes.push_back(parsed);
        }
    } catch (const CLI::ParseError &e) {
        // Help and version end well; a malformed command line with 2.
        *status = app.exit(e) == 0 ? 0 : 2;
        return false;
    }
    if (o->json)
        o->report = true;
    return true;
}

} // namespace zs
