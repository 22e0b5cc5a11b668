// What an interlaced picture was made for, written into its PNG file as
// text chunks so that a tool reading the picture later (zusim) needs no
// repeated options.
#pragma once

#include <string>

#include "image_io.h"

namespace zutool {

struct PictureRecord {
    std::string displayType;   // the type's name (Latin-1); empty: not recorded
    unsigned views = 0;        // 0: not recorded
    bool reversed = false;     // the last view given has view 1's window
    unsigned distance = 0;     // mm; 0: not recorded
    bool centeringKnown = false;
    unsigned centering = 0;    // fraction of a period in units of 2^-32
    bool variantKnown = false;
    unsigned variant = 0;      // mask variant 0 to 3
};

// The record as text chunks, with the program that made the picture.
PictureText RecordText(const PictureRecord &record, const std::string &software);

// The record in a picture's texts; values that are missing or not
// understood are left as not recorded.
PictureRecord ReadRecord(const PictureText &text);

} // namespace zutool
