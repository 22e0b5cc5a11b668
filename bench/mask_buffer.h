// A view mask kept in memory, written by the library through lock and
// unlock callbacks of ZuDisMaskGet as the interlacing tool's: the buffer
// gets exactly the requested format.
#pragma once

#include <vector>

#include "ZuSdk.h"

namespace zubench {

struct Mask {
    unsigned width = 0, height = 0;
    PixelFormat format = 0;
    int pitch = 0;
    std::vector<unsigned char> bytes;
};

inline int ZUCALL MaskLock(void *context, unsigned int, unsigned int width, unsigned int height,
                           PixelFormat *format, void **bits, int *pitch)
{
    Mask *m = static_cast<Mask *>(context);
    if (format == nullptr || bits == nullptr || pitch == nullptr)
        return 1;
    const int bytes = ZuPxfEmMM1(*format, nullptr);
    if (bytes == 0)
        return 0;
    m->width = width;
    m->height = height;
    m->format = *format;
    m->pitch = static_cast<int>(width) * bytes;
    m->bytes.assign(static_cast<size_t>(m->pitch) * height, 0);
    *bits = m->bytes.data();
    *pitch = m->pitch;
    return 1;
}

inline int ZUCALL MaskUnlock(void *, unsigned int, int) { return 1; }

} // namespace zubench
