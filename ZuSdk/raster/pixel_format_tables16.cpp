// The constant tables of the two 16-bit loads, built by the compiler from the
// channel expansions. A 5- or 6-bit expansion only copies bits, so expanding
// the bits of one channel that a byte carries (the others zero) and ORing the
// two halves gives the expansion of the whole channel; green straddles the
// two bytes of both layouts.
#include "raster/pixel_format_routines.h"

namespace zu {

namespace {

constexpr uint16_t Expand5(uint32_t v)
{
    return static_cast<uint16_t>((v << 11) | (v << 6) | (v << 1) | (v >> 4));
}

constexpr uint16_t Expand6(uint32_t v)
{
    return static_cast<uint16_t>((v << 10) | (v << 4) | (v >> 2));
}

// Word bits: blue 0-4, green 5-9, red 10-14, alpha 15.
constexpr PixelExpandTables Make555()
{
    PixelExpandTables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        const uint32_t low = b, high = b << 8;
        t.entry[0][b] = WidePixel{{Expand5(low & 0x1F), Expand5((low >> 5) & 0x1F), 0, 0}};
        t.entry[1][b] = WidePixel{{0, Expand5((high >> 5) & 0x1F), Expand5((high >> 10) & 0x1F),
                                   static_cast<unsigned short>((high & 0x8000) ? 0xFFFF : 0)}};
    }
    return t;
}

// Word bits: blue 0-4, green 5-10, red 11-15; the high-byte entries carry the
// full alpha of a layout that has none.
constexpr PixelExpandTables Make565()
{
    PixelExpandTables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        const uint32_t low = b, high = b << 8;
        t.entry[0][b] = WidePixel{{Expand5(low & 0x1F), Expand6((low >> 5) & 0x3F), 0, 0}};
        t.entry[1][b] = WidePixel{{0, Expand6((high >> 5) & 0x3F), Expand5((high >> 11) & 0x1F),
                                   0xFFFF}};
    }
    return t;
}

}  // namespace

constexpr PixelExpandTables kPxf555Expand = Make555();
constexpr PixelExpandTables kPxf565Expand = Make565();

}  // namespace zu
