// Pixel layouts inside the library: the per-format routine lookup that the
// mask writer and the rasterizer pick once per image and then call per pixel.
// The codes, WidePixel and the routine types are those of the public header.
#pragma once

#include <cstdint>

#include "ZuSdk.h"

namespace zu {

// The bits of a PixelFormat that name the layout; the flag bits below them
// never change how a pixel is read or written.
constexpr PixelFormat kPxfLayoutMask = 0xFFF00000u;

// Lane indices of a WidePixel.
constexpr int kLaneBlue = 0;
constexpr int kLaneGreen = 1;
constexpr int kLaneRed = 2;
constexpr int kLaneAlpha = 3;

// How a store narrows a 16-bit lane to a channel: add the rounding constant,
// saturate at 0xFFFF and keep the top bits (shift them down); limit is the
// largest result. Shared by the store routines and the vector packers.
struct LaneNarrowing {
    uint32_t add, shift, limit;
};
constexpr LaneNarrowing kNarrow8 = {0x80u, 8, 0xFFu};
constexpr LaneNarrowing kNarrow6 = {0x200u, 10, 0x3Fu};
constexpr LaneNarrowing kNarrow5 = {0x400u, 11, 0x1Fu};

// A 16-bit lane value w narrowed by n.
inline uint32_t NarrowLane(uint32_t w, const LaneNarrowing &n)
{
    uint32_t s = w + n.add;
    s = s > 0xFFFFu ? 0xFFFFu : s;  // branch-free: a compare and a move
    return s >> n.shift;
}

// One supported layout: its code (layout bits only), bytes per pixel and the
// two routines.
struct PixelLayout {
    PixelFormat code;
    int bytes;
    PixelLoadRoutine load;
    PixelStoreRoutine store;
};

// The layout of format (flag bits ignored), or null when it is not supported.
const PixelLayout *FindPixelLayout(PixelFormat format);

}  // namespace zu
