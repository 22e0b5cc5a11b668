/*
 * Turns zusim's command line into an Options record, or into printed text and an exit status.
 * CLI11 writes most fields straight into the record; the display, centering, reverse flag and eyes
 * go through local variables because they need further parsing or must stay distinguishable from
 * "not given". Single-option ranges and exclusions are checked during the parse, then the eyes,
 * then the rules that span several options. Once error holds text the later checks are skipped, so
 * the user sees the first problem only.
 */
#include "options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <ZuSdk.h>

#include "count_text.h"

namespace zs {
namespace {

const char kDescription[] =
    "zusim: the picture one eye sees on an autostereoscopic display showing an\n"
    "interlaced picture, and which views its light carries.\n"
    "Each sub-pixel sends its light into the view directions that its area\n"
    "covers under the slanted optical layer; through each lens an eye receives\n"
    "the light sent along the direction it looks. View 1 is seen from furthest\n"
    "left, the last view from furthest right.";

// The defaults quoted in this text are plain prose, not read from the options, so a changed
// default has to be changed here too.
const char kFooter[] =
    "A picture zuinterlace wrote records its display type, views, order,\n"
    "distance, centering and mask variant: those are used unless given here\n"
    "(options win); for other pictures the defaults are the display's own, 9\n"
    "views (or as many as --flat-views), in order, variant 0.\n"
    "Blur: a lens focuses the eye on one line of the pixel plane, so on a\n"
    "lenticular display the eye sees sharply (--blur 0). A barrier's slit is\n"
    "about one view wide and lets the eye see the whole band of sub-pixels\n"
    "behind it, so on a barrier display the default is --blur 1: with a point-\n"
    "sharp slit each colour of a pixel would be seen from a different view, a\n"
    "colour moire the display does not show.\n"
    "Soft colour bands that remain at --blur 1 are the display's own: where the\n"
    "barrier's period at the viewing distance is close to a whole number of\n"
    "pixels (the 2-view sample: 1.998 px at 500 mm) the view boundaries drift\n"
    "slowly across the colour stripes, and in each band the sub-pixels of one\n"
    "colour straddle a boundary and carry both views.\n";

const char kSeeHelp[] = "Run 'zusim --help' for the options.\n";

// The farthest an eye may be from the screen's centre, either way, in mm:
// beyond it no light reaches the eye and the picture would only be black.
constexpr double kEyeReach = 100000;

// "X" or "X,DISTANCE" in millimetres, both finite and within kEyeReach.
bool ParseEye(const std::string &text, EyeOption *eye)
{
    const char *p = text.c_str();
    char *end = nullptr;
    eye->x = std::strtod(p, &end);
    // Nothing numeric was read, as with "abc" or ",600".
    if (end == p)
        return false;
    // For "-32.5,600" x becomes -32.5 and end stops at the comma. Without a comma the distance
    // keeps the caller's value, 0 in a fresh EyeOption, which stands for the picture's own
    // distance.
    if (*end == ',') {
        const char *d = end + 1;
        eye->distance = std::strtod(d, &end);
        // The test is a negated "inside the range" because strtod also accepts "nan": every
        // comparison with NaN is false, so the negation refuses it. Infinity fails the upper
        // bound.
        if (end == d || !(eye->distance > 0 && eye->distance <= kEyeReach))
            return false;
    }
    // Text left over, as in "10mm", is refused here, and so is an x of NaN or infinity.
    return *end == '\0' && std::fabs(eye->x) <= kEyeReach;
}

} // namespace

bool ParseOptions(int argc, char **argv, Options *o, int *status)
{
    CLI::App app(kDescription, "zusim");
    app.footer(kFooter);
    app.get_formatter()->label("REQUIRED", "(required)");
    app.set_version_flag("--version", "zusim " ZS_VERSION);
    std::string display;
    app.add_option("-d,--display", display, zutool::kDisplayHelp)
        ->required()->type_name("WHAT");
    app.add_option("picture", o->picture,
                   "the interlaced picture (PNG or JPEG), '-' for standard input")
        ->required()->type_name("PICTURE");
    app.add_option("-o,--output", o->output,
                   "PNG of what the eye sees, '-' for standard output; with several eyes a\n"
                   "strip, one picture each")
        ->type_name("FILE");
    // 0 must stay free to mean "not given", and MeasureOptics reads 1 in a distance word as the
    // display's default distance, so real distances start at 2. The upper bound keeps the number
    // out of the bits that hold the mask variant.
    app.add_option("--distance", o->distance, "mm the picture was interlaced for")
        ->check(CLI::Range(2u, ZU_DISTANCE_MASK).description(""))->type_name("MM");
    std::string centering;
    app.add_option("--centering", centering,
                   "the centering it was made with, a fraction of a period from 0 up to 1")
        ->type_name("FRACTION");
    // The variant occupies the top two bits of the distance word, hence 0 to 3.
    app.add_option("--variant", o->variant, "mask variant the picture was made with")
        ->check(CLI::Range(0, 3).description(""))->type_name("V");
    app.add_option("--views", o->views, "number of views in the picture")
        ->check(CLI::Range(1, 256).description(""))->type_name("N");
    // The bool alone cannot tell --no-reverse from no flag at all; the option's count settles that
    // after the parse.
    bool reverse = false;
    app.add_flag("--reverse,!--no-reverse", reverse,
                 "the picture was made with the views reversed (or not)");
    app.add_option("--flat-views", o->flatViews,
                   "the flat views the picture was made of, in order (for --report)")
        ->type_name("VIEW");
    std::vector<std::string> eyes;
    // Each --eye takes exactly one value, so that a following picture path is not swallowed as
    // another eye. The text is kept raw here and split by ParseEye after the parse.
    auto *eye = app.add_option("--eye", eyes,
                               "eye at X_MM right of the screen's centre, at DIST_MM "
                               "(default: the picture's distance); repeatable")
                    ->type_name("X_MM[,DIST_MM]")->allow_extra_args(false);
    auto *eyeView = app.add_option("--eye-view", o->eyeViews,
                                   "eye at the centre of view K's zone; repeatable")
                        ->type_name("K")->allow_extra_args(false);
    auto *sweep = app.add_option("--sweep", o->sweep, "N eyes evenly across one viewing zone")
                      ->check(CLI::Range(1, 64).description(""))->type_name("N");
    // Together these two lines make the three ways of placing eyes mutually exclusive, since an
    // exclusion in CLI11 works in both directions.
    eye->excludes(eyeView)->excludes(sweep);
    eyeView->excludes(sweep);
    // The range admits no negative number, so the initial -1 survives only when the option is
    // absent and can select the display kind's default.
    app.add_option("--blur", o->blur,
                   "what the eye sees through a lens or slit, in views (default 0 on a\n"
                   "lenticular display, 1 behind a barrier: see below)")
        ->check(CLI::Range(0.0, 64.0).description(""))->type_name("VIEWS");
    app.add_option("--thumb-width", o->thumbWidth, "width of each picture in a strip (default 192)")
        ->check(CLI::Range(8, 4096).description(""))->type_name("PX");
    auto *oneLit = app.add_option(
        "--one-lit", o->oneLit,
        "the picture's one-lit pictures, view 1 first (each made from the same\n"
        "views with only that one lit, as zuinterlace --test-views one-lit K\n"
        "makes them): the report's shares measured exactly, for --report")
        ->type_name("PICTURE");
    // get_option looks the name up among the options already added, so --flat-views has to be
    // registered before this line.
    oneLit->excludes(app.get_option("--flat-views"));
    app.add_flag("--report", o->report,
                 "print the share of light each view gives the eye (from --flat-views\n"
                 "or, exactly, from --one-lit)");
    app.add_flag("--json", o->json, "the report as JSON");
    std::string error;
    try {
        app.parse(argc, argv);
        // The range check lets NaN through: every comparison with it fails.
        if (std::isnan(o->blur))
            throw CLI::ValidationError("--blur", "must be a number from 0 to 64");
        // This stays inside the try block so that a bad eye is reported through the same
        // ParseError handler as CLI11's own errors.
        for (const std::string &text : eyes) {
            EyeOption parsed;
            if (!ParseEye(text, &parsed))
                throw CLI::ValidationError("--eye", "'" + text +
                                                        "' is not X_MM or X_MM,DIST_MM (numbers "
                                                        "of mm up to 100000, DIST_MM above 0)");
            o->eyes.push_back(parsed);
        }
    } catch (const CLI::CallForHelp &) {
        // Help and version requests are exceptions derived from ParseError, so their handlers must
        // come before the general one; otherwise they would end as errors with status 2. Both
        // return false because there is nothing left to run.
        std::fputs(app.help().c_str(), stdout);
        *status = 0;
        return false;
    } catch (const CLI::CallForVersion &e) {
        std::printf("%s\n", e.what());
        *status = 0;
        return false;
    } catch (const CLI::ParseError &e) {
        error = e.what();
    }
    // The result is judged by error alone: text in it stops the remaining checks.
    if (error.empty())
        zutool::ParseDisplayChoice(display, &o->display, &error);
    if (error.empty() && !centering.empty()) {
        if (zutool::ParseFraction(centering, &o->centering))
            o->centeringGiven = true;
        else
            error = "the centering must be a fraction of a period from 0 up to 1: '" + centering +
                    "'";
    }
    // Variant 0 is also the default, so only the count shows whether the user asked for it.
    o->variantGiven = app.count("--variant") > 0;
    if (app.count("--reverse") > 0)
        o->reverse = reverse ? 1 : 0;
    // json is tested as well as report because it switches report on only further down.
    if (error.empty() && o->output == "-" && (o->report || o->json))
        error = "the report and the picture cannot both go to standard output";
    if (!error.empty()) {
        std::fprintf(stderr, "zusim: %s\n%s", error.c_str(), kSeeHelp);
        *status = 2;
        return false;
    }
    // Asking for JSON implies the report, so callers need to test only report to know whether one
    // is wanted.
    if (o->json)
        o->report = true;
    return true;
}

} // namespace zs
