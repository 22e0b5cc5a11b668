// The sharp view assignment: every sub-pixel shows the one view whose window
// holds its phase, instead of a blend of the views its footprint overlaps.
#pragma once

#include <string>

#include <ZuSdk.h>

namespace zi {

// Replaces *handle by a handle of the same display type and usage whose mask
// layout of variant is as fine as a mask gets, with sub-pixel footprints a
// tiny fraction of a view: each sub-pixel in one view's window but those a
// hair from a boundary. width x height is the picture, viewCount the views.
// On failure returns false with a message in *error and leaves *handle.
bool SharpenMask(ZuHandle **handle, unsigned width, unsigned height, unsigned viewCount,
                 unsigned variant, std::string *error);

// Where the view boundaries fall among the sub-pixels' phases, in fractions
// of one view's window: the nearest sub-pixel to a boundary (0 when one lies
// on it, 0.5 at most) and the move of the boundaries that puts them in the
// middle of the gap between sub-pixel phases around them (-0.5 to 0.5).
struct BoundaryPlacement {
    double nearest = 0;
    double move = 0;
};

// Measures the placement for viewCount equal windows on the handle's picture
// of width x height pixels (the mask is built on the way, for variant).
bool MeasureBoundaries(ZuHandle *handle, unsigned width, unsigned height, unsigned viewCount,
                       unsigned variant, BoundaryPlacement *placement, std::string *error);

// Moves the handle's centering so that its view boundaries move by
// placement.move windows of viewCount; *periods receives the change of the
// phase in periods (what the sweet spots move, in zone periods).
bool MoveBoundaries(ZuHandle *handle, const BoundaryPlacement &placement, unsigned viewCount,
                    double *periods, std::string *error);

} // namespace zi
