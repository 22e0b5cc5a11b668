// Where the light of each sub-pixel of a display goes, worked out from the
// display type's geometry with rays in double precision, as a reference to
// measure the library's view mask against. It shares no code with the
// library: only the numbers of the DisplayType record and the usage.
//
// Geometry. Panel coordinates in millimetres, origin at the top left corner
// of the picture area, X to the right and Y upward. The optical layer lies
// `elementGap` in front of the pixels (behind them when negative); its
// stripes are turned counter-clockwise from the vertical by `slant`, so a
// stripe's top leans to the left, and the layer's period measured across
// the stripes is `elementPitch`. One stripe axis passes through the origin.
// The viewer's plane lies the viewing distance in front of the layer.
//
// A ray from a sub-pixel through the axis of a stripe (a lens, or the slit
// of a barrier behind the pixels) reaches the viewer's plane at an
// across-stripe position V; the next axis sends the same sub-pixel to a
// position one viewing zone further on. The zone position (V over the zone
// width, modulo 1, increasing in the across-stripe direction X cos(slant) +
// Y sin(slant)) tells which view the sub-pixel shows: the views divide the
// zone into equal windows in order, view 0 starting at the centering, a
// fraction of a zone.
#pragma once

#include <cmath>

#include "ZuSdk.h"

namespace zubench {

class LensModel {
public:
    LensModel(const DisplayType &type, double distance, unsigned centering, unsigned views)
        : views_(views), gap_(type.elementGap), pitch_(type.elementPitch), distance_(distance)
    {
        pixelWidth_ = static_cast<double>(type.activeWidth) / type.resolutionX;
        pixelHeight_ = static_cast<double>(type.activeHeight) / type.resolutionY;
        cosine_ = std::cos(static_cast<double>(type.slant));
        sine_ = std::sin(static_cast<double>(type.slant));
        centering_ = centering / 4294967296.0;
        // Sub-pixel centres relative to the pixel's centre, in pixels, red,
        // green and blue; Y upward.
        const double ox[3] = {type.redOffsetX, 0.0, type.blueOffsetX};
        const double oy[3] = {type.redOffsetY, 0.0, type.blueOffsetY};
        for (int c = 0; c < 3; ++c) {
            offsetX_[c] = ox[c];
            offsetY_[c] = oy[c];
        }
        zone_ = std::fabs(pitch_ * (distance_ + gap_) / gap_);
    }

    // Zone position, 0 up to 1, of the viewer who sees sub-pixel channel
    // (0 red, 1 green, 2 blue) of pixel (x, y), row 0 at the top.
    double ZonePosition(unsigned x, unsigned y, int channel) const
    {
        const double px = (x + 0.5 + offsetX_[channel]) * pixelWidth_;
        const double py = -(y + 0.5 - offsetY_[channel]) * pixelHeight_;
        const double across = px * cosine_ + py * sine_;
        // The nearest stripe axis; any other gives the same zone position.
        const double axis = std::floor(across / pitch_ + 0.5) * pitch_;
        // The ray from the sub-pixel (depth 0) through the axis (depth gap)
        // meets the viewer's plane (depth gap + distance) here.
        const double reached = axis + (axis - across) * distance_ / gap_;
        double t = reached / zone_;
        return t - std::floor(t);
    }

    // The view whose window holds zone position t.
    unsigned View(double t) const
    {
        double shifted = t - centering_;
        shifted -= std::floor(shifted);
        unsigned view = static_cast<unsigned>(shifted * views_);
        return view < views_ ? view : views_ - 1;
    }

    // Zone position of the middle of view i's window.
    double ViewMiddle(unsigned i) const { return centering_ + (i + 0.5) / views_; }

private:
    unsigned views_;
    double gap_, pitch_, distance_, zone_;
    double pixelWidth_ = 0, pixelHeight_ = 0, cosine_ = 1, sine_ = 0, centering_ = 0;
    double offsetX_[3] = {}, offsetY_[3] = {};
};

} // namespace zubench
