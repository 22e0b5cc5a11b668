// Compositing into 32-bit BGRA with AVX2 (64-bit build only).
#pragma once

#include "raster/rast_quad.h"
#include "raster/sampler.h"

namespace zu {

// Composites the first count rounded down to a multiple of eight pixels, as
// the SSE2 direct loop does (source 1 from the bytes s1Bytes when set, else
// from the samples s1), and returns how many it did. Only called when the
// processor has AVX2.
int RastDirectAvx2(const RastCompositor &c, const unsigned char *s1Bytes, const WidePixel *s1,
                   const WidePixel *s2, unsigned char *dst, int count);

// As RastDirectAvx2, but with source 2 taken from the bilinear grid sampler
// s2, sampled and composited in one loop: does the first count rounded down
// to a multiple of eight pixels, advances s2 past them and returns how many
// it did. Does nothing (returns 0) unless s2 is a bilinear walk over a pair
// table covering its wrap masks. Only called when the processor has AVX2.
int RastFusedPairsAvx2(const RastCompositor &c, const unsigned char *s1Bytes, const WidePixel *s1,
                       GridSampler *s2, unsigned char *dst, int count);

}  // namespace zu
