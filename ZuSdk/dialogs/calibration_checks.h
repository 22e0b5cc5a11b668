// The check numbers of the calibration window and its pictures (module
// ZuDisDlg), as hosts read them in trace text ("check N failed"): fixed
// numbers, not source lines.
#pragma once

#include <cstdint>

namespace zu {

constexpr uint32_t kCalSurface = 189;       // device context, pixel format, rendering context
constexpr uint32_t kCalFont = 209;          // the font display lists
constexpr uint32_t kCalDisplay = 239;       // display handle, mask record, its info
constexpr uint32_t kCalMask = 276;          // usage and mask build before a paint
constexpr uint32_t kCalViewMask = 393;      // a view window without mask
// Texture coordinates of the four vertices of a band's left and right quads.
constexpr uint32_t kCalLeftQuad[4] = {428, 434, 440, 446};
constexpr uint32_t kCalRightQuad[4] = {454, 460, 466, 472};
// Native build: no OpenGL to make textures with.
constexpr uint32_t kCalNoOpenGl = 0;

}  // namespace zu
