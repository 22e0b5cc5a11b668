// A view mask kept in memory: lock and unlock callbacks for ZuDisMaskGet
// that give the library a buffer of exactly the requested format, for the
// tools and benchmarks that composite through the mask or need only its
// coordinates. Header-only, on the public API alone, so that programs
// linked with the library's objects directly can use it too.
#pragma once

#include <cstddef>
#include <vector>

#include <ZuSdk.h>

namespace zutool {

// The texture the library writes through the callbacks.
struct MemoryMask {
    unsigned width = 0;
    unsigned height = 0;
    PixelFormat format = 0;
    int pitch = 0;                      // bytes from one row to the next
    std::vector<unsigned char> bytes;
    bool complete = false;              // unlocked without discard
};

// The largest texture a mask code and the row limit allow: 2^15 texels a
// row, one row per distinct window width. A lock asked for more is refused.
constexpr unsigned kMemoryMaskWidthMax = 32768;
constexpr unsigned kMemoryMaskHeightMax = 256;

// Lock callback; context is the MemoryMask. The release form (all pointers
// null) empties it.
inline int ZUCALL MemoryMaskLock(void *context, unsigned int, unsigned int width,
                                 unsigned int height, PixelFormat *format, void **bits,
                                 int *pitch)
{
    MemoryMask *mask = static_cast<MemoryMask *>(context);
    if (format == nullptr || bits == nullptr || pitch == nullptr) {
        *mask = MemoryMask();
        return 1;
    }
    const int bytesPerPixel = ZuPxfEmMM1(*format, nullptr);
    if (bytesPerPixel == 0 || width == 0 || height == 0 || width > kMemoryMaskWidthMax ||
        height > kMemoryMaskHeightMax)
        return 0;
    mask->width = width;
    mask->height = height;
    mask->format = *format;
    mask->pitch = static_cast<int>(width) * bytesPerPixel;
    mask->bytes.assign(static_cast<size_t>(mask->pitch) * height, 0);
    mask->complete = false;
    *bits = mask->bytes.data();
    *pitch = mask->pitch;
    return 1;
}

// Unlock callback; context is the MemoryMask. A discarded texture is
// emptied.
inline int ZUCALL MemoryMaskUnlock(void *context, unsigned int, int discard)
{
    MemoryMask *mask = static_cast<MemoryMask *>(context);
    if (discard)
        *mask = MemoryMask();
    else
        mask->complete = true;
    return 1;
}

}  // namespace zutool
