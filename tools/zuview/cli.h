// The command line of zuview.
#pragma once

#include <string>
#include <vector>

#include "options.h"  // zuinterlace's: one picture's views, display, usage
#include "window.h"

namespace zv {

// One picture to show: its views as zuinterlace reads them, or a video.
struct Picture {
    zi::Options input;   // display, views or quilt, distance, centering, order
    bool video = false;  // input.quilt.path (or input.views[0]) names a video file
    std::string name;    // for the user
};

// Where the window goes: the display's monitor and location, unless given.
struct Placement {
    bool given = false;
    int x = 0, y = 0;
};

// Test views the T key steps through, and which view one-lit lights.
struct Options {
    std::vector<Picture> pictures;   // at least one (the test views when none is named)
    Placement at;
    std::string eyeFeed;             // file or "-"; empty: none
    bool saveUsage = false;
    bool sharp = false;              // each sub-pixel shows only its nearest view
    unsigned frames = 0;             // 0: live until Escape
    std::string screenshot;          // with frames: the last frame as PNG
    bool benchmark = false;
    bool realtime = false;           // benchmark at the video's own frame rate
    std::string overlay;             // "usage" or "fps": shown from the start
    std::vector<KeyPress> keys;      // pressed before the first frame, in order
    bool quiet = false;
};

enum class ParseResult { kRun, kHelp, kVersion, kError };

// Parses argv into *options; input words are read by zuinterlace's own
// rules, picture by picture. kHelp and kVersion leave the text to print in
// *text; kError leaves a message for the user there.
ParseResult ParseOptions(int argc, char **argv, Options *options, std::string *text);

// Reads a list of key names ("up,shift+right,r"). False with a message.
bool ParseKeys(const std::string &text, std::vector<KeyPress> *keys, std::string *error);

// Whether path names a video by its extension.
bool IsVideoName(const std::string &path);

} // namespace zv
