/*
 * Splits the phase range 0 to 1 into equal windows, has the library write the mask for them into
 * memory, and reads back where each view samples that mask. BuildMask and ViewCoordinates both
 * take their windows from Boundaries, so they must be given the same viewCount to speak of the
 * same views.
 */
#include "view_mask.h"

#include <cmath>
#include <cstdio>

#include "trace_text.h"

namespace zi {
namespace {

// Phase boundaries of viewCount equal windows; the last is exactly 1.
std::vector<float> Boundaries(unsigned viewCount)
{
    std::vector<float> list(viewCount + 1);
    // Four views give 0, 0.25, 0.5, 0.75 and 1. Neighbouring windows share one float value, so
    // rounding leaves no gap or overlap between them.
    for (unsigned i = 0; i <= viewCount; ++i)
        list[i] = static_cast<float>(static_cast<double>(i) / viewCount);
    return list;
}

} // namespace

bool BuildMask(ZuHandle *handle, unsigned width, unsigned height, unsigned viewCount,
               unsigned distance, MaskImage *mask, std::string *error)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float corners[8] = {0, 0, w, 0, 0, h, w, h};
    std::vector<float> list = Boundaries(viewCount);
    const float *lists[1] = {list.data()};
    // Counts windows, not boundaries: the list holds one entry more.
    unsigned counts[1] = {viewCount};
    zutool::ClearTrace();
    if (!ZuDisMaskGet(handle, corners, 1, counts, lists, zutool::MemoryMaskLock, mask,
                      zutool::MemoryMaskUnlock, mask,
                      distance)) {
        *error = "the view mask cannot be built\n" + zutool::TraceText();
        return false;
    }
    // A successful return is not enough; the callbacks must also have left a complete, non-empty
    // image.
    if (!mask->complete || mask->bytes.empty()) {
        *error = "the library gave no view mask";
        return false;
    }
    return true;
}

bool ViewCoordinates(ZuHandle *handle, unsigned index, unsigned viewCount, float quad[8],
                     std::string *error)
{
    std::vector<float> list = Boundaries(viewCount);
    float tex[8];
    unsigned slot = 0;
    zutool::ClearTrace();
    // Needs index below viewCount, since the window's end is read from index + 1.
    if (!ZuDisMaskUse(handle, list[index], list[index + 1], tex, &slot)) {
        *error = "no mask coordinates for view " + std::to_string(index + 1) + "\n" + zutool::TraceText();
        return false;
    }
    for (float value : tex) {
        if (!std::isfinite(value)) {
            *error = "the display's geometry gives no finite mask coordinates";
            return false;
        }
    }
    // The pattern repeats with period 1 across: whole periods are taken off so
    // that the sampled coordinates stay small.
    float lowest = std::fmin(std::fmin(tex[0], tex[2]), std::fmin(tex[4], tex[6]));
    // One shift serves all four corners, which keeps their differences: 2.25 and 3.5 become 0.25
    // and 1.5. Wrapping each corner by itself would change the slope across the picture.
    float shift = std::floor(lowest);
    for (int k = 0; k < 4; ++k) {
        quad[2 * k] = tex[2 * k] - shift;
        quad[2 * k + 1] = tex[2 * k + 1];
    }
    return true;
}

std::string FormatName(PixelFormat format)
{
    // The low 20 bits are ignored in choosing a name, but the fallback prints the whole value.
    switch (format & 0xFFF00000u) {
    case Pxf555: return "16-bit 5-5-5 (5 bits each of blue, green, red)";
    case Pxf565: return "16-bit 5-6-5 (blue, green, red)";
    case PxfBgr24: return "24-bit BGR (a byte each of blue, green, red)";
    case PxfBgra32: return "32-bit BGRA";
    case PxfRgba32: return "32-bit RGBA";
    case PxfArgb32: return "32-bit ARGB";
    default: {
        char code[32];
        std::snprintf(code, sizeof code, "pixel layout 0x%08X", format);
        return code;
    }
    }
}

void ReleaseMask(ZuHandle *handle, MaskImage *mask)
{
    ZuDisMaskGet(handle, nullptr, 0, nullptr, nullptr, zutool::MemoryMaskLock, mask,
                 zutool::MemoryMaskUnlock, mask, 0);
}

} // namespace zi
