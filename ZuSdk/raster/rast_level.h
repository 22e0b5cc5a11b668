// Which instruction set the rasterizer's per-pixel loops use. The choice is
// made from the processor's features, so the 32-bit library still runs on a
// processor with MMX only.
#pragma once

namespace zu {

// Each level uses the loops of the levels below it where it has none of its
// own. AVX2 loops exist in the 64-bit build only.
enum RastLevel { kRastReference = 0, kRastSse2 = 1, kRastAvx2 = 2 };

// The best level the build and the processor offer.
constexpr RastLevel kRastTopLevel = kRastAvx2;

// The level in use: the best the processor has, never above the cap.
RastLevel RastLevelInUse();

// Caps the level (tests compare every variant with the reference); not
// thread-safe, for tests only.
void RastSetLevelCap(RastLevel cap);

}  // namespace zu
