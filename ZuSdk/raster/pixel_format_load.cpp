// Load routines: one pixel of a layout into a WidePixel, cursor advanced.
// Channels are widened by repeating their bits (8-bit v becomes v * 0x0101);
// the 16-bit layouts take their expansions from two table lookups.
#include "raster/pixel_format_routines.h"

namespace zu {

namespace {

inline unsigned short Widen8(unsigned char v)
{
    return static_cast<unsigned short>(v * 0x0101u);
}

inline unsigned short Word(const unsigned char *s)
{
    return static_cast<unsigned short>(s[0] | (s[1] << 8));
}

inline void Set(WidePixel *p, unsigned short b, unsigned short g, unsigned short r,
                unsigned short a)
{
    p->lane[kLaneBlue] = b;
    p->lane[kLaneGreen] = g;
    p->lane[kLaneRed] = r;
    p->lane[kLaneAlpha] = a;
}

inline const unsigned char *Load16(const PixelExpandTables &t, const unsigned char *s,
                                   WidePixel *p)
{
    const WidePixel &lo = t.entry[0][s[0]];
    const WidePixel &hi = t.entry[1][s[1]];
    Set(p, static_cast<unsigned short>(lo.lane[0] | hi.lane[0]),
        static_cast<unsigned short>(lo.lane[1] | hi.lane[1]),
        static_cast<unsigned short>(lo.lane[2] | hi.lane[2]),
        static_cast<unsigned short>(lo.lane[3] | hi.lane[3]));
    return s + 2;
}

}  // namespace

const unsigned char *ZUCALL LoadPxf555(const unsigned char *s, WidePixel *p)
{
    return Load16(kPxf555Expand, s, p);
}

const unsigned char *ZUCALL LoadPxf565(const unsigned char *s, WidePixel *p)
{
    return Load16(kPxf565Expand, s, p);
}

const unsigned char *ZUCALL LoadPxfBgr24(const unsigned char *s, WidePixel *p)
{
    Set(p, Widen8(s[0]), Widen8(s[1]), Widen8(s[2]), 0xFFFF);
    return s + 3;
}

const unsigned char *ZUCALL LoadPxfBgra32(const unsigned char *s, WidePixel *p)
{
    Set(p, Widen8(s[0]), Widen8(s[1]), Widen8(s[2]), Widen8(s[3]));
    return s + 4;
}

const unsigned char *ZUCALL LoadPxfRgba32(const unsigned char *s, WidePixel *p)
{
    Set(p, Widen8(s[2]), Widen8(s[1]), Widen8(s[0]), Widen8(s[3]));
    return s + 4;
}

const unsigned char *ZUCALL LoadPxfArgb32(const unsigned char *s, WidePixel *p)
{
    Set(p, Widen8(s[3]), Widen8(s[2]), Widen8(s[1]), Widen8(s[0]));
    return s + 4;
}

const unsigned char *ZUCALL LoadPxfBgra64(const unsigned char *s, WidePixel *p)
{
    Set(p, Word(s), Word(s + 2), Word(s + 4), Word(s + 6));
    return s + 8;
}

const unsigned char *ZUCALL LoadPxfRgba64(const unsigned char *s, WidePixel *p)
{
    Set(p, Word(s + 4), Word(s + 2), Word(s), Word(s + 6));
    return s + 8;
}

const unsigned char *ZUCALL LoadPxfArgb64(const unsigned char *s, WidePixel *p)
{
    Set(p, Word(s + 6), Word(s + 4), Word(s + 2), Word(s));
    return s + 8;
}

}  // namespace zu
