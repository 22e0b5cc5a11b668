// Sample buffers shared by both drawing paths: a destination row is drawn in
// runs of at most kRastRun pixels, sampled into these buffers and then
// composited.
#pragma once

#include "ZuSdk.h"

namespace zu {

// Long enough that the per-run set-up of the samplers and loops (variant
// choice, fraction registers, tap weights) costs little per pixel; the two
// buffers take 4 KiB of stack.
constexpr int kRastRun = 256;

struct RastRunBuffers {
    WidePixel s1[kRastRun];
    WidePixel s2[kRastRun];
};

}  // namespace zu
