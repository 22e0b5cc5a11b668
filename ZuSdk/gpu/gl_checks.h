// Line numbers of the GPU interlacer's trace entries (module ZuGl), as the
// public header documents them.
#pragma once

#include <cstdint>

namespace zu {

constexpr uint32_t kGlNewArguments = 31;
constexpr uint32_t kGlNewContext = 34;
constexpr uint32_t kGlNewMemory = 36;
constexpr uint32_t kGlNewObjects = 38;
constexpr uint32_t kGlNewMask = 40;
constexpr uint32_t kGlDrawArguments = 51;
constexpr uint32_t kGlDrawContext = 54;
constexpr uint32_t kGlDrawTexture = 57;
constexpr uint32_t kGlDrawMask = 60;
constexpr uint32_t kGlDrawMemory = 62;
constexpr uint32_t kGlDrawProgram = 64;

}  // namespace zu
