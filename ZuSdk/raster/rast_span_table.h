// The span table of the general path: the rows of the quadrilateral's
// corners, each with its leftmost and rightmost x and their attributes,
// sorted by y and completed to outline the convex hull.
#pragma once

#include "raster/rast_quad.h"

namespace zu {

struct SpanRow {
    float y, xMin, xMax;
    CornerAttributes atMin, atMax;
};

struct SpanTable {
    SpanRow row[4];
    int count;
};

// Adds a corner: it joins the row within 0.001 of its y, widening that row,
// or becomes a new row in y order.
void SpanTableInsert(SpanTable *t, float x, float y, const CornerAttributes &attr);

// Widens the middle rows to the hull's outline: each middle row reaches at
// least as far left and right as the chords between the rows above and below.
void SpanTableComplete(SpanTable *t);

}  // namespace zu
