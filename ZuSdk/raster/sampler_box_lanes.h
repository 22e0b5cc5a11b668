// A group of consecutive box samples laid out one per SIMD lane: positions,
// clamped bounds and tap counts, gathered with the same bookkeeping as the
// reference (BoxBoundsAt, BoxAdvance).
#pragma once

#include <cstdint>

#include "raster/sampler.h"
#include "raster/sampler_box_steps.h"

namespace zu {

template <int N>
struct BoxLanes {
    float u[N], v[N];
    int32_t x0[N], y0[N];
    int32_t nx[N], ny[N];   // columns and rows of each box, 0 when empty
    int32_t maxNx, maxNy;
    bool uniform;           // all boxes have the same columns and rows
};

// Takes the next count (1..N) samples of s into g and advances s past them;
// lanes from count on repeat lane 0 and their results are dropped.
template <int N>
inline void BoxLanesFill(BoxSampler *s, BoxLanes<N> *g, int count)
{
    for (int k = 0; k < N; ++k) {
        if (k >= count) {
            g->u[k] = g->u[0];
            g->v[k] = g->v[0];
            g->x0[k] = g->x0[0];
            g->y0[k] = g->y0[0];
            g->nx[k] = g->nx[0];
            g->ny[k] = g->ny[0];
            continue;
        }
        BoxBounds b = BoxBoundsAt(*s);
        g->u[k] = s->u;
        g->v[k] = s->v;
        g->x0[k] = b.x0;
        g->y0[k] = b.y0;
        g->nx[k] = b.x1 >= b.x0 ? b.x1 - b.x0 + 1 : 0;
        g->ny[k] = b.y1 >= b.y0 ? b.y1 - b.y0 + 1 : 0;
        BoxAdvance(s);
    }
    g->maxNx = g->nx[0];
    g->maxNy = g->ny[0];
    g->uniform = true;
    for (int k = 1; k < N; ++k) {
        if (g->nx[k] != g->nx[0] || g->ny[k] != g->ny[0])
            g->uniform = false;
        if (g->nx[k] > g->maxNx)
            g->maxNx = g->nx[k];
        if (g->ny[k] > g->maxNy)
            g->maxNy = g->ny[k];
    }
}

// Start of the row that lane k reads at box row ty: a row past the lane's
// box (its taps are weighted by zero) reads the box's first row instead.
template <int N>
inline const unsigned char *BoxLaneRow(const BoxSampler &s, const BoxLanes<N> &g, int k,
                                       int32_t ty)
{
    int32_t y = g.y0[k] + (ty < g.ny[k] ? ty : 0);
    return s.pixels + static_cast<ptrdiff_t>(y) * s.stride + static_cast<ptrdiff_t>(g.x0[k]) * 4;
}

}  // namespace zu
