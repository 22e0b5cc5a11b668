// Store routines: one WidePixel into a layout, cursor advanced. A lane is
// narrowed by adding its rounding constant, saturating at 0xFFFF, and keeping
// the top bits (LaneNarrowing). The alpha bit of Pxf555 is the lane's top
// bit, without rounding. 16-bit words are written unchanged.
#include "raster/pixel_format_routines.h"

namespace zu {

namespace {

// Goes through the shared lane narrowing, so a lane near the top saturates to 0xFF instead of
// wrapping to 0 when the rounding constant is added.
inline unsigned char Narrow8(unsigned short w)
{
    return static_cast<unsigned char>(NarrowLane(w, kNarrow8));
}

// Writes the low byte first whatever the host's byte order, so 0x7C00 becomes the bytes 00 7C, and
// needs no alignment of d. Bits of w above 15 are dropped.
inline unsigned char *PutWord(unsigned char *d, unsigned w)
{
    d[0] = static_cast<unsigned char>(w);
    d[1] = static_cast<unsigned char>(w >> 8);
    return d + 2;
}

}  // namespace

unsigned char *ZUCALL StorePxf555(unsigned char *d, WidePixel p)
{
    // The fields can be ORed because each narrowed lane fits its width. Full red with full alpha
    // gives 31 << 10 | 0x8000 = 0xFC00; an alpha lane of 0x7FFF stores 0.
    const unsigned w = NarrowLane(p.lane[kLaneBlue], kNarrow5)
        | NarrowLane(p.lane[kLaneGreen], kNarrow5) << 5
        | NarrowLane(p.lane[kLaneRed], kNarrow5) << 10
        | (p.lane[kLaneAlpha] & 0x8000u);
    return PutWord(d, w);
}

unsigned char *ZUCALL StorePxf565(unsigned char *d, WidePixel p)
{
    // Green's sixth bit moves red up to bit 11 and leaves no room for alpha, which is dropped;
    // LoadPxf565 reads it back as 0xFFFF.
    const unsigned w = NarrowLane(p.lane[kLaneBlue], kNarrow5)
        | NarrowLane(p.lane[kLaneGreen], kNarrow6) << 5
        | NarrowLane(p.lane[kLaneRed], kNarrow5) << 11;
    return PutWord(d, w);
}

unsigned char *ZUCALL StorePxfBgr24(unsigned char *d, WidePixel p)
{
    // Alpha is dropped, and no fourth byte is touched, as it belongs to the next pixel.
    d[0] = Narrow8(p.lane[kLaneBlue]);
    d[1] = Narrow8(p.lane[kLaneGreen]);
    d[2] = Narrow8(p.lane[kLaneRed]);
    return d + 3;
}

unsigned char *ZUCALL StorePxfBgra32(unsigned char *d, WidePixel p)
{
    d[0] = Narrow8(p.lane[kLaneBlue]);
    d[1] = Narrow8(p.lane[kLaneGreen]);
    d[2] = Narrow8(p.lane[kLaneRed]);
    d[3] = Narrow8(p.lane[kLaneAlpha]);
    return d + 4;
}

unsigned char *ZUCALL StorePxfRgba32(unsigned char *d, WidePixel p)
{
    d[0] = Narrow8(p.lane[kLaneRed]);
    d[1] = Narrow8(p.lane[kLaneGreen]);
    d[2] = Narrow8(p.lane[kLaneBlue]);
    d[3] = Narrow8(p.lane[kLaneAlpha]);
    return d + 4;
}

unsigned char *ZUCALL StorePxfArgb32(unsigned char *d, WidePixel p)
{
    d[0] = Narrow8(p.lane[kLaneAlpha]);
    d[1] = Narrow8(p.lane[kLaneRed]);
    d[2] = Narrow8(p.lane[kLaneGreen]);
    d[3] = Narrow8(p.lane[kLaneBlue]);
    return d + 4;
}

unsigned char *ZUCALL StorePxfBgra64(unsigned char *d, WidePixel p)
{
    // Nothing is narrowed, so LoadPxfBgra64 gets back the exact lanes.
    PutWord(d, p.lane[kLaneBlue]);
    PutWord(d + 2, p.lane[kLaneGreen]);
    PutWord(d + 4, p.lane[kLaneRed]);
    PutWord(d + 6, p.lane[kLaneAlpha]);
    return d + 8;
}

unsigned char *ZUCALL StorePxfRgba64(unsigned char *d, WidePixel p)
{
    PutWord(d, p.lane[kLaneRed]);
    PutWord(d + 2, p.lane[kLaneGreen]);
    PutWord(d + 4, p.lane[kLaneBlue]);
    PutWord(d + 6, p.lane[kLaneAlpha]);
    return d + 8;
}

unsigned char *ZUCALL StorePxfArgb64(unsigned char *d, WidePixel p)
{
    // Word order is the reverse of BGRA, matching the offsets in LoadPxfArgb64.
    PutWord(d, p.lane[kLaneAlpha]);
    PutWord(d + 2, p.lane[kLaneRed]);
    PutWord(d + 4, p.lane[kLaneGreen]);
    PutWord(d + 6, p.lane[kLaneBlue]);
    return d + 8;
}

}  // namespace zu
