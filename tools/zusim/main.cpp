// zusim: shows what one eye sees of an interlaced picture on a display type,
// as a picture, a strip of eye positions, or a report of which views the
// light reaching the eye carries.
#include <algorithm>
#include <array>
#include <memory>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <ZuSdk.h>

#include "display_choice.h"
#include "image_io.h"
#include "optics.h"
#include "options.h"
#include "picture_record.h"
#include "safe_write.h"
#include "trace_text.h"
#include "simulate.h"
#include "work_pool.h"

namespace {

using Colour = std::array<unsigned char, 3>;

// The largest picture read: 8K fits.
constexpr double kMaxPixels = 1 << 25;

// Returns 1, so a caller can end with "return Fail(...)" and make it the exit status. The message
// goes to the error stream because standard output may be carrying the picture or the report.
int Fail(const std::string &message)
{
    std::fprintf(stderr, "zusim: %s\n", message.c_str());
    return 1;
}

// The colour of a view image whose pixels are all alike.
bool FlatColour(const std::string &path, Colour *colour, std::string *error)
{
    // Colours are compared exactly, with no tolerance: a view that was resized or lossily
    // compressed and differs by one step in one channel is refused. Alpha is not compared.
    zutool::Picture view;
    if (!zutool::ReadImage(path, kMaxPixels, &view, error)) {
        *error = "flat view '" + path + "': " + *error;
        return false;
    }
    const unsigned char *p = view.rgba.data();
    // Starts at the second pixel, since the first is the reference. The byte offset gives the
    // position for the message: in a view 100 pixels wide, i = 1020 is pixel 255, reported as (55,
    // 2).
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

// One run of the tool. Prepare fills the fields below options from the options and the input
// files, and Run then computes and writes from them. Windows are the positions views take under
// the optics; reversed tells how the given view order maps to them, and each place that crosses
// between the two has to apply it.
struct Job {
    zs::Options options;
    zutool::OpenedDisplay display;
    zutool::Picture picture;
    std::vector<Colour> colours;
    std::unique_ptr<zs::LitViews> lit;   // --one-lit
    unsigned views = 9;
    double blur = 0;   // in views
    bool reversed = false;   // view 1 has the last window
    unsigned variant = 0;
    zs::Model model;
    std::vector<zs::Eye> eyes;

    int Run();
    bool Prepare(std::string *error);
    bool Settle(std::string *error);
    bool PlaceEyes(std::string *error);
    bool ReadLitViews(std::string *error);
    void PrintReport(const std::vector<zs::Shares> &shares) const;
    void PrintJson(const std::vector<zs::Shares> &shares) const;
    std::string Written() const;

    ~Job()
    {
        // There is no handle to delete when the run ended before a display was opened. The
        // unique_ptr member and this destructor leave Job without copy or move, so a handle cannot
        // reach a second Job by copying.
        if (display.handle != nullptr)
            ZuHandleDel(display.handle);
    }
};

// The checks that need only the options come first, so a wrong command line fails before a picture
// is decoded. After that the order is fixed by what each step uses: the display gives the size the
// picture must have, Settle reads the picture's record and sets the display's usage, the optics
// are measured with those settings, and the eyes are placed by the optics.
bool Job::Prepare(std::string *error)
{
    const zs::Options &o = options;
    if (o.output.empty() && !o.report) {
        *error = "nothing to do: give -o FILE for the picture the eye sees, or --report";
        return false;
    }
    // The report needs to know what each view contributed: ViewShares works from the flat views'
    // colours, LitViews from the one-lit pictures.
    if (o.report && o.flatViews.empty() && o.oneLit.empty()) {
        *error = "--report needs the flat views the picture was made of (--flat-views) or its "
                 "one-lit pictures (--one-lit)";
        return false;
    }
    // A view count of 0 means none was given; the number of files then decides it in Settle. A
    // count that is given has to match the files, so --views 9 with 8 flat views is refused.
    const std::vector<std::string> &given = o.oneLit.empty() ? o.flatViews : o.oneLit;
    if (!given.empty() && o.views != 0 && o.views != given.size()) {
        *error = "--views " + std::to_string(o.views) + " but " + std::to_string(given.size()) +
                 (o.oneLit.empty() ? " flat views" : " one-lit pictures");
        return false;
    }
    // The picture the eye sees never replaces an input: the same file by
    // identity (another spelling of its path or a link to it counts).
    std::vector<std::pair<const char *, std::string>> inputs = {
        {"the interlaced picture", o.picture}};
    if (o.display.kind == zutool::DisplayChoice::kFile)
        inputs.push_back({"the display type file", o.display.path});
    for (const std::string &path : o.flatViews)
        inputs.push_back({"a flat view", path});
    for (const auto &input : inputs) {
        // An output of "-" is standard output, not a file that could be an input as well. The
        // check stands before any reading, and long before Run writes.
        if (!o.output.empty() && o.output != "-" && zutool::SameFile(o.output, input.second)) {
            *error = "the output '" + o.output + "' is " + input.first + " '" + input.second +
                     "': give another output file";
            return false;
        }
    }
    if (!zutool::OpenDisplay(o.display, &display, error, true))
        return false;
    const unsigned width = display.info.resolutionX, height = display.info.resolutionY;
    const std::string pictureName = o.picture == "-" ? "standard input" : "'" + o.picture + "'";
    if (!zutool::ReadImage(o.picture, kMaxPixels, &picture, error)) {
        *error = "picture " + pictureName + ": " + *error;
        return false;
    }
    // Nothing is scaled here: the picture has to match the display's resolution pixel for pixel.
    if (picture.width != width || picture.height != height) {
        *error = "picture " + pictureName + " is " + std::to_string(picture.width) + " x " +
                 std::to_string(picture.height) + " pixels; the display shows " +
                 std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    // Colours are collected in the order the views were given. Whether that order is reversed is
    // known only after Settle.
    for (const std::string &path : o.flatViews) {
        Colour colour;
        if (!FlatColour(path, &colour, error))
            return false;
        colours.push_back(colour);
    }
    // Needs the open display and the decoded picture, whose text holds the record. The steps below
    // rely on the views, reversed and variant it sets.
    if (!Settle(error))
        return false;
    // From here on colours are in window order. With three views A, B, C reversed, the list
    // becomes C, B, A, because view 1 has the last window.
    if (reversed)
        std::reverse(colours.begin(), colours.end());
    if (!o.oneLit.empty() && !ReadLitViews(error))
        return false;
    if (!zs::MeasureOptics(display.handle, display.type, ZU_MASK_VARIANT(variant),
                           &model.optics, error)) {
        *error = "display type '" + std::string(display.info.name) + "': " + *error;
        return false;
    }
    // Behind a barrier the eye sees through a slit about one view wide;
    // through a lens it sees one line of the pixel plane.
    blur = o.blur >= 0 ? o.blur : display.type.elementGap < 0 ? 1.0 : 0.0;
    // Blur is counted in views here: with 9 views the limit is 4.5, so 4.5 passes and 5 is
    // refused.
    if (blur > views / 2.0) {
        *error = "--blur " + std::to_string(blur) + " is more than half of the " +
                 std::to_string(views) + " views";
        return false;
    }
    // The model takes the blur as a fraction of all the views: a blur of one view out of 9 becomes
    // about 0.111.
    model.blur = blur / views;
    return PlaceEyes(error);
}

// The settings the picture was made with: each given option, else what
// the picture records, else the display's own. The display's usage is set
// to them.
bool Job::Settle(std::string *error)
{
    const zs::Options &o = options;
    const zutool::PictureRecord record = zutool::ReadRecord(picture.text);
    // Names the settings taken from the picture's record, for the summary line below. A setting
    // given as an option, or left at its default, is not listed.
    std::vector<std::string> recorded;
    if (o.views != 0)
        views = o.views;
    else if (!o.flatViews.empty() || !o.oneLit.empty())
        views = static_cast<unsigned>(std::max(o.flatViews.size(), o.oneLit.size()));
    else if (record.views != 0)
        views = record.views, recorded.push_back("views");
    else
        views = 9;
    // A negative option means the order was not given. The single "=" in the else branch is an
    // assignment: it takes over the recorded order and lists it only when that order is reversed.
    if (o.reverse >= 0)
        reversed = o.reverse != 0;
    else if ((reversed = record.reversed))
        recorded.push_back("order");
    if (o.variantGiven)
        variant = o.variant;
    else if (record.variantKnown)
        variant = record.variant, recorded.push_back("variant");
    // Starts from the display's own usage, so a distance or centering that neither the options nor
    // the record give keeps the display's value.
    DisplayUsage usage = display.usage;
    if (o.distance != 0)
        usage.viewDistance = o.distance;
    else if (record.distance != 0)
        usage.viewDistance = record.distance, recorded.push_back("distance");
    if (o.centeringGiven)
        usage.centering = o.centering;
    else if (record.centeringKnown)
        usage.centering = record.centering, recorded.push_back("centering");
    // Cleared first, so that the trace text added to the message holds nothing from earlier calls.
    zutool::ClearTrace();
    if (!ZuDis2Uset(display.handle, &usage)) {
        *error = "the display's usage cannot be set\n" + zutool::TraceText();
        return false;
    }
    // Reads the usage back from the handle, so the summary below shows what the display uses and
    // not merely what was asked for.
    ZuDis2Used(display.handle, &display.usage);
    if (!record.displayType.empty() && record.displayType != display.info.name)
        std::fprintf(stderr, "zusim: note: the picture was made for display type '%s', not '%s'\n",
                     record.displayType.c_str(), display.info.name);
    if (!o.json) {
        std::string from;
        for (const std::string &what : recorded)
            from += (from.empty() ? "" : ", ") + what;
        // With the picture itself on standard output, this line would end up inside the image
        // data.
        std::FILE *to = o.output == "-" ? stderr : stdout;
        // The centering is a fraction of a period in units of 1 / 2^32: 0x40000000 prints as
        // 0.2500.
        std::fprintf(to, "picture: %u views%s, %u mm, centering %.4f of a period, mask variant %u%s\n",
                     views, reversed ? " reversed (the last view furthest left)" : "",
                     display.usage.viewDistance, display.usage.centering / 4294967296.0, variant,
                     from.empty() ? "" : (" (" + from + " as the picture records)").c_str());
    }
    return true;
}

// Reads the one-lit pictures one at a time into the lights per sub-pixel,
// each under its view's window.
bool Job::ReadLitViews(std::string *error)
{
    // Can be made only after Settle has fixed the number of views.
    lit.reset(new zs::LitViews(views, picture.width, picture.height));
    for (unsigned k = 0; k < views; ++k) {
        const std::string &path = options.oneLit[k];
        zutool::Picture one;
        if (!zutool::ReadImage(path, kMaxPixels, &one, error)) {
            *error = "one-lit picture '" + path + "': " + *error;
            return false;
        }
        if (one.width != picture.width || one.height != picture.height) {
            *error = "one-lit picture '" + path + "' is " + std::to_string(one.width) + " x " +
                     std::to_string(one.height) + " pixels; the picture is " +
                     std::to_string(picture.width) + " x " + std::to_string(picture.height);
            return false;
        }
        // Windows count from 0 here: with 9 views reversed, the first picture goes to window 8 and
        // the last to window 0.
        lit->Add(reversed ? views - 1 - k : k, one);
    }
    // Asked once, after all pictures are added, since the lights of a sub-pixel build up from
    // picture to picture.
    if (lit->Dropped()) {
        *error = "some sub-pixel is lit in more than four of the one-lit pictures: they are "
                 "not one picture's views lit one at a time";
        return false;
    }
    return true;
}

// Gathers the eyes from three sources in a fixed order: explicit positions, eyes at a view, then
// the sweep. The strip and the report keep this order. Needs the measured optics for the default
// distance and the zone period.
bool Job::PlaceEyes(std::string *error)
{
    const zs::Optics &optics = model.optics;
    for (const zs::EyeOption &e : options.eyes)
        eyes.push_back({e.x, e.distance > 0 ? e.distance : optics.distance});
    for (unsigned k : options.eyeViews) {
        // Checked before the window is worked out, as views + 1 - k would wrap round for a k
        // beyond views + 1.
        if (k < 1 || k > views) {
            *error = "--eye-view " + std::to_string(k) + ": views are numbered 1 to " +
                     std::to_string(views);
            return false;
        }
        // With the order reversed, view k has the window of view views + 1 - k.
        eyes.push_back(zs::EyeAtView(optics, reversed ? views + 1 - k : k, views));
    }
    // Puts each eye at the middle of an equal slice of one zone period, centred on the screen.
    // With 5 eyes and a period of 60 mm they stand at -24, -12, 0, 12 and 24 mm; neither end of
    // the period is used, as both ends would show the same zone position.
    for (unsigned i = 0; i < options.sweep; ++i)
        eyes.push_back({((i + 0.5) / options.sweep - 0.5) * optics.zonePeriod, optics.distance});
    // With no eye asked for, a single one stands at the centre at the distance of the optics, so
    // eyes is not empty after this.
    if (eyes.empty())
        eyes.push_back({0, optics.distance});
    for (const zs::Eye &eye : eyes) {
        // Written as a negated comparison so that a distance that is not a number is refused too.
        if (!(eye.distance + optics.gap > 0)) {
            *error = "an eye at " + std::to_string(eye.distance) +
                     " mm is not in front of the optical layer";
            return false;
        }
    }
    return true;
}

// Expects shares already turned back to the order the views were given, as Run does, so that k + 1
// is the user's view number.
void Job::PrintReport(const std::vector<zs::Shares> &shares) const
{
    const zs::Optics &o = model.optics;
    std::printf("display: %s; picture of %u views made for %.0f mm; zone period %.2f mm\n",
                display.info.name, views, o.distance, o.zonePeriod);
    for (size_t i = 0; i < eyes.size(); ++i) {
        std::printf("eye at %.2f mm across, %.0f mm away:\n", eyes[i].x, eyes[i].distance);
        for (unsigned k = 0; k < views; ++k) {
            // Shares below 0.05% would print as 0.0%, so they are left out; the percentages shown
            // may therefore add up to slightly less than the whole.
            if (shares[i].total[k] >= 0.0005)
                std::printf("  view %u: %.1f%%\n", k + 1, 100 * shares[i].total[k]);
        }
        std::printf("  view seen most, screen left to right:");
        for (unsigned v : shares[i].bandView)
            std::printf(" %u", v);
        std::printf("\n");
        // A negative brightness means there is no figure, and the line is left out.
        if (shares[i].brightness >= 0)
            std::printf("  brightness: %.2f%% of full white\n", 100 * shares[i].brightness);
    }
}

// Unlike the text report, this writes the share of every view, however small, so the index in
// "shares" is the view number less one. Separators are written before each element but the first,
// which leaves no trailing comma.
void Job::PrintJson(const std::vector<zs::Shares> &shares) const
{
    const zs::Optics &o = model.optics;
    std::printf("{\"display\": \"%s\", \"views\": %u, \"distance_mm\": %.3f, "
                "\"zone_period_mm\": %.6f, \"blur_views\": %.6f, \"eyes\": [",
                JsonText(display.info.name).c_str(), views, o.distance, o.zonePeriod, blur);
    for (size_t i = 0; i < eyes.size(); ++i) {
        std::printf("%s\n  {\"x_mm\": %.6f, \"distance_mm\": %.6f, \"shares\": [", i ? "," : "",
                    eyes[i].x, eyes[i].distance);
        for (unsigned k = 0; k < views; ++k)
            std::printf("%s%.6f", k ? ", " : "", shares[i].total[k]);
        std::printf("], \"bands\": [");
        for (size_t b = 0; b < shares[i].bandView.size(); ++b)
            std::printf("%s{\"view\": %u, \"share\": %.6f}", b ? ", " : "",
                        shares[i].bandView[b], shares[i].bandShare[b]);
        std::printf("]");
        // The key is absent, not null, when there is no brightness.
        if (shares[i].brightness >= 0)
            std::printf(", \"brightness\": %.6f", shares[i].brightness);
        std::printf("}");
    }
    std::printf("\n]}\n");
}

// What was written, for the user.
std::string Job::Written() const
{
    char line[512];
    const char *where = options.output == "-" ? "standard output" : options.output.c_str();
    // PlaceEyes leaves at least one eye, so front() and back() below are valid. They are the first
    // and last eye in the order placed, not the leftmost and rightmost.
    if (eyes.size() == 1)
        std::snprintf(line, sizeof line,
                      "wrote %s: what an eye %.1f mm right of the centre, %.0f mm away, sees "
                      "(%u views, blur %g)",
                      where, eyes[0].x, eyes[0].distance, views, blur);
    else
        std::snprintf(line, sizeof line,
                      "wrote %s: a strip of %u eyes from %.1f to %.1f mm across (%u views, "
                      "blur %g)",
                      where, static_cast<unsigned>(eyes.size()), eyes.front().x, eyes.back().x,
                      views, blur);
    return line;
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
        // A single eye gives its picture in full; several are put together into one strip.
        const zutool::Picture out =
            seen.size() == 1 ? seen[0] : zs::Strip(seen, options.thumbWidth);
        if (!zutool::WritePngRgb(options.output, out, &error))
            return Fail("cannot write '" + options.output + "': " + error);
        // With the picture on standard output the line goes to the error stream.
        std::FILE *to = options.output == "-" ? stderr : stdout;
        std::fprintf(to, "%s\n", Written().c_str());
        // Sends the line out before the report is computed, so the user sees that the picture is
        // written.
        std::fflush(to);
    }
    if (options.report) {
        // Sized in advance so that each thread writes only the element of its own eye, without a
        // lock. Printing waits until all are done and so follows the order of the eyes.
        std::vector<zs::Shares> shares(eyes.size());
        zutool::ForEachOnThreads(static_cast<unsigned>(eyes.size()),
                                 std::thread::hardware_concurrency(), [&](unsigned i) {
            // Prepare creates lit only for --one-lit; without it the shares come from the flat
            // views' colours.
            shares[i] = lit ? lit->Measure(model, eyes[i])
                            : zs::ViewShares(model, eyes[i], picture, colours);
        });
        for (zs::Shares &share : shares) {
            // Shares are per window: back to the order the views were given.
            if (reversed) {
                // Views count from 1 in bandView: with 9 views, window 1 is view 9 and window 5
                // stays view 5. The bands themselves are places on the screen, so their order and
                // their shares stay as they are.
                std::reverse(share.total.begin(), share.total.end());
                for (unsigned &v : share.bandView)
                    v = views + 1 - v;
            }
        }
        if (options.json)
            PrintJson(shares);
        else
            PrintReport(shares);
    }
    return 0;
}

} // namespace

// When parsing returns false the run ends with the status the parser left, which is 0 unless it
// set another.
int main(int argc, char **argv)
{
    Job job;
    int status = 0;
    if (!zs::ParseOptions(argc, argv, &job.options, &status))
        return status;
    // Pictures can be large: 2^25 pixels at 4 bytes take 128 MiB, and Run holds one picture per
    // eye. Running out of memory thus ends with a message and status 1 instead of an uncaught
    // exception.
    try {
        return job.Run();
    } catch (const std::bad_alloc &) {
        return Fail("out of memory");
    }
}
