// Which instruction set the rasterizer's per-pixel loops use. The choice is
// made from the processor feature word read when the library was loaded, so
// the 32-bit library still runs on a processor with MMX only.
#pragma once

namespace zu {

enum RastLevel { kRastReference = 0, kRastSse2 = 1 };

// The level in use: the best the processor has, never above the cap.
RastLevel RastLevelInUse();

// Caps the level (tests compare every variant with the reference); not
// thread-safe, for tests only.
void RastSetLevelCap(RastLevel cap);

}  // namespace zu
