// The per-format load and store routines and the constant tables of the
// 16-bit loads. Reached by code outside raster/ only through the lookup in
// pixel_format.h.
#pragma once

#include "raster/pixel_format.h"

namespace zu {

// Index 0: the pixel word's low byte, 1: its high byte; each entry holds the
// expansions of the channel bits that byte carries, so the two entries of a
// word OR to its whole pixel.
struct PixelExpandTables {
    WidePixel entry[2][256];
};
extern const PixelExpandTables kPxf555Expand;
extern const PixelExpandTables kPxf565Expand;

const unsigned char *ZUCALL LoadPxf555(const unsigned char *s, WidePixel *p);
const unsigned char *ZUCALL LoadPxf565(const unsigned char *s, WidePixel *p);
const unsigned char *ZUCALL LoadPxfBgr24(const unsigned char *s, WidePixel *p);
const unsigned char *ZUCALL LoadPxfBgra32(const unsigned char *s, WidePixel *p);
const unsigned char *ZUCALL LoadPxfRgba32(const unsigned char *s, WidePixel *p);
const unsigned char *ZUCALL LoadPxfArgb32(const unsigned char *s, WidePixel *p);
const unsigned char *ZUCALL LoadPxfBgra64(const unsigned char *s, WidePixel *p);
const unsigned char *ZUCALL LoadPxfRgba64(const unsigned char *s, WidePixel *p);
const unsigned char *ZUCALL LoadPxfArgb64(const unsigned char *s, WidePixel *p);

unsigned char *ZUCALL StorePxf555(unsigned char *d, WidePixel p);
unsigned char *ZUCALL StorePxf565(unsigned char *d, WidePixel p);
unsigned char *ZUCALL StorePxfBgr24(unsigned char *d, WidePixel p);
unsigned char *ZUCALL StorePxfBgra32(unsigned char *d, WidePixel p);
unsigned char *ZUCALL StorePxfRgba32(unsigned char *d, WidePixel p);
unsigned char *ZUCALL StorePxfArgb32(unsigned char *d, WidePixel p);
unsigned char *ZUCALL StorePxfBgra64(unsigned char *d, WidePixel p);
unsigned char *ZUCALL StorePxfRgba64(unsigned char *d, WidePixel p);
unsigned char *ZUCALL StorePxfArgb64(unsigned char *d, WidePixel p);

}  // namespace zu
