// What one eye receives from an interlaced picture.
//
// Each sub-pixel sends its light into the view coordinates that the points
// of its area take under the optical layer: spread evenly over its width
// along the row and again over its height down the slant. A point eye
// receives a sub-pixel's light by that spread's density at the coordinate it
// sees there; lens blur widens what the eye sees into a window of
// coordinates, from which it receives the spread's share inside.
#pragma once

#include <array>
#include <vector>

#include "image_io.h"
#include "optics.h"

namespace zs {

// The blur window's width in view coordinates and the optics: what decides
// each sub-pixel's weight for an eye.
struct Model {
    Optics optics;
    double blur = 0;   // view coordinates (a view is 1 / views wide)
};

// How much of a sub-pixel's light reaches the eye, for a sub-pixel centred
// d view coordinates from what the eye sees (a density: only ratios count).
double Acceptance(const Model &model, double d);

// The picture the eye sees: at each pixel, per colour, the light the eye
// receives from the sub-pixels of that colour under about one lens around
// it, divided by the share it receives of them (the lens shows the
// sub-pixel it looks at magnified); black where it receives none.
zutool::Picture EyePicture(const Model &model, const Eye &eye, const zutool::Picture &picture);

// Each eye's picture scaled to thumbWidth pixels across, side by side with
// a two-pixel gap.
zutool::Picture Strip(const std::vector<zutool::Picture> &pictures, unsigned thumbWidth);

// For a picture made of flat views (colours, in view order): which views the
// light the eye receives carries. A sub-pixel lies between two neighbouring
// views' windows; its value, between those views' values of its colour,
// tells how much of it is of each (where they are too close to tell, the
// overlap of the mask's footprint with the two windows does).
struct Shares {
    std::vector<double> total;   // per view, summing to 1
    // Per vertical band of the screen, left to right: the view seen most.
    std::vector<unsigned> bandView;       // from 1
    std::vector<double> bandShare;        // that view's share in the band
    // From one-lit pictures: the light received from all views together, as
    // a fraction of what full white on every sub-pixel would send (-1: not
    // measured).
    double brightness = -1;
};

constexpr unsigned kBands = 8;

Shares ViewShares(const Model &model, const Eye &eye, const zutool::Picture &picture,
                  const std::vector<std::array<unsigned char, 3>> &colours);

// The same shares measured exactly, from one picture per view interlaced
// with only that view lit (white, the others black) through the same mask:
// a sub-pixel's value in view k's picture is the part of its light that
// carries view k.
class LitViews {
public:
    LitViews(unsigned views, unsigned width, unsigned height);
    // Takes view k's picture (of the display's size), which may be dropped
    // afterwards.
    void Add(unsigned k, const zutool::Picture &picture);
    Shares Measure(const Model &model, const Eye &eye) const;
    // Whether some sub-pixel was lit by more views than are kept.
    bool Dropped() const { return dropped_; }

private:
    // Per sub-pixel (pixel * 3 + channel) the views whose pictures light it,
    // at most kLitPerSubpixel of them, the rest of its light dropped.
    static constexpr unsigned kLitPerSubpixel = 4;
    struct Lit {
        unsigned short view[kLitPerSubpixel];
        unsigned char value[kLitPerSubpixel];
    };
    unsigned views_ = 0;
    std::vector<Lit> lit_;
    bool dropped_ = false;
};

} // namespace zs
