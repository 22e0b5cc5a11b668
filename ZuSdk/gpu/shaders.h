// The interlacer's GLSL, in source form.
#pragma once

namespace zu {

// A triangle that covers the viewport.
extern const char kInterlaceVertexShader[];

// The fragment shader's body; compiled after the line "#define ZU_ARRAY 1"
// for a texture array of views, or as it is for a quilt.
extern const char kInterlaceFragmentShader[];

}  // namespace zu
