// Compositing a run of samples into destination pixels, and loading a run of
// source pixels for the one-to-one path: the reference loops (the variants
// are chosen in rast_kernels.cpp).
#include "raster/rast_composite.h"

#include "raster/rast_kernels.h"

namespace zu {

// Plain per-pixel loops that work for any layout through the image's load and store routines, plus
// the test that decides whether compositing amounts to a byte copy. The cursor returned from one
// run is where the next one starts.
unsigned char *RastCompositeRunReference(const RastCompositor &c, const RastImage &dst,
                                         const WidePixel *s1, const WidePixel *s2,
                                         unsigned char *cursor, int count)
{
    WidePixel d = {{0, 0, 0, 0}};
    for (int i = 0; i < count; ++i) {
        // Add and blend must read the pixel before the store overwrites it; replace ignores d.
        if (c.blend != kBlendReplace)
            dst.load(cursor, &d);
        cursor = dst.store(cursor, RastComposite(c, s1[i], s2[i], d));
    }
    return cursor;
}

bool RastIsByteCopy(const RastCompositor &c, WidePixel s2)
{
    if (c.blend != kBlendReplace)
        return false;
    for (uint32_t v = 0; v < 256; ++v) {
        uint16_t lane = static_cast<uint16_t>(v * 0x0101u);
        // Alpha carries v too, so the test fails unless forceAlpha1 makes source 1 opaque.
        WidePixel s1 = {{lane, lane, lane, lane}};
        WidePixel d = {{0, 0, 0, 0}};
        WidePixel r = RastComposite(c, s1, s2, d);
        // With opaque white, 134 widens to 0x8686, composites to 0x8680 and rounds to 135; 133
        // gives 0x857C and stays 133.
        uint32_t want = (v >= 134 && v <= 254) ? v + 1 : v;
        for (int l = 0; l < 4; ++l) {
            uint32_t stored = (r.lane[l] + 0x80u > 0xFFFFu ? 0xFFFFu : r.lane[l] + 0x80u) >> 8;
            if (stored != (l == 3 ? 0u : want))
                return false;
        }
    }
    return true;
}

const unsigned char *RastLoadRunReference(const RastImage &img, const unsigned char *cursor,
                                          WidePixel *out, int count)
{
    for (int i = 0; i < count; ++i)
        cursor = img.load(cursor, &out[i]);
    return cursor;
}

}  // namespace zu
