#include "view_source.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "test_views.h"
#include "view_folder.h"

namespace zi {
namespace {

// Whether a sequence member is there, without opening it (a FIFO would
// wait); what it is is checked when it is read.
bool Exists(const std::string &path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Finds the one number directive of a sequence pattern ("%d" or "%0Nd",
// N a single digit). Returns false when text has none ("%%" is a plain
// percent sign); sets *bad when the pattern is not one the tool expands.
bool FindDirective(const std::string &text, size_t *at, size_t *length, bool *bad)
{
    bool found = false;
    *bad = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // The width must be a zero and one digit from 1 to 9: "%03d" moves j two places on to the
        // d, while "%3d" or "%12d" leaves it on a digit and is refused below.
        if (j + 1 < text.size() && text[j] == '0' && text[j + 1] >= '1' && text[j + 1] <= '9')
            j += 2;
        // A second directive is refused as well, since Expand replaces a single place. The size
        // test catches a percent sign that ends the text.
        if (found || j >= text.size() || text[j] != 'd') {
            *bad = true;
            return false;
        }
        found = true;
        *at = i;
        *length = j + 1 - i;
        i = j;
    }
    return found;
}

// The pattern with its directive replaced by number and "%%" by "%".
std::string Expand(const std::string &pattern, size_t at, size_t length, unsigned number)
{
    char digits[32];
    // A length of 4 means "%0Nd", whose width digit stands two places after the percent sign:
    // "%03d" with 7 gives "007". "%d" has length 2 and gets width 0, which adds no padding.
    std::snprintf(digits, sizeof digits, "%0*u", length == 4 ? pattern[at + 2] - '0' : 0, number);
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (i == at) {
            out += digits;
            i += length - 1;
        } else {
            out += pattern[i];
            // FindDirective has accepted the pattern, so a percent sign outside the directive
            // starts a "%%" pair, whose second half is skipped here.
            if (pattern[i] == '%')
                ++i;
        }
    }
    return out;
}

// Adds the files that argument stands for: itself, or the numbered files of
// a sequence from 0 or 1 on while they exist.
bool ExpandArgument(const std::string &argument, std::vector<std::string> *files,
                    std::string *error)
{
    size_t at = 0, length = 0;
    bool bad = false;
    if (IsFolder(argument))
        return ListFolderImages(argument, files, error);
    if (!FindDirective(argument, &at, &length, &bad)) {
        if (bad) {
            *error = "view sequence '" + argument + "' must hold one %d or %0Nd (N 1 to 9)";
            return false;
        }
        files->push_back(argument);
        return true;
    }
    unsigned number = Exists(Expand(argument, at, length, 0)) ? 0 : 1;
    size_t before = files->size();
    // Counted to its end, so a sequence of more views than the tool takes is
    // refused as a list of as many files is, not cut short.
    for (;; ++number) {
        std::string path = Expand(argument, at, length, number);
        if (!Exists(path))
            break;
        files->push_back(path);
    }
    if (files->size() == before) {
        *error = "view sequence '" + argument + "': neither " + Expand(argument, at, length, 0) +
                 " nor " + Expand(argument, at, length, 1) + " exists";
        return false;
    }
    return true;
}

// How messages name an image file: standard input for "-".
std::string Named(const char *what, const std::string &path)
{
    return std::string(what) + (path == "-" ? " on standard input" : " '" + path + "'");
}

bool ReadSize(SourceImage *image, const char *what, std::string *error)
{
    std::string reason;
    if (!zutool::ReadImageSize(image->path, &image->width, &image->height, &reason)) {
        *error = Named(what, image->path) + ": " + reason;
        return false;
    }
    image->sixteen = zutool::IsSixteenBitPng(image->path);
    if (static_cast<double>(image->width) * image->height > kMaxSourcePixels) {
        *error = Named(what, image->path) + ": " + std::to_string(image->width) +
                 " x " + std::to_string(image->height) + " pixels is too large (at most " +
                 std::to_string(static_cast<unsigned>(kMaxSourcePixels)) + " pixels)";
        return false;
    }
    return true;
}

bool PlanQuilt(const Quilt &quilt, ViewPlan *plan, std::string *error)
{
    SourceImage image;
    image.path = quilt.path;
    image.quilt = true;
    if (!ReadSize(&image, "quilt", error))
        return false;
    if (!QuiltTiles(image.width, image.height, quilt, &plan->views, error)) {
        *error = "quilt '" + quilt.path + "' " + *error;
        return false;
    }
    plan->images.push_back(image);
    const ViewTile &tile = plan->views[0];
    const unsigned spareX = image.width - tile.width * quilt.columns;
    const unsigned spareY = image.height - tile.height * quilt.rows;
    std::string from = quilt.gridFromName ? "the grid" : "the grid from --quilt";
    if (!quilt.nameGrid.empty())
        from += ", not the file name's " + quilt.nameGrid;
    if (quilt.aspect > 0) {
        char aspect[32];
        std::snprintf(aspect, sizeof aspect, "%g", quilt.aspect);
        from += std::string(quilt.gridFromName ? " and" : ", and the") + " view aspect " + aspect;
    }
    if (quilt.gridFromName || quilt.aspect > 0)
        from += " from the file name";
    if (spareX != 0 || spareY != 0)
        from += ", " + std::to_string(spareX) + " x " + std::to_string(spareY) +
                " pixels left over at the " + (quilt.topDown ? "bottom" : "top") +
                " and right";
    plan->description = std::to_string(plan->views.size()) + " views from the quilt " +
                        quilt.path + " (" + std::to_string(quilt.columns) + " x " +
                        std::to_string(quilt.rows) + " tiles of " + std::to_string(tile.width) +
                        " x " + std::to_string(tile.height) + " pixels, view 1 at the " +
                        (quilt.topDown ? "top" : "bottom") + " left; " + from + ")";
    return true;
}

} // namespace

bool QuiltTiles(unsigned width, unsigned height, const Quilt &quilt, std::vector<ViewTile> *tiles,
                std::string *error)
{
    // Renderers round the quilt up to a size of their own: the tiles take
    // whole pixels from the corner of view 1's row, and what is left over at
    // the far edges is not part of any view.
    ViewTile tile;
    tile.width = width / quilt.columns;
    tile.height = height / quilt.rows;
    tile.aspect = quilt.aspect;
    if (tile.width == 0 || tile.height == 0) {
        *error = "is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, too small for " + std::to_string(quilt.columns) + " x " +
                 std::to_string(quilt.rows) + " tiles";
        return false;
    }
    for (unsigned row = 0; row < quilt.rows; ++row) {
        // Rows of views counted from the bottom unless the order is top-down.
        tile.top = quilt.topDown ? row * tile.height : height - (row + 1) * tile.height;
        for (unsigned column = 0; column < quilt.columns; ++column) {
            tile.left = column * tile.width;
            tiles->push_back(tile);
        }
    }
    return true;
}

namespace {

const char *TestViewKind(const TestViews &views)
{
    switch (views.kind) {
    case TestViews::kOneLit: return "test views, one lit";
    case TestViews::kStripes: return "striped test views";
    default: return "numbered test views";
    }
}

} // namespace

bool PlanViews(const Options &options, unsigned width, unsigned height, ViewPlan *plan,
               std::string *error)
{
    *plan = ViewPlan();
    if (!options.quilt.path.empty())
        return PlanQuilt(options.quilt, plan, error);
    if (options.views.empty()) {
        const TestViews &test = options.testViews;
        for (unsigned i = 0; i < test.count; ++i) {
            SourceImage image;
            image.testView = i;
            image.width = width;
            image.height = height;
            plan->images.push_back(image);
            ViewTile tile;
            tile.image = i;
            tile.width = width;
            tile.height = height;
            plan->views.push_back(tile);
        }
        plan->description = std::to_string(test.count) + " built-in " + TestViewKind(test);
        if (test.kind == TestViews::kOneLit)
            plan->description += " (view " + std::to_string(test.lit) + " white, the others black)";
        return true;
    }
    std::vector<std::string> files;
    for (const std::string &argument : options.views)
        if (!ExpandArgument(argument, &files, error))
            return false;
    if (files.size() > 256) {
        *error = "at most 256 view images (" + std::to_string(files.size()) + " given)";
        return false;
    }
    for (const std::string &path : files) {
        SourceImage image;
        image.path = path;
        if (!ReadSize(&image, "view image", error))
            return false;
        ViewTile tile;
        tile.image = static_cast<unsigned>(plan->images.size());
        tile.width = image.width;
        tile.height = image.height;
        plan->images.push_back(image);
        plan->views.push_back(tile);
    }
    plan->description = std::to_string(files.size()) + " view images";
    if (options.views.size() == 1 && IsFolder(options.views[0]))
        plan->description += " from the folder " + options.views[0];
    return true;
}

bool LoadSource(const ViewPlan &plan, const TestViews &testViews, unsigned index,
                zutool::Picture *picture, std::string *error, unsigned threads,
                const std::function<void(unsigned, unsigned, unsigned)> &rows)
{
    const SourceImage &image = plan.images[index];
    if (image.path.empty()) {
        *picture = MakeTestView(testViews, image.testView, image.width, image.height);
        return true;
    }
    std::string reason;
    const char *what = image.quilt ? "quilt" : "view image";
    if (!zutool::ReadImage(image.path, kMaxSourcePixels, picture, &reason, true, threads, rows)) {
        *error = Named(what, image.path) + ": " + reason;
        return false;
    }
    if (picture->width != image.width || picture->height != image.height) {
        *error = Named(what, image.path) + " changed its size while it was read";
        return false;
    }
    return true;
}

} // namespace zi
