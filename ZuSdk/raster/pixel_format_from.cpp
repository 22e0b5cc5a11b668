// ZuPxfFrom: the PixelFormat of a device-independent bitmap description.
#include <cstring>

#include "raster/pixel_format.h"
#include "raster/pixel_format_dib.h"

namespace zu {

namespace {

constexpr int kKindDibSection = 1;
constexpr int kKindInfoHeader = 2;

bool MasksAre(const unsigned char *section, uint32_t red, uint32_t green, uint32_t blue)
{
    uint32_t masks[3];
    std::memcpy(masks, section + offsetof(DibSection, dsBitfields), sizeof masks);
    return masks[0] == red && masks[1] == green && masks[2] == blue;
}

// Kind 1: the header decides, and the bit-field masks where the compression
// says they apply.
PixelFormat FromDibSection(const DibInfoHeader &h, const unsigned char *section)
{
    switch (h.biBitCount) {
    case 16:
        if (h.biCompression == kBiRgb)
            return Pxf555;
        if (h.biCompression == kBiBitfields) {
            if (MasksAre(section, 0x7C00, 0x03E0, 0x001F))
                return Pxf555;
            if (MasksAre(section, 0xF800, 0x07E0, 0x001F))
                return Pxf565;
        }
        return 0;
    case 24:
        return h.biCompression == kBiRgb ? PxfBgr24 : 0;
    case 32:
        if (h.biCompression == kBiRgb)
            return PxfBgra32;
        if (h.biCompression == kBiBitfields && MasksAre(section, 0xFF0000, 0xFF00, 0xFF))
            return PxfBgra32;
        return 0;
    default:
        return 0;
    }
}

// Kind 2: a header alone carries no masks, so bit fields of 16 bits are taken
// as 5-6-5 and the compression of 24 and 32 bits is not looked at.
PixelFormat FromInfoHeader(const DibInfoHeader &h)
{
    switch (h.biBitCount) {
    case 16:
        if (h.biCompression == kBiRgb)
            return Pxf555;
        return h.biCompression == kBiBitfields ? Pxf565 : 0;
    case 24:
        return PxfBgr24;
    case 32:
        return PxfBgra32;
    default:
        return 0;
    }
}

}  // namespace

}  // namespace zu

extern "C" ZUAPI PixelFormat ZUCALL ZuPxfFrom(int kind, const void *description)
{
    using namespace zu;
    if (!description || (kind != kKindDibSection && kind != kKindInfoHeader))
        return 0;
    const unsigned char *bytes = static_cast<const unsigned char *>(description);
    const unsigned char *headerBytes =
        kind == kKindDibSection ? bytes + offsetof(DibSection, dsBmih) : bytes;
    DibInfoHeader h;
    std::memcpy(&h, headerBytes, sizeof h);
    if (h.biPlanes != 1)
        return 0;
    const PixelFormat format =
        kind == kKindDibSection ? FromDibSection(h, bytes) : FromInfoHeader(h);
    if (format && h.biHeight > 0)
        return format | PxfBottomUp;
    return format;
}
