// Reading the views, adding them into the picture and deflating the picture
// as one stream of work: the views of a group are decoded side by side, and
// threads with no view to decode add the group's views to the picture's rows
// as soon as every view has those rows decoded, then deflate the finished
// rows, instead of waiting for the slowest view and then for the whole sum.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "image_io.h"
#include "interlace.h"
#include "view_mask.h"
#include "view_source.h"

namespace zi {

struct PipelineJob {
    const ViewPlan *plan = nullptr;
    const TestViews *testViews = nullptr;
    // Per view: its mask coordinates, corners and source part (FitLayer);
    // the pixels are filled in from the decoded images.
    const std::vector<ViewLayer> *layers = nullptr;
    const MaskImage *mask = nullptr;
    unsigned threads = 1;
    // Source images decoded at once, in pixels (a 16-bit image counts
    // twice): at least one image a group, the groups one after the other.
    double groupPixels = 0;
    // When given, the picture's rows are narrowed to 8 bits and deflated
    // into it as soon as the last group's views are added to them.
    zutool::PngPieces *png = nullptr;
    // Told after each group but the last: the images done and their number.
    std::function<void(unsigned done, unsigned images)> groupDone;
};

struct PipelineTimes {
    double readMs = 0;       // until the last image of each group was decoded
    double compositeMs = 0;  // the rest: adding (and deflating) after that
};

// Adds every view of job into *sum (left uncleared by the caller: it is
// cleared band by band here), group by group; the result is the same bytes
// for any number of threads. On failure returns false with the message of
// the first image (in plan order) that failed, or of the composite.
bool RunPipeline(const PipelineJob &job, Accumulator *sum, PipelineTimes *times,
                 std::string *error);

} // namespace zi
