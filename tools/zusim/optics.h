// Where each sub-pixel sends its light and which of that light an eye
// receives: the display's phase mapping measured through the library, and
// the eye's view of the slanted optical layer.
#pragma once

#include <string>

#include <ZuSdk.h>

namespace zs {

// The phase mapping of one display as a picture was interlaced for it.
// Phases are fractions of one period of the optical layer. The view
// coordinate of a point is the phase window it belongs to: view k of n
// (from 1) has the window (k - 1) / n to k / n.
struct Optics {
    unsigned width = 0, height = 0;   // pixels
    double kx = 0, ky = 0;            // mask phase gained per column, lost per row
    double phase00 = 0;               // mask phase at the top left corner point
    double flip = 1;                  // +1: view coordinate = -phase; -1: = +phase
    double channelShift[3] = {};      // red, green, blue phase relative to the pixel's
    // A sub-pixel, a third of a pixel wide and a pixel tall, covers the phases
    // of its width along the row plus those of its height down the slant.
    double lightAcross = 0, lightDown = 0;
    double footprint = 0;             // phase width the mask gave each sub-pixel
    double zonePeriod = 0;            // mm at the interlacing distance
    double distance = 0;              // interlacing distance (mm)
    double gap = 0;                   // optical gap (mm, signed)
};

// Measures the mapping for handle, whose type record is type, at the
// distance word distance (the mask variant in its top bits), from the
// library's mask coordinates and viewing geometry. On failure returns false
// with a message in *error.
bool MeasureOptics(ZuHandle *handle, const DisplayType &type, unsigned distance, Optics *optics,
                   std::string *error);

// The view coordinate (0 to 1) of channel c (0 red, 1 green, 2 blue) of
// pixel (x, y), sampled at the pixel's centre.
double SubpixelView(const Optics &optics, unsigned x, unsigned y, int c);

// An eye at lateral position x mm right of the screen's centre, at its
// height, distance mm in front of the optical layer. Its view coordinate over
// the screen is linear in the pixel position.
struct Eye {
    double x = 0, distance = 0;
};

struct EyeField {
    double at00 = 0, perColumn = 0, perRow = 0;   // view coordinate of pixel centres
};

// The view coordinate the eye sees at each pixel: straight ahead at the
// interlacing distance it sees the middle of the view sequence; sideways it
// moves through one whole sequence per zone period; at any other distance
// the view seen drifts across the screen, the more the further off it is.
EyeField SeenViews(const Optics &optics, const Eye &eye);

// The eye at the centre of view k's zone (of n) at the interlacing distance.
Eye EyeAtView(const Optics &optics, unsigned k, unsigned n);

} // namespace zs
