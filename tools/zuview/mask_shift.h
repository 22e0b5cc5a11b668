// The interlacer lays the display's mask from the top left corner of the
// rectangle it draws into. For views drawn into part of the picture (fitted
// inside it, with bars beside them) the mask must still fall on the
// display's pixels as it does for the whole picture: the phase that part's
// corner has is given to the rectangle's corner through the centering.
#pragma once

#include <string>

#include <ZuSdk.h>

namespace zv {

class MaskShift {
public:
    // How a change of centering moves the display's mask (its direction is
    // mirrored on some displays), measured at the handle's usage. False with
    // a message.
    bool Measure(ZuHandle *display, unsigned variant, std::string *error);

    // The usage to draw with into a rectangle whose top left corner is
    // (left, top) on the picture: usage with its centering moved by the
    // mask's phase from the picture's corner to that one. Measured once per
    // distance. False with a message.
    bool Shifted(ZuHandle *display, unsigned left, unsigned top, DisplayUsage *usage,
                 std::string *error);

private:
    bool PhaseGain(ZuHandle *display, float x, float y, double *gain, std::string *error);

    unsigned variant_ = 0;
    int direction_ = 1;          // +1: the phase grows with the centering
    unsigned distance_ = 0;      // of the last gain measured, with its corner
    unsigned left_ = 0, top_ = 0;
    double gain_ = 0;            // phase at (left, top) less the phase at (0, 0)
};

} // namespace zv
