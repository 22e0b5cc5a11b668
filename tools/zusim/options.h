// The command line of zusim.
#pragma once

#include <string>
#include <vector>

#include "display_choice.h"

namespace zs {

struct EyeOption {
    double x = 0;          // mm right of the screen's centre
    double distance = 0;   // mm; 0: the distance the picture was made for
};

struct Options {
    zutool::DisplayChoice display;        // the display type the picture is for
    std::string picture;                  // the interlaced picture; "-": standard input
    std::string output;                   // PNG of what the eye sees; empty: none; "-": standard output
    unsigned distance = 0;                // mm the picture was made for; 0: not given
    bool variantGiven = false;
    unsigned variant = 0;                 // mask variant it was made with
    bool centeringGiven = false;
    unsigned centering = 0;               // fraction of a period in units of 2^-32
    int reverse = -1;                     // 1 --reverse, 0 --no-reverse, -1 neither
    unsigned views = 0;                   // 0: the flat views' count, else 9
    std::vector<std::string> flatViews;   // the flat views it was made of, in order
    std::vector<std::string> oneLit;      // its one-lit pictures, view 1 first
    std::vector<EyeOption> eyes;          // --eye, in order
    std::vector<unsigned> eyeViews;       // --eye-view, in order
    unsigned sweep = 0;                   // eyes across one zone
    double blur = -1;                     // blur in views; below 0: the display kind's default
    unsigned thumbWidth = 192;            // strip pictures' width
    bool report = false;
    bool json = false;
};

// Parses the command line. Returns true to go on; otherwise false with the
// exit status in *status, after printing the help, the version or the error.
bool ParseOptions(int argc, char **argv, Options *options, int *status);

} // namespace zs
