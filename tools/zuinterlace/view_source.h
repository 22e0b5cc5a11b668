// Where the views come from: image files, numbered sequences of files, the
// tiles of one quilt, or the built-in test views. Everything that can be
// checked without decoding pixels is checked when the plan is made.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "image_io.h"
#include "options.h"

namespace zi {

// One picture the views are taken from: a file, or built-in test view
// testView (from 0) when path is empty.
struct SourceImage {
    std::string path;
    unsigned testView = 0;
    bool quilt = false;
    bool sixteen = false;   // a 16-bit PNG, read with its 16 bits
    unsigned width = 0, height = 0;
};

// One view: a rectangle of one source image.
struct ViewTile {
    unsigned image = 0;
    unsigned left = 0, top = 0, width = 0, height = 0;
    double aspect = 0;   // width over height the view is shown at; 0: width / height
};

struct ViewPlan {
    std::vector<SourceImage> images;
    std::vector<ViewTile> views;   // view 1 first
    std::string description;       // what the views are, for the user
};

// The largest image read, in pixels: a quilt of nine 4K views fits.
constexpr double kMaxSourcePixels = 1 << 27;

// Adds the tiles of a quilt image of width x height pixels to *tiles, view 1
// first, in the grid, order and view aspect that quilt gives (its path is not
// read): tiles of whole pixels from the corner of view 1's row, leftover
// pixels at the far edges. False with a message ("is W x H pixels, too small
// ...") when a tile would have no pixels.
bool QuiltTiles(unsigned width, unsigned height, const Quilt &quilt, std::vector<ViewTile> *tiles,
                std::string *error);

// Makes the plan for the views that options name, the built-in test views
// having width x height pixels. Expands numbered sequences, reads the size
// of every file and lays out a quilt's tiles. On failure returns false with
// a message naming the file.
bool PlanViews(const Options &options, unsigned width, unsigned height, ViewPlan *plan,
               std::string *error);

// Decodes or makes source image index of plan. On failure returns false with
// a message naming the file.
// Up to threads threads may share the decoding; rows (optional) is told of
// the rows that are final while a file is decoded (zutool::ReadImage).
bool LoadSource(const ViewPlan &plan, const TestViews &testViews, unsigned index,
                zutool::Picture *picture, std::string *error, unsigned threads = 1,
                const std::function<void(unsigned, unsigned, unsigned)> &rows = {});

} // namespace zi
