// Sample buffers shared by both drawing paths: a destination row is drawn in
// runs of at most kRastRun pixels, sampled into these buffers and then
// composited.
#pragma once

#include "ZuSdk.h"

namespace zu {

constexpr int kRastRun = 64;

struct RastRunBuffers {
    WidePixel s1[kRastRun];
    WidePixel s2[kRastRun];
};

}  // namespace zu
