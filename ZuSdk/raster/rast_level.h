// Which instruction set the rasterizer's per-pixel loops use. The choice is
// made from the processor's features, so the 32-bit library still runs on a
// processor with MMX only; rast_kernels.h holds the loops of each level.
#pragma once

namespace zu {

// Each level uses the loops of the levels below it where it has none of its
// own. AVX2 loops exist where platform/simd.h says (64-bit builds).
enum RastLevel { kRastReference = 0, kRastSse2 = 1, kRastAvx2 = 2 };

// The highest level there is; a build or processor may offer less.
constexpr RastLevel kRastTopLevel = kRastAvx2;

// The level in use: the best the processor has, never above the cap.
RastLevel RastLevelInUse();

// Caps the level (tests compare every variant with the reference); not
// thread-safe, for tests only.
void RastSetLevelCap(RastLevel cap);

}  // namespace zu
