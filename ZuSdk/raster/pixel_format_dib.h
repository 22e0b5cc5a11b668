// The Windows device-independent bitmap records that ZuPxfFrom reads, laid
// out exactly as BITMAPINFOHEADER and DIBSECTION (LONG and DWORD are 32 bits
// on every Windows target, the two handle fields pointer-sized), so the
// portable code needs no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zu {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

struct DibInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct DibBitmap {
    int32_t bmType;
    int32_t bmWidth;
    int32_t bmHeight;
    int32_t bmWidthBytes;
    uint16_t bmPlanes;
    uint16_t bmBitsPixel;
    void *bmBits;
};

struct DibSection {
    DibBitmap dsBm;
    DibInfoHeader dsBmih;
    uint32_t dsBitfields[3];  // red, green, blue masks
    void *dshSection;
    uint32_t dsOffset;
};

static_assert(sizeof(DibInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(offsetof(DibInfoHeader, biPlanes) == 12 && offsetof(DibInfoHeader, biHeight) == 8 &&
                  offsetof(DibInfoHeader, biCompression) == 16,
              "BITMAPINFOHEADER field offsets");
static_assert(offsetof(DibSection, dsBmih) == (sizeof(void *) == 4 ? 24 : 32),
              "DIBSECTION header offset");
static_assert(offsetof(DibSection, dsBitfields) == offsetof(DibSection, dsBmih) + 40,
              "DIBSECTION masks follow the header");

}  // namespace zu
