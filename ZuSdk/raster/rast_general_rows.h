// The general path of one call walked row by row, for callers that draw
// the rows of many calls together.
#pragma once

#include <cstdint>

#include "raster/rast_quad.h"
#include "raster/rast_rows.h"
#include "raster/rast_span_table.h"
#include "raster/sampler.h"
#include "raster/sampler_box_rows.h"
#include "raster/sampler_grid_rows.h"

namespace zu {

// The samplers of one row's pixels from its first on: source 1 through the
// box or the grid sampler, source 2 through the grid sampler.
struct RastRowSamplers {
    bool box;
    GridSampler grid1, grid2;
    BoxSampler box1;
};

// The row caches of both sources' samplers of one call, sized for its
// widest span.
struct RastRowCaches {
    explicit RastRowCaches(uint32_t widest) : grid(widest), box(widest) {}
    GridRowCache grid;
    BoxRowCache box;
};

class RastGeneralRows {
public:
    explicit RastGeneralRows(const RastCall &call);
    RastGeneralRows(const RastGeneralRows &) = delete;
    RastGeneralRows &operator=(const RastGeneralRows &) = delete;

    // The most pixels a row draws.
    uint32_t Widest() const;
    // Row row, asked for every row from row0 on in turn: false when it
    // draws nothing (*failed then 1 or 2 after a failed sampler set-up,
    // else 0); else its pixels from *first on and its samplers there.
    bool Row(int64_t row, int64_t *first, int64_t *count, RastRowSamplers *s, uint32_t *failed);

    bool box = false;           // source 1 goes through the box sampler
    int64_t row0, rowEnd;       // the rows drawn (none when equal)

private:
    const RastCall &call_;
    RastQuadGeometry q_;
    SpanTable table_;
    RastEdgeWalk edges_;
};

// count pixels of a row from d on, with the row's samplers and the call's
// caches, in runs of kRastRun.
void RastGeneralRowDraw(const RastCall &call, RastRowSamplers *s, RastRowCaches *caches,
                        RastRunBuffers *buf, unsigned char *d, int64_t count);

}  // namespace zu
