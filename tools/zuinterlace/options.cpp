/*
 * Turns the command line into a checked Options in two stages. CLI11 first sorts argv: the output
 * name, the views and the --reverse and --quiet switches go straight into Options, the other
 * values into Words as raw text. ParseOptions then moves second words that are really views to the
 * views, and Convert checks the texts and stores the results. Its order matters, because later
 * checks read what earlier ones stored: depth and quality need the output's format, the lit view
 * needs the number of views. The first fault ends the work with *options partly filled, so use
 * that only after kRun.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <CLI/CLI.hpp>

#include "count_text.h"
#include "quilt_name.h"
#include "view_folder.h"

namespace zi {
namespace {

using zutool::ParseCount;

const char kDescription[] =
    "Makes the interlaced picture that a glasses-free 3D display shows from a\n"
    "set of views: each view is scaled to the display, multiplied by its window\n"
    "of the display's view mask, and the products are added up.";

const char kFooter[] =
    "Views: image files (PNG of 8 or 16 bits, or JPEG, any size, scaled to the\n"
    "display), numbered sequences such as view%02d.png (from 0 or 1 while files\n"
    "exist), a folder (its PNG and JPEG files in natural order: view2 before\n"
    "view10), or one quilt; '-' is one image (a view or a quilt) on standard input.\n"
    "A quilt holds the views as COLS x ROWS tiles: view 1 at the bottom left, then\n"
    "left to right and row by row upward (--quilt-order top-down: from the top\n"
    "left, rows downward); pixels beyond whole tiles at the far edges are left\n"
    "out. A file named as renderers name quilts, NAME_qsCOLSxROWSaASPECT.png\n"
    "(scene_qs5x9a0.75.png: 5 x 9 views, each 0.75 as wide as tall), is read as\n"
    "a quilt without --quilt; a grid given with --quilt wins. Without views the\n"
    "built-in test views are used. Every file and size is checked before work\n"
    "starts.\n"
    "View order: view 1 is seen from furthest left, each next view a step to\n"
    "the right, and the sequence repeats every zone period (--reverse turns it).\n";

const char kSeeHelp[] = "Run 'zuinterlace --help' for the options.\n";

// "COLSxROWS", each 1 to 256.
bool ParseGrid(const std::string &text, Quilt *quilt)
{
    // The npos test must come first: with no x in the text, x + 1 would wrap to 0 and the whole
    // text would be read as the rows. ParseCount is given only the upper limit, so zero is refused
    // separately, as in "0x9".
    size_t x = text.find_first_of("xX");
    unsigned long columns = 0, rows = 0;
    if (x == std::string::npos || !ParseCount(text.substr(0, x), 256, &columns) ||
        !ParseCount(text.substr(x + 1), 256, &rows) || columns == 0 || rows == 0)
        return false;
    // Stored only after both numbers pass, so a refused text leaves the quilt's grid as it was.
    quilt->columns = static_cast<unsigned>(columns);
    quilt->rows = static_cast<unsigned>(rows);
    return true;
}

// Digits, an x, digits: a grid, valid or not (ParseGrid says which).
bool LooksLikeGrid(const std::string &text)
{
    // Only the first x separates, so "5x9x2" is no grid: its second part is not all digits. "0x9"
    // and "999x1" do count here, so that ParseGrid refuses them as bad grids instead of their
    // being taken for file names.
    const size_t x = text.find_first_of("xX");
    auto digits = [&](size_t from, size_t to) {
        // A side without digits is no number, which rules out "x9" and "5x".
        if (from >= to)
            return false;
        for (size_t i = from; i < to; ++i)
            if (text[i] < '0' || text[i] > '9')
                return false;
        return true;
    };
    return x != std::string::npos && digits(0, x) && digits(x + 1, text.size());
}

// Needs at least one word, as words[0] is read without a test; Convert calls it only for a list
// that is not empty. The number of words is part of each case, so "one-lit" without K ends in the
// error too. *views changes only on success.
bool ParseTestViews(const std::vector<std::string> &words, TestViews *views, std::string *error)
{
    unsigned long lit = 0;
    const std::string &kind = words[0];
    if (kind == "numbers" && words.size() == 1) {
        views->kind = TestViews::kNumbers;
    } else if (kind == "stripes" && words.size() == 1) {
        views->kind = TestViews::kStripes;
    } else if (kind == "one-lit" && words.size() == 2 && ParseCount(words[1], 256, &lit) &&
               lit >= 1) {
        views->kind = TestViews::kOneLit;
        views->lit = static_cast<unsigned>(lit);
    } else {
        *error = "--test-views takes numbers, one-lit K (K from 1) or stripes";
        return false;
    }
    return true;
}

// The raw words of the command line, checked and turned into Options after
// the parser has sorted them.
struct Words {
    // An empty text means that the option was not given, and Convert then leaves the default in
    // Options alone.
    std::string display, views, distance, centering, variant, threads, order, depth, quality, fit;
    std::string sharp;
    // By the time Convert runs, quilt holds a file, or a grid and a file; testViews holds a kind,
    // or one-lit and its K.
    std::vector<std::string> quilt, testViews;
    // Taken from the parser's count rather than from the text, so an empty display text still goes
    // to ParseDisplayChoice instead of passing for an absent option.
    bool displayGiven = false;
};

// The output's format from its name: PNG (.png, or "-" for standard
// output) or JPEG (.jpg, .jpeg), in any case; any other name is refused
// rather than written as PNG bytes under a name that says otherwise.
bool OutputKind(const std::string &path, bool *jpeg, std::string *error)
{
    if (path == "-") {
        *jpeg = false;
        return true;
    }
    // A dot counts only behind the last slash of either kind: "out.v2/picture" has no extension
    // and is refused, while "out.v2/picture.PNG" gives "png".
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    std::string ext;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        for (size_t i = dot + 1; i < path.size(); ++i)
            ext += static_cast<char>(path[i] >= 'A' && path[i] <= 'Z' ? path[i] - 'A' + 'a' : path[i]);
    if (ext == "png" || ext == "jpg" || ext == "jpeg") {
        *jpeg = ext != "png";
        return true;
    }
    *error = "cannot write '" + path + "': the tool writes PNG (.png, or '-' for standard "
             "output) and JPEG (.jpg, .jpeg) pictures";
    return false;
}

// Returns false at the first fault, with the message in *error. It expects the parser to have
// filled options->output and options->views, and words that are really views to be gone from
// w.quilt and w.testViews.
bool Convert(const Words &w, Options *options, std::string *error)
{
    unsigned long number = 0;
    if (w.displayGiven && !zutool::ParseDisplayChoice(w.display, &options->display, error))
        return false;
    if (options->output.empty()) {
        *error = "empty output file name";
        return false;
    }
    // Has to run before the depth and quality checks, which read options->jpeg.
    if (!OutputKind(options->output, &options->jpeg, error))
        return false;
    if (!w.depth.empty()) {
        if (w.depth != "8" && w.depth != "16") {
            *error = "--depth takes 8 or 16 bits a channel: '" + w.depth + "'";
            return false;
        }
        options->depth = w.depth == "16" ? 16 : 8;
        // An explicit --depth 8 is accepted for JPEG, since it asks for what the format has
        // anyway.
        if (options->jpeg && options->depth == 16) {
            *error = "JPEG pictures have 8 bits a channel; write a .png for --depth 16";
            return false;
        }
    }
    if (!w.quality.empty()) {
        // The range is tested before the format, so a quality of 0 with a PNG name is reported as
        // out of range.
        if (!ParseCount(w.quality, 100, &number) || number < 1) {
            *error = "the JPEG quality must be 1 to 100: '" + w.quality + "'";
            return false;
        }
        if (!options->jpeg) {
            *error = "--quality is for JPEG output (an output name ending in .jpg or .jpeg)";
            return false;
        }
        options->quality = static_cast<int>(number);
    }
    if (!w.views.empty()) {
        if (!ParseCount(w.views, 256, &number) || number < 1) {
            *error = "the number of test views must be 1 to 256: '" + w.views + "'";
            return false;
        }
        options->testViews.count = static_cast<unsigned>(number);
    }
    if (!w.testViews.empty() && !ParseTestViews(w.testViews, &options->testViews, error))
        return false;
    // Compared only after both options are stored, since either may be absent: "one-lit 12" is
    // refused against the default of 9 views but accepted together with "-n 16".
    if (options->testViews.kind == TestViews::kOneLit &&
        options->testViews.lit > options->testViews.count) {
        *error = "view " + std::to_string(options->testViews.lit) + " cannot be lit: there are " +
                 std::to_string(options->testViews.count) + " test views";
        return false;
    }
    if (!w.distance.empty()) {
        // 0 and 1 would select the handle's or the type's distance.
        if (!ParseCount(w.distance, 0x1FFFFFFF, &number) || number < 2) {
            *error = "the viewing distance must be 2 to 536870911 mm: '" + w.distance + "'";
            return false;
        }
        options->distance = static_cast<unsigned>(number);
    }
    if (!w.centering.empty()) {
        if (!zutool::ParseFraction(w.centering, &options->centering)) {
            *error = "the centering must be a fraction of a period from 0 up to 1: '" +
                     w.centering + "'";
            return false;
        }
        // Keeps an explicit 0 apart from the default, which is stored as 0 too. In units of 2^-32
        // a quarter of a period is 1073741824.
        options->centeringGiven = true;
    }
    if (!w.variant.empty()) {
        // Needs no lower test, unlike the other counts, because 0 is a valid variant.
        if (!ParseCount(w.variant, 3, &number)) {
            *error = "the mask variant must be 0 to 3: '" + w.variant + "'";
            return false;
        }
        options->variant = static_cast<unsigned>(number);
    }
    // A bare --sharp arrives as "plain", the value set where the flag is declared, so an empty
    // text still means that the flag is absent.
    if (!w.sharp.empty()) {
        if (w.sharp != "plain" && w.sharp != "snap") {
            *error = "--sharp takes no value or =snap: '" + w.sharp + "'";
            return false;
        }
        options->sharp = w.sharp == "snap" ? Options::Sharp::kSnap : Options::Sharp::kSharp;
    }
    if (!w.threads.empty()) {
        // A typed 0 is refused although 0 is the stored default: one thread per processor is
        // chosen by leaving the option out.
        if (!ParseCount(w.threads, 1024, &number) || number < 1) {
            *error = "the number of threads must be 1 to 1024: '" + w.threads + "'";
            return false;
        }
        options->threads = static_cast<unsigned>(number);
    }
    Quilt &quilt = options->quilt;
    // Its columns stay 0 unless ReadQuiltName succeeds; the step after these branches relies on
    // that to tell whether a name gave a grid.
    QuiltName name;
    if (w.quilt.size() == 1) {
        // --quilt FILE: the grid comes from the file name.
        quilt.path = w.quilt[0];
        if (quilt.path.empty()) {
            *error = "empty quilt file name";
            return false;
        }
        // A lone grid ends here as well: "--quilt 5x9" takes 5x9 for the file, and that name holds
        // no "_qs" mark.
        if (!ReadQuiltName(quilt.path, &name)) {
            *error = "--quilt '" + quilt.path + "': the file name gives no grid; give it as "
                     "--quilt COLSxROWS FILE, or name the file ..._qsCOLSxROWSaASPECT.png";
            return false;
        }
    } else if (!w.quilt.empty()) {
        // Two words are left only when the first looks like a grid, so what fails here is a number
        // out of range, such as "0x9".
        if (!ParseGrid(w.quilt[0], &quilt)) {
            *error = "--quilt takes COLSxROWS (each 1 to 256) and a file: '" + w.quilt[0] + "'";
            return false;
        }
        quilt.path = w.quilt[1];
        if (quilt.path.empty()) {
            *error = "empty quilt file name";
            return false;
        }
        // The grid given wins; the name's aspect holds only for the same grid.
        if (ReadQuiltName(quilt.path, &name)) {
            // For "4x8 scene_qs5x9a0.75.png" the grid stays 4 x 8, the aspect stays 0, which means
            // the tile's own, and nameGrid becomes "5 x 9".
            if (name.columns == quilt.columns && name.rows == quilt.rows)
                quilt.aspect = name.aspect;
            else
                quilt.nameGrid =
                    std::to_string(name.columns) + " x " + std::to_string(name.rows);
        }
    } else if (options->views.size() == 1 && !IsFolder(options->views[0]) &&
               ReadQuiltName(options->views[0], &name)) {
        // One image whose name follows the quilt convention is a quilt.
        quilt.path = options->views[0];
        // Left in the views, the path would trip the check below against giving both. Several
        // images with such names remain ordinary views, and so does a folder with one.
        options->views.clear();
    }
    // Serves both ways of taking the grid from a name. A grid given in words has already made
    // quilt.columns nonzero, so it is not overwritten here.
    if (name.columns != 0 && quilt.columns == 0) {
        quilt.columns = name.columns;
        quilt.rows = name.rows;
        quilt.aspect = name.aspect;
        quilt.gridFromName = true;
    }
    // Also catches an image that follows a lone quilt file, because ParseOptions has moved that
    // word to the views.
    if (!quilt.path.empty() && !options->views.empty()) {
        *error = "give either a quilt or view images, not both";
        return false;
    }
    if (!w.testViews.empty() && (!quilt.path.empty() || !options->views.empty())) {
        *error = "--test-views chooses the built-in views, used when no views are given";
        return false;
    }
    if (!w.fit.empty()) {
        if (w.fit == "stretch")
            options->fit = Fit::kStretch;
        else if (w.fit == "contain")
            options->fit = Fit::kContain;
        else if (w.fit == "cover")
            options->fit = Fit::kCover;
        else {
            *error = "--fit takes stretch, contain or cover: '" + w.fit + "'";
            return false;
        }
    }
    if (!w.order.empty()) {
        if (w.order != "bottom-up" && w.order != "top-down") {
            *error = "--quilt-order takes bottom-up or top-down: '" + w.order + "'";
            return false;
        }
        options->quilt.topDown = w.order == "top-down";
    }
    // The number of view images is checked once the sequences are expanded,
    // so that every way of giving too many is refused alike.
    return true;
}

} // namespace

// *options should hold its defaults on entry, because absent options leave their fields untouched.
// *text is written for every result except kRun.
ParseResult ParseOptions(int argc, char **argv, Options *options, std::string *text)
{
    CLI::App app(kDescription, "zuinterlace");
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("zuinterlace ") + ZI_VERSION);
    // The parser keeps references to these fields and to those of *options, and writes through
    // them during app.parse, so both must outlive that call.
    Words w;
    // Values are taken as text and checked below, so that every message
    // names the option and the value given.
    app.add_option("-d,--display", w.display,
                   std::string(zutool::kDisplayHelp) + "; default: the sample display")
        ->type_name("WHAT");
    app.add_option("-o,--output", options->output,
                   "the picture to write: .png, .jpg or .jpeg, '-' for PNG on standard output\n"
                   "(default interlaced.png)")
        ->type_name("FILE");
    app.add_option("--depth", w.depth, "bits a channel of a PNG picture, 8 (the default) or 16")
        ->type_name("BITS");
    app.add_option("--quality", w.quality, "JPEG quality 1 to 100 (default 90)")->type_name("Q");
    app.add_option("--quilt", w.quilt,
                   "take the views from one image of COLSxROWS tiles (without COLSxROWS:\n"
                   "from a file name such as scene_qs5x9a0.75.png)")
        ->expected(1, 2)
        // At most the two words: a view named after them is a view (see
        // Convert for a FILE given alone).
        ->allow_extra_args(false)
        ->option_text("[COLSxROWS] FILE");
    app.add_option("--quilt-order", w.order, "bottom-up (the default) or top-down")
        ->type_name("ORDER");
    app.add_option("--test-views", w.testViews,
                   "built-in test views: numbers (the default), one-lit K (view K white,\n"
                   "the others black) or stripes (view i lights the i-th of as many\n"
                   "vertical stripes, in its colour)")
        ->expected(1, 2)
        ->allow_extra_args(false)   // K only after one-lit (see below)
        ->option_text("KIND [K]");
    app.add_option("-n,--views", w.views, "number of built-in test views (default 9)")
        ->type_name("N");
    app.add_option("--distance", w.distance,
                   "viewing distance (default: the configured or the display's own)")
        ->type_name("MM");
    app.add_option("--centering", w.centering,
                   "lateral phase of the views, a fraction of a period from 0 up to 1\n"
                   "(default: the configured or the display's own)")
        ->type_name("FRACTION");
    app.add_flag("--reverse", options->reverse, "reverse the order of the views");
    // The braces hold the value that a bare --sharp yields; =snap replaces it. A flag takes no
    // separate word, so in "--sharp a.png" the file remains a view.
    app.add_flag("--sharp{plain}", w.sharp,
                 "each sub-pixel shows only the view whose window holds its phase (no\n"
                 "blending at view boundaries: less crosstalk); --sharp=snap also moves\n"
                 "the boundaries between sub-pixels, the sweet spots by at most half a\n"
                 "sub-pixel step (printed)")
        ->type_name("");
    app.add_option("--fit", w.fit,
                   "views of another aspect than the display's picture area: contain (the\n"
                   "default: the whole view, black bars beside it), cover (the picture\n"
                   "filled, the view cropped) or stretch")
        ->type_name("HOW");
    app.add_option("--variant", w.variant, "mask variant 0 to 3 (default 0)")->type_name("V");
    app.add_option("--threads", w.threads, "threads that composite (default: one per processor)")
        ->type_name("N");
    app.add_flag("-q,--quiet", options->quiet, "print nothing but errors");
    app.add_option("views", options->views, "view images or sequences, in order")
        ->type_name("VIEW");
    // The order of the handlers matters: CLI11 derives the help, version and extras exceptions
    // from ParseError, so the general handler must come last, or --help would be reported as an
    // error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        *text = app.help();
        return ParseResult::kHelp;
    } catch (const CLI::CallForVersion &e) {
        *text = std::string(e.what()) + "\n";
        return ParseResult::kVersion;
    } catch (const CLI::ExtrasError &e) {
        *text = std::string("unknown option: ") + e.what() + "\n" + kSeeHelp;
        return ParseResult::kError;
    } catch (const CLI::ParseError &e) {
        *text = std::string(e.what()) + "\n" + kSeeHelp;
        return ParseResult::kError;
    }
    // --quilt takes COLSxROWS only as its first word, and --test-views a
    // second word only after one-lit: a second word otherwise is a view.
    if (w.quilt.size() == 2 && !LooksLikeGrid(w.quilt[0])) {
        options->views.insert(options->views.begin(), w.quilt[1]);
        w.quilt.pop_back();
    }
    // A word after one-lit stays even when it is no number, so that ParseTestViews reports it.
    // "stripes a.png" becomes the kind stripes and a view, which Convert refuses because test
    // views exclude images.
    if (w.testViews.size() == 2 && w.testViews[0] != "one-lit") {
        options->views.insert(options->views.begin(), w.testViews[1]);
        w.testViews.pop_back();
    }
    // The count is known only after parsing, and Convert needs the flag.
    w.displayGiven = app.count("--display") > 0;
    std::string error;
    if (!Convert(w, options, &error)) {
        *text = error + "\n" + kSeeHelp;
        return ParseResult::kError;
    }
    return ParseResult::kRun;
}

} // namespace zi
