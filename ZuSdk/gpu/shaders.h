// The interlacer's GLSL, in source form.
#pragma once

namespace zu {

// A triangle that covers the viewport.
extern const char kInterlaceVertexShader[];

// The fragment shader's body; compiled after "#define ZU_ARRAY 1" for a
// texture array of views (without it for a quilt) and "#define ZU_FILTER F"
// for the way views are read: 0 whole pixels, 1 the grid walk, 2 the box
// filter.
extern const char kInterlaceFragmentShader[];

}  // namespace zu
