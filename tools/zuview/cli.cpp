/*
 * Turns zuview's command line into an Options. CLI11 splits the words; the settings that every
 * picture shares stay text in a Shared and go, with each picture's own words, through
 * zuinterlace's parser, so that one set of rules judges them. Quilts named by option are parsed
 * first, then the other arguments in their order, with neighbouring plain files gathered into one
 * picture. The first thing refused ends the parse with a message, and by then the Options may
 * already be partly filled.
 */
#include "cli.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <filesystem>

#include <CLI/CLI.hpp>

namespace zv {
namespace {

const char kDescription[] =
    "Shows pictures, quilts and 3D videos on a glasses-free 3D display, interlaced\n"
    "live: a borderless window covers the display's picture on its monitor, and\n"
    "distance and centering can be changed while looking.";

#if defined(ZV_VIDEO)
const char kVideoNote[] =
    "Videos (.mp4 .mkv .mov .avi .webm .m4v .mpg .ts): a quilt video, its grid\n"
    "from --quilt COLSxROWS FILE or from the file name, or a side-by-side stereo\n"
    "video with --quilt 2x1 FILE; played at their frame rate.\n";
#else
const char kVideoNote[] =
    "This Windows build plays no videos (it is built without a video decoder):\n"
    "pictures and quilts only.\n";
#endif

const char kFooter[] =
    "Pictures, read as zuinterlace reads views: a folder, a numbered sequence such\n"
    "as view%02d.png, a quilt (--quilt COLSxROWS FILE, or a file named\n"
    "NAME_qsCOLSxROWSaASPECT.png) is one picture each; image files given one after\n"
    "another are the views of one picture. Without pictures the built-in test\n"
    "views are shown. The views of one picture must share one size.\n"
    "Keys: Up/Down distance +-10 mm (Shift: 50), Left/Right centering -+0.01 of a\n"
    "period (Shift: 0.05), R reverse order, N/P next/previous picture, T test views\n"
    "(numbers, one-lit, stripes, off), [ ] the lit view, F frame rate, S save the\n"
    "picture as PNG, Space pause, PageUp/PageDown seek -+10 s, Home restart,\n"
    "Escape quit (--keys presses them from a script).\n"
    "Eye feed: lines 'x_mm y_mm z_mm' (right of and above the screen's centre, in\n"
    "front of it); each frame takes the newest line and sets the distance and\n"
    "centering that show that eye the middle view everywhere.\n";

bool IsFolder(const std::string &path)
{
    // The overload with an error code reports a missing or unreadable path as false, where the
    // other one would throw.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Takes the text only if all of it is one decimal number from lowest to highest, both included;
// *value is left alone otherwise. By strtol's rules leading blanks and a sign are accepted, so
// "+7" passes while "7x" and "7 " do not.
bool ParseWhole(const std::string &text, long lowest, long highest, long *value)
{
    // strtol would turn an empty text into 0 with nothing left over, which would then pass
    // wherever 0 is in range.
    if (text.empty())
        return false;
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // A number too large for a long comes back from strtol as the largest or smallest long. The
    // limits passed in this file lie well inside those, so the range test refuses it without a
    // look at errno.
    if (*end != '\0' || v < lowest || v > highest)
        return false;
    *value = v;
    return true;
}

// Splits at the first comma: "1920,0" gives x 1920 and y 0, while "1,2,3" fails because "2,3" is
// not one number. Negative places are allowed, and *place is written only once both halves have
// been read.
bool ParsePlace(const std::string &text, Placement *place)
{
    size_t comma = text.find(',');
    long x = 0, y = 0;
    if (comma == std::string::npos || !ParseWhole(text.substr(0, comma), -100000, 100000, &x) ||
        !ParseWhole(text.substr(comma + 1), -100000, 100000, &y))
        return false;
    place->given = true;
    place->x = static_cast<int>(x);
    place->y = static_cast<int>(y);
    return true;
}

// The words every picture shares, handed to zuinterlace's parser.
struct Shared {
    std::string display, order, views, distance, centering, variant, fit;
    std::vector<std::string> testViews;
    bool reverse = false;

    // Writes the settings back as command-line words. An empty one is left out altogether, so that
    // zuinterlace's parser applies its own default to it.
    std::vector<std::string> Words() const
    {
        std::vector<std::string> w;
        auto add = [&](const char *option, const std::string &value) {
            if (!value.empty()) {
                w.push_back(option);
                w.push_back(value);
            }
        };
        add("--display", display);
        add("--quilt-order", order);
        add("--views", views);
        add("--distance", distance);
        add("--centering", centering);
        add("--variant", variant);
        add("--fit", fit);
        if (!testViews.empty()) {
            w.push_back("--test-views");
            w.insert(w.end(), testViews.begin(), testViews.end());
        }
        if (reverse)
            w.push_back("--reverse");
        return w;
    }
};

// zuinterlace's messages, with its name and help pointer taken out.
std::string Reworded(const std::string &text)
{
    std::string out;
    // Goes line by line and drops those that mention --help; the fail helper in ParseOptions adds
    // zuview's own pointer instead. Kept lines keep their newline, and a last line without one is
    // taken as it is.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start + 1);
        start = end == std::string::npos ? text.size() : end + 1;
        if (line.find("--help") != std::string::npos)
            continue;
        out += line;
    }
    return out;
}

// Has zuinterlace's parser read one picture from a command line made up for it: a program name,
// the shared words, then the picture's own. The picture joins options->pictures only when that
// succeeds; otherwise *error holds the reworded message. A bad shared value therefore comes to
// light with the first picture parsed.
bool ParsePicture(const Shared &shared, const std::vector<std::string> &words, bool video,
                  const std::string &name, Options *options, std::string *error)
{
    std::vector<std::string> all = {"zuview"};
    std::vector<std::string> common = shared.Words();
    all.insert(all.end(), common.begin(), common.end());
    all.insert(all.end(), words.begin(), words.end());
    // These pointers lead into the strings of all, so that list must neither change nor go away
    // before the parser returns.
    std::vector<char *> argv;
    for (std::string &word : all)
        argv.push_back(&word[0]);
    Picture picture;
    std::string text;
    // Any result but kRun counts as a failure, since a picture's words are meant to yield a
    // picture and nothing else.
    if (zi::ParseOptions(static_cast<int>(argv.size()), argv.data(), &picture.input, &text) !=
        zi::ParseResult::kRun) {
        *error = Reworded(text);
        return false;
    }
    picture.video = video;
    picture.name = name;
    // Content::LoadVideo reads the path and the grid from input.quilt alone, so a single video
    // file is recast as a quilt of 1 x 1 tiles and taken out of the views.
    if (video && picture.input.quilt.path.empty()) {
        // A video without a grid is one view: shown flat.
        picture.input.quilt.path = picture.input.views.empty() ? name : picture.input.views[0];
        picture.input.quilt.columns = picture.input.quilt.rows = 1;
        picture.input.views.clear();
    }
    options->pictures.push_back(picture);
    return true;
}

// Whether the one argument stands for a picture of its own: a folder, a
// numbered sequence, a video, or a file whose name gives a quilt grid.
bool StandsAlone(const std::string &argument)
{
    // These tests need no parser. The folder test comes last because it is the one that asks the
    // file system.
    if (argument.find('%') != std::string::npos || IsVideoName(argument) || IsFolder(argument))
        return true;
    // Whether a file name carries a grid is for zuinterlace's parser to say, so the argument is
    // parsed alone as a trial. The trial's message is dropped: a refused argument counts as a
    // plain file, and ParsePicture reports what is wrong with it later.
    std::vector<std::string> all = {"zuview", argument};
    std::vector<char *> argv;
    for (std::string &word : all)
        argv.push_back(&word[0]);
    zi::Options probe;
    std::string text;
    return zi::ParseOptions(2, argv.data(), &probe, &text) == zi::ParseResult::kRun &&
           !probe.quilt.path.empty();
}

} // namespace

// Appends the keys in the order they are written. Those before an unknown word have already been
// added when it returns false.
bool ParseKeys(const std::string &text, std::vector<KeyPress> *keys, std::string *error)
{
    static const struct {
        const char *name;
        Key key;
    } kNames[] = {
        {"escape", Key::kEscape},    {"up", Key::kUp},         {"down", Key::kDown},
        {"left", Key::kLeft},        {"right", Key::kRight},   {"pageup", Key::kPageUp},
        {"pagedown", Key::kPageDown}, {"home", Key::kHome},    {"space", Key::kSpace},
        {"r", Key::kReverse},        {"n", Key::kNext},        {"p", Key::kPrevious},
        {"t", Key::kTestViews},      {"[", Key::kLitDown},     {"]", Key::kLitUp},
        {"f", Key::kFrameRate},      {"s", Key::kSave},
    };
    // The loop also runs with start at the very end of the text, so the empty word after a
    // trailing comma is looked up and refused: "up," fails, while "up" ends the loop with start at
    // 3, past its size of 2.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        KeyPress press{Key::kEscape, false};
        // The prefix is cut off before the look-up, so the table needs each key just once. A bare
        // "shift+" leaves an empty word, which no name matches.
        if (word.compare(0, 6, "shift+") == 0) {
            press.shift = true;
            word = word.substr(6);
        }
        // The characters pass through unsigned char because tolower is undefined for negative
        // values, which a plain char can hold for bytes beyond ASCII.
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        bool known = false;
        for (const auto &name : kNames)
            if (word == name.name) {
                press.key = name.key;
                known = true;
            }
        if (!known) {
            *error = "--keys: unknown key '" + word + "' (up, down, left, right, pageup, "
                     "pagedown, home, space, r, n, p, t, [, ], f, s, escape; shift+ before any)";
            return false;
        }
        keys->push_back(press);
    }
    return true;
}

// Judges by the name alone; the file is not opened and need not exist.
bool IsVideoName(const std::string &path)
{
    static const char *const kExtensions[] = {".mp4", ".mkv", ".mov", ".avi", ".webm",
                                              ".m4v", ".mpg", ".mpeg", ".ts"};
    size_t dot = path.find_last_of('.');
    // The last dot must belong to the file's own name: in "clips.mp4/view" a separator follows it,
    // so that path is no video.
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
        return false;
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char *known : kExtensions)
        if (extension == known)
            return true;
    return false;
}

// Works in steps that build on each other: CLI11 reads the words, the options that concern zuview
// itself are checked, then the pictures are parsed. Pictures and keys are appended to *options, so
// it should come in freshly made.
ParseResult ParseOptions(int argc, char **argv, Options *options, std::string *text)
{
    CLI::App app(kDescription, "zuview");
    app.footer(std::string(kFooter) + kVideoNote);
    app.set_version_flag("--version", std::string("zuview ") + ZV_VERSION);
    Shared shared;
    // Kept as text so that an empty string can stand for an option not given, and so that a bad
    // value gets a message from the checks below.
    std::string at, frames;
    std::vector<std::string> quilts;   // grid and file, pair after pair
    std::vector<std::string> pictures;
    app.add_option("-d,--display", shared.display,
                   "an installed type number (1, 2, ...), 'configured' or 'configured:K'\n"
                   "(configured display K, from 1), or a .zudis file; default: the sample display")
        ->type_name("WHAT");
    app.add_option("--at", at,
                   "the display's top left on the desktop (default: the configured\n"
                   "location, else the first monitor's top left)")
        ->type_name("X,Y");
    // Repeated uses gather in one flat list, grid, file, grid, file, which the loop over quilts
    // takes two at a time. In "--quilt 8x6 a.png b.png" the option ends after a.png, and b.png
    // becomes a picture argument.
    app.add_option("--quilt", quilts,
                   "a picture or video of COLSxROWS tiles (may be given several times)")
        ->expected(2)
        // Only the two words: pictures after them are pictures of their own.
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->option_text("COLSxROWS FILE");
    app.add_option("--quilt-order", shared.order, "bottom-up (the default) or top-down")
        ->type_name("ORDER");
    app.add_option("--test-views", shared.testViews,
                   "the built-in test views shown without pictures: numbers (the default),\n"
                   "one-lit K or stripes")
        ->expected(1, 2)
        ->option_text("KIND [K]");
    app.add_option("-n,--views", shared.views, "number of built-in test views (default 9)")
        ->type_name("N");
    app.add_option("--distance", shared.distance,
                   "viewing distance to start with (default: the configured or the display's)")
        ->type_name("MM");
    app.add_option("--centering", shared.centering,
                   "centering to start with, a fraction of a period from 0 up to 1")
        ->type_name("FRACTION");
    app.add_flag("--reverse", shared.reverse, "reverse the order of the views");
    app.add_option("--variant", shared.variant, "mask variant 0 to 3 (default 0)")
        ->type_name("V");
    app.add_option("--fit", shared.fit,
                   "views of another aspect than the display's: contain (the default: the\n"
                   "whole view, black bars beside it), cover (the picture filled, the view\n"
                   "cropped) or stretch, as zuinterlace --fit")
        ->type_name("HOW");
    app.add_option("--eye-feed", options->eyeFeed,
                   "read eye positions 'x_mm y_mm z_mm', one a line, from FILE or '-'\n"
                   "(standard input)")
        ->type_name("FILE");
    app.add_flag("--sharp", options->sharp,
                 "each sub-pixel shows only the view whose window holds its phase (no\n"
                 "blending at view boundaries), as zuinterlace --sharp");
    app.add_flag("--save-usage", options->saveUsage,
                 "on quitting, store the distance and centering as the configured\n"
                 "display's usage");
    app.add_option("--frames", frames, "render N frames, then quit (no window events needed)")
        ->type_name("N");
    app.add_option("--screenshot", options->screenshot, "with --frames: write the last frame")
        ->type_name("FILE");
    app.add_flag("--benchmark", options->benchmark,
                 "print frames per second and the time each frame spends decoding,\n"
                 "uploading, drawing and presenting (300 frames unless --frames)");
    app.add_flag("--realtime", options->realtime,
                 "with --benchmark: play at the video's frame rate and count dropped frames");
    app.add_option("--overlay", options->overlay, "show 'usage' or 'fps' from the start")
        ->type_name("WHAT");
    std::string keys;
    app.add_option("--keys", keys,
                   "keys pressed before the first frame, for scripts: names such as\n"
                   "up,shift+right,r,t,] (comma-separated)")
        ->type_name("LIST");
    app.add_flag("-q,--quiet", options->quiet, "print nothing but errors");
    app.add_option("pictures", pictures, "pictures, quilts, folders, sequences or videos")
        ->type_name("PICTURE");
    // CLI11 reports help and version as exceptions derived from ParseError, so their handlers must
    // stand before the general one or both would end as errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        *text = app.help();
        return ParseResult::kHelp;
    } catch (const CLI::CallForVersion &e) {
        *text = std::string(e.what()) + "\n";
        return ParseResult::kVersion;
    } catch (const CLI::ParseError &e) {
        *text = std::string(e.what()) + "\nRun 'zuview --help' for the options.\n";
        return ParseResult::kError;
    }
    // Messages from zuinterlace's parser may already end in a newline and the ones written here do
    // not, so one is added only where it is missing.
    auto fail = [&](const std::string &message) {
        *text = message + (message.empty() || message.back() != '\n' ? "\n" : "") +
                "Run 'zuview --help' for the options.\n";
        return ParseResult::kError;
    };
    if (!at.empty() && !ParsePlace(at, &options->at))
        return fail("--at takes X,Y (whole pixels): '" + at + "'");
    // The count starts at 1 because 0 in options->frames means running until Escape.
    if (!frames.empty()) {
        long n = 0;
        if (!ParseWhole(frames, 1, 1000000, &n))
            return fail("--frames takes 1 to 1000000: '" + frames + "'");
        options->frames = static_cast<unsigned>(n);
    }
    // Tested before the benchmark's default of 300 frames is filled in, so --screenshot with
    // --benchmark still needs a --frames of its own.
    if (!options->screenshot.empty() && options->frames == 0)
        return fail("--screenshot needs --frames N");
    if (options->realtime && !options->benchmark)
        return fail("--realtime belongs to --benchmark");
    if (options->benchmark && options->frames == 0)
        options->frames = 300;
    if (!options->overlay.empty() && options->overlay != "usage" && options->overlay != "fps")
        return fail("--overlay takes usage or fps: '" + options->overlay + "'");
    std::string keyError;
    if (!keys.empty() && !ParseKeys(keys, &options->keys, &keyError))
        return fail(keyError);

    std::string error;
    // Quilts named by option enter the list ahead of all other pictures, wherever they stood on
    // the command line.
    for (size_t i = 0; i + 1 < quilts.size(); i += 2) {
        std::vector<std::string> words = {"--quilt", quilts[i], quilts[i + 1]};
        if (!ParsePicture(shared, words, IsVideoName(quilts[i + 1]), quilts[i + 1], options,
                          &error))
            return fail(error);
    }
    // Runs of plain image files are the views of one picture; everything
    // else is a picture of its own.
    std::vector<std::string> run;
    // Turns the gathered files into one picture and empties the run. With nothing gathered it
    // succeeds and does nothing, so it can be called before every picture that stands alone and
    // once more at the end. Three files starting with a.png are named "a.png and 2 more views".
    auto flush = [&]() {
        if (run.empty())
            return true;
        std::string name = run.size() == 1 ? run[0]
                                           : run[0] + " and " + std::to_string(run.size() - 1) +
                                                 " more views";
        // Never a video: StandsAlone is true for every video name, so none gets into a run.
        bool ok = ParsePicture(shared, run, false, name, options, &error);
        run.clear();
        return ok;
    };
    for (const std::string &argument : pictures) {
        if (StandsAlone(argument)) {
            // The files gathered so far go first to keep the order given: a.png b.png clip.mp4
            // c.png, with no grid in the names, becomes three pictures, a with b, the clip, then
            // c.
            if (!flush() || !ParsePicture(shared, {argument}, IsVideoName(argument), argument,
                                          options, &error))
                return fail(error);
        } else {
            run.push_back(argument);
        }
    }
    // A run that reaches the end of the arguments has nothing after it to flush it.
    if (!flush())
        return fail(error);
    // With no words of its own the parse falls to the built-in test views, so that a kRun result
    // always brings at least one picture.
    if (options->pictures.empty() &&
        !ParsePicture(shared, {}, false, "the built-in test views", options, &error))
        return fail(error);
    return ParseResult::kRun;
}

} // namespace zv
