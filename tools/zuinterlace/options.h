// The command line of zuinterlace.
#pragma once

#include <string>
#include <vector>

#include "display_choice.h"

namespace zi {

// Which display type the picture is made for.
using DisplayChoice = zutool::DisplayChoice;

// The built-in test pictures used when no view images are given.
struct TestViews {
    enum Kind { kNumbers, kOneLit, kStripes } kind = kNumbers;
    unsigned count = 9;  // how many views
    unsigned lit = 0;    // kOneLit: the view lit, from 1
};

// One image holding all views in a grid of tiles.
struct Quilt {
    std::string path;    // empty: no quilt
    unsigned columns = 0, rows = 0;
    bool topDown = false;  // view 1 at the top left instead of the bottom left
    bool gridFromName = false;  // the grid was read from the file name
    double aspect = 0;     // width over height of a view from the name; 0: the tile's
    std::string nameGrid;  // a different grid the name gives, as "C x R"
};

// How a view whose aspect differs from the display's fills the picture.
enum class Fit { kStretch, kContain, kCover };

struct Options {
    DisplayChoice display;
    std::vector<std::string> views;      // image files and numbered sequences, in order
    Quilt quilt;
    TestViews testViews;
    std::string output = "interlaced.png";  // "-": standard output
    bool jpeg = false;                   // the output's name ends in .jpg or .jpeg
    unsigned depth = 8;                  // PNG output: bits a channel, 8 or 16
    int quality = 90;                    // JPEG output: 1 to 100
    unsigned distance = 0;               // millimetres; 0: the display's usage
    bool centeringGiven = false;
    unsigned centering = 0;              // fraction of a period in units of 2^-32
    unsigned variant = 0;                // mask variant 0 to 3
    bool reverse = false;                // the last view first
    // kSharp: each sub-pixel shows only the view whose window holds its
    // phase; kSnap also moves the view boundaries between sub-pixels.
    enum class Sharp { kOff, kSharp, kSnap } sharp = Sharp::kOff;
    Fit fit = Fit::kContain;
    unsigned threads = 0;                // 0: one per processor
    bool quiet = false;
};

enum class ParseResult { kRun, kHelp, kVersion, kError };

// Parses argv into *options. kHelp and kVersion leave the text to print in
// *text; kError leaves a message for the user there.
ParseResult ParseOptions(int argc, char **argv, Options *options, std::string *text);

} // namespace zi
