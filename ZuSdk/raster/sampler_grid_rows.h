// Bilinear samples of walks that keep to one pair of source rows, as every
// row of a source scaled without rotation does. Each source row's blend
// along u is worked out once per span position and kept, so that the
// destination rows sharing a source row (four of them at a 2x upscale, two
// at one to one) blend it only once, and each of their samples costs only
// the step between the two rows. The bytes are the reference's: its
// bilinear sample is exactly the vertical step over the two rows' blends.
#pragma once

#include <cstdint>

#include "raster/rast_run.h"
#include "raster/sampler.h"

namespace zu {

// One row's blend along u for one span position: the upper rows' values of
// the reference's bilinear step (two halved taps, each weighted and scaled
// back on its own, then added) for n samples from u + du on.
struct GridRowLine {
    const unsigned char *row;   // the source row, or null while empty
    uint64_t u, du;             // 16.16 position one step before the first sample
    int n;
    WidePixel h[kRastRun];
};

// The kept rows of one call: two lines for each run position along a span.
// The lines are allocated when a walk first qualifies; without room, the
// runs take the plain loops.
struct GridRowCache {
    int slots;                  // run positions along the widest span
    GridRowLine (*lines)[2] = nullptr;
    bool failed = false;        // allocation failed: never try again

    explicit GridRowCache(uint32_t widest);   // widest: the longest span it serves
    GridRowCache(const GridRowCache &) = delete;
    GridRowCache &operator=(const GridRowCache &) = delete;
    ~GridRowCache();
};

// Writes n samples of s, the run at position slot of its span, as
// GridSampleRun does; through the kept rows when the walk is bilinear over
// a 32-bit source, moves along u only and does not wrap along u.
void GridSampleRunRows(GridSampler *s, GridRowCache *cache, int slot, WidePixel *out, int n);

}  // namespace zu
