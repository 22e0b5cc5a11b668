// Per-pixel compositing of the rasterizer: the product of the two samples,
// weighted by its alpha, replaces, is added to or is blended over the
// destination. Fixed-point on four 16-bit lanes; alpha is written as 0.
#pragma once

#include <cstdint>

#include "ZuSdk.h"
#include "raster/rast_quad.h"
#include "raster/sampler.h"

namespace zu {

inline uint16_t SatLane(uint32_t v) { return static_cast<uint16_t>(v > 0xFFFFu ? 0xFFFFu : v); }

// The composited pixel from samples s1, s2 and (for add and blend) the
// destination pixel d.
inline WidePixel RastComposite(const RastCompositor &c, WidePixel s1, WidePixel s2, WidePixel d)
{
    if (c.forceAlpha1)
        s1.lane[3] = 0xFFFF;
    if (c.forceAlpha2)
        s2.lane[3] = 0xFFFF;
    uint32_t prod[4];
    for (int l = 0; l < 4; ++l)
        prod[l] = ((static_cast<uint32_t>(s1.lane[l] >> 1) * (s2.lane[l] >> 1)) >> 16) << 1;
    uint32_t alpha = prod[3];
    WidePixel r;
    for (int l = 0; l < 4; ++l) {
        uint32_t p = ((prod[l] * alpha) >> 16) << 1;
        uint32_t v;
        switch (c.blend) {
        case kBlendReplace:
            v = p << 1;
            break;
        case kBlendAdd:
            v = ((static_cast<uint32_t>(d.lane[l]) >> 1) << 1) + (p << 1);
            break;
        default: {
            uint32_t kept = (((static_cast<uint32_t>(d.lane[l]) >> 1) * (0x7FFFu - alpha)) >> 16) << 1;
            v = (kept << 1) + (p << 1);
            break;
        }
        }
        r.lane[l] = SatLane(v);
    }
    r.lane[3] = 0;
    return r;
}

// Composites count pixels from the sample runs s1 and s2 into the destination
// starting at cursor; returns the cursor behind the last pixel. Picks the
// fastest variant the processor allows.
unsigned char *RastCompositeRun(const RastCompositor &c, const RastImage &dst,
                                const WidePixel *s1, const WidePixel *s2,
                                unsigned char *cursor, int count);
// The same through the reference arithmetic only.
unsigned char *RastCompositeRunReference(const RastCompositor &c, const RastImage &dst,
                                         const WidePixel *s1, const WidePixel *s2,
                                         unsigned char *cursor, int count);

// Composites count pixels of a 32-bit BGRA source run with one constant
// source-2 sample into a 32-bit BGRA destination run, straight from memory to
// memory; false (nothing done) when the level in use has no such loop.
bool RastCompositeBgra32Constant(const RastCompositor &c, const unsigned char *src,
                                 WidePixel s2, unsigned char *dst, int count);

// Composites count pixels of a 32-bit BGRA source row with the source-2 run
// s2 into a 32-bit BGRA destination row, reading the source straight from
// memory; false (nothing done) when the level in use has no such loop.
bool RastCompositeBgra32Row(const RastCompositor &c, const unsigned char *src,
                            const WidePixel *s2, unsigned char *dst, int count);

// Composites into a 32-bit BGRA destination row with source 1 from the
// 32-bit BGRA bytes s1Bytes when set, else from the samples s1, and source 2
// sampled from s2 in the same loop, for a bilinear s2 over a pair table that
// covers it. Does as many of the count pixels as the processor and s2 allow
// (possibly none), advances s2 past them and returns how many.
int RastCompositeFusedBgra32(const RastCompositor &c, const unsigned char *s1Bytes,
                             const WidePixel *s1, GridSampler *s2, unsigned char *dst, int count);

// Composites count pixels into a 32-bit BGRA, 64-bit BGRA or 64-bit RGBA
// destination row with source 1 from the 32-bit BGRA or RGBA row s1Bytes
// (format s1Format) when set, else from the samples s1, and source 2 sampled
// from s2 in the same loop, for a nearest or linear-along-u s2 (and, where
// the level has such a loop, a bilinear one) over a pair table that covers
// it. Does all count pixels, or none when the level in use or the formats
// and s2 do not allow it; advances s2 past them and returns how many.
int RastCompositePattern(const RastCompositor &c, PixelFormat s1Format,
                         const unsigned char *s1Bytes, const WidePixel *s1, GridSampler *s2,
                         PixelFormat dstFormat, unsigned char *dst, int count);

// True when replacing a 32-bit BGRA destination with a 32-bit BGRA source
// times the constant sample s2 gives, per colour byte v, v + 1 for v from 134
// to 254 and v otherwise, and alpha 0: the plain copy of an opaque white
// pattern, which then runs on bytes. Checked against the reference
// arithmetic for every byte value.
bool RastIsByteCopy(const RastCompositor &c, WidePixel s2);

// The byte copy above: count pixels from src to dst; false (nothing done)
// when the level in use has no such loop.
bool RastByteCopyBgra32(const unsigned char *src, unsigned char *dst, int count);

// Loads count consecutive pixels of img starting at cursor; returns the
// cursor behind them.
const unsigned char *RastLoadRun(const RastImage &img, const unsigned char *cursor,
                                 WidePixel *out, int count);

}  // namespace zu
