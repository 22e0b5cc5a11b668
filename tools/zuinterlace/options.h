// The command line of zuinterlace.
#pragma once

#include <string>
#include <vector>

namespace zi {

// Which display type the picture is made for.
struct DisplayChoice {
    enum Kind { kSampleFile, kFile, kInstalledType, kConfigured } kind = kSampleFile;
    std::string path;    // kFile and kSampleFile: the .zudis file
    int number = 0;      // kInstalledType: type number from 1; kConfigured: display from 0
};

struct Options {
    DisplayChoice display;
    std::vector<std::string> views;      // PNG files; empty: built-in test views
    unsigned testViews = 9;              // how many built-in views
    std::string output = "interlaced.png";
    unsigned distance = 0;               // millimetres; 0: the display's own
    unsigned variant = 0;                // mask variant 0 to 3
    bool quiet = false;
    bool help = false;
};

// Parses argv into *options. Returns false with a message for the user in
// *error on a malformed command line.
bool ParseOptions(int argc, char **argv, Options *options, std::string *error);

// The usage text.
const char *UsageText();

} // namespace zi
