// Distance and centering for a tracked eye: the usage with which an eye at a
// given position sees the middle of the view sequence at every point of the
// screen, starting from a reference usage with which an eye straight in
// front of the screen's centre, at the reference distance, does.
#pragma once

#include <string>

#include <ZuSdk.h>

namespace zutool {

// What the arithmetic needs of a display, measured once through the public
// interface at the reference usage.
struct EyeReference {
    double width = 0, height = 0;  // picture size in pixels
    double kx = 0, ky = 0;         // mask phase per column, and lost per row, at the reference
    double distance = 0;           // reference viewing distance (mm)
    double centering = 0;          // reference centering (fraction of a period)
    double gap = 0;                // optical gap (mm, signed; negative mirrors the phase)
    double zoneSlope = 0;          // zone period grows by this much per mm of distance
};

// An eye: x mm right of the screen's centre, y mm above it, z mm in front of
// the optical layer.
struct EyePosition {
    double x = 0, y = 0, z = 0;
};

// Measures handle at its current usage (the reference). Builds and releases
// a scratch view mask on the handle. On failure returns false with a message.
bool MeasureEyeReference(ZuHandle *handle, EyeReference *reference, std::string *error);

// The distance (mm, rounded) and centering (2^-32 units) for the eye; the
// desktop position is left as usage had it. False, leaving usage alone, for
// an eye that is not in front of the display (z at most 2 mm or not finite).
bool EyeUsage(const EyeReference &reference, const EyePosition &eye, DisplayUsage *usage);

} // namespace zutool
