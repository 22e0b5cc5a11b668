// Load routines: one pixel of a layout into a WidePixel, cursor advanced.
// Channels are widened by repeating their bits (8-bit v becomes v * 0x0101);
// the 16-bit layouts take their expansions from two table lookups.
#include <cstring>

#include "raster/pixel_format_routines.h"

// Lane 0 is the lowest-addressed word of a WidePixel.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "lanes are packed little-endian");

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

// The four lanes are written as one 64-bit value, so a caller that next reads
// the pixel as a whole does not wait on four separate narrow writes.
inline void Set(WidePixel *p, uint64_t b, uint64_t g, uint64_t r, uint64_t a)
{
    const uint64_t v = b | g << 16 | r << 32 | a << 48;
    std::memcpy(p, &v, sizeof v);
}

inline const unsigned char *Load16(const PixelExpandTables &t, const unsigned char *s,
                                   WidePixel *p)
{
    uint64_t lo, hi;
    std::memcpy(&lo, &t.entry[0][s[0]], sizeof lo);
    std::memcpy(&hi, &t.entry[1][s[1]], sizeof hi);
    const uint64_t v = lo | hi;
    std::memcpy(p, &v, sizeof v);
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
