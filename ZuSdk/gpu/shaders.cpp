// The interlacer's shaders. The fragment shader computes, for one picture
// pixel, what the CPU composite adds into it: for every view window whose
// mask coverage reaches one of the pixel's sub-pixels, the view's sample
// times the mask's, with the composite's 16-bit integer arithmetic, summed
// and rounded to 8 bits. The windows are found from the first window's mask
// position and the window spacing, so the cost follows the number of windows
// that touch a pixel, not the number of views.
#include "gpu/shaders.h"

namespace zu {

const char kInterlaceVertexShader[] = R"(#version 330 core
void main()
{
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

const char kInterlaceFragmentShader[] = R"(
// Row table, one row per picture row (see row_table.h): texel 0 first and
// last column and filter, 1 the view's grid walk, 2 and 3 its box walk,
// 4 + k the mask walk of window k.
uniform isampler2D rowTable;
// The view mask's row as the composite reads it: 16-bit lanes.
uniform usampler2D maskLanes;
// The box filter's position and half-width at each column.
uniform sampler2D columnWalk;
#ifdef ZU_ARRAY
uniform sampler2DArray views;
#else
uniform sampler2D views;
#endif
uniform ivec4 place;         // the picture in window coordinates: x, y, width, height
uniform int windowCount;
uniform int maskWidth;       // texels, a power of two
uniform int reach;           // most windows that can touch one pixel
uniform float supportStart;  // mask texels where a non-zero sample can start
uniform float supportLength; // and how far it runs
uniform float spacing;       // mask texels from one window to the next
uniform int direction;       // +1: window k + 1 lies spacing after window k; -1 before
uniform int reverse;         // window k shows view windowCount - 1 - k
uniform ivec4 quilt;         // columns, rows, 1 when view 1 is at the top
uniform ivec2 tileSize;      // quilt tile in texels
uniform ivec4 viewRect;      // the view in its layer or tile: left, bottom, width, height
out vec4 colour;

const int kRowWindows = 4;

// A view's pixel (column, row counted from its top) as 16-bit lanes.
uvec3 Texel(int view, ivec2 at)
{
    ivec2 t = ivec2(viewRect.x + at.x, viewRect.y + viewRect.w - 1 - at.y);
#ifdef ZU_ARRAY
    vec4 c = texelFetch(views, ivec3(t, view), 0);
#else
    int row = view / quilt.x;
    int fromBottom = quilt.z != 0 ? quilt.y - 1 - row : row;
    t += ivec2(view - row * quilt.x, fromBottom) * tileSize;
    vec4 c = texelFetch(views, t, 0);
#endif
    return uvec3(clamp(c.rgb, 0.0, 1.0) * 255.0 + 0.5) * 257u;
}

// Two taps blended by a 15-bit fraction, from halved lanes.
uvec3 Linear(uvec3 p0, uvec3 p1, uint f)
{
    uint g = 0x7FFFu - f;
    return min((((g * p0) >> 16) << 2) + (((f * p1) >> 16) << 2), uvec3(0xFFFFu));
}

int Index(uint tap, int last) { return clamp(int(tap) >> 16, 0, last); }

// The view sampled on the grid: nearest, linear along one axis or bilinear,
// as the fractions of its walk say.
uvec3 Grid(int view, ivec4 walk, int x)
{
    uint u = uint(walk.x) + uint(walk.z) * uint(x + 1);
    uint v = uint(walk.y) + uint(walk.w) * uint(x + 1);
    bool uf = ((walk.x | walk.z) & 0xFFFF) != 0;
    bool vf = ((walk.y | walk.w) & 0xFFFF) != 0;
    ivec2 last = viewRect.zw - 1;
    if (!uf && !vf)
        return Texel(view, ivec2(Index(u, last.x), Index(v, last.y)));
    if (!vf) {
        int r = Index(v + 0x8000u, last.y);
        return Linear(Texel(view, ivec2(Index(u, last.x), r)) >> 1,
                      Texel(view, ivec2(Index(u + 0xFFFFu, last.x), r)) >> 1, (u & 0xFFFFu) >> 1);
    }
    if (!uf) {
        int c = Index(u + 0x8000u, last.x);
        return Linear(Texel(view, ivec2(c, Index(v, last.y))) >> 1,
                      Texel(view, ivec2(c, Index(v + 0xFFFFu, last.y))) >> 1, (v & 0xFFFFu) >> 1);
    }
    int c0 = Index(u, last.x), c1 = Index(u + 0xFFFFu, last.x);
    int r0 = Index(v, last.y), r1 = Index(v + 0xFFFFu, last.y);
    uvec3 t0 = Texel(view, ivec2(c0, r0)) >> 1, t1 = Texel(view, ivec2(c1, r0)) >> 1;
    uvec3 t2 = Texel(view, ivec2(c1, r1)) >> 1, t3 = Texel(view, ivec2(c0, r1)) >> 1;
    uint fu = (u & 0xFFFFu) >> 1, gu = 0x7FFFu - fu;
    uint fv = (v & 0xFFFFu) >> 1, gv = 0x7FFFu - fv;
    uvec3 top = ((gu * t0) >> 16) + ((fu * t1) >> 16);
    uvec3 bottom = ((gu * t3) >> 16) + ((fu * t2) >> 16);
    return min((((top * gv) >> 16) << 3) + (((bottom * fv) >> 16) << 3), uvec3(0xFFFFu));
}

// The view averaged over a box around the sample, each pixel weighted by
// the inverse square of its distance, as a shrinking view is read.
uvec3 Box(int view, ivec4 at, ivec4 size, int x, int steps)
{
    // Along a row of the picture only u and its half-width change.
    float k = float(steps);
    vec2 walk = texelFetch(columnWalk, ivec2(x, 0), 0).rg;
    float u = walk.x, hu = walk.y;
    float v = intBitsToFloat(at.z) + intBitsToFloat(at.w) * k;
    float hv = intBitsToFloat(size.z) + intBitsToFloat(size.w) * k;
    ivec2 last = viewRect.zw - 1;
    int x0 = clamp(int(u - hu), 0, last.x), x1 = clamp(int(u + hu), 0, last.x);
    int y0 = clamp(int(v - hv), 0, last.y), y1 = clamp(int(v + hv), 0, last.y);
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float dx = float(x) + 0.5 - u, dy = float(y) + 0.5 - v;
            float w = 1.0 / max(dx * dx + dy * dy, 0.25);
            sum += w * vec3(Texel(view, ivec2(x, y)));
            weights += w;
        }
    }
    return uvec3(sum * (weights > 0.0 ? 1.0 / weights : 1.0));
}

void main()
{
    int x = int(gl_FragCoord.x) - place.x;
    int y = place.w - 1 - (int(gl_FragCoord.y) - place.y);
    ivec4 info = texelFetch(rowTable, ivec2(0, y), 0);
    uvec3 sum = uvec3(0u);
    if (x >= info.x && x <= info.y) {
        uint wrap = uint(maskWidth - 1);
        ivec4 first = texelFetch(rowTable, ivec2(kRowWindows, y), 0);
        uint tap0 = uint(first.x) + uint(first.y) * uint(x + 1);
        float s0 = float((tap0 >> 16) & wrap) + float(tap0 & 0xFFFFu) * (1.0 / 65536.0);
        float w = float(maskWidth);
        // Window k's mask position is s0 + direction * k * spacing: the
        // windows whose position falls inside the support are the ones that
        // cover some sub-pixel of this pixel.
        float t0 = direction > 0 ? mod(supportStart - s0, w)
                                 : mod(s0 - supportStart - supportLength, w);
        float end = t0 + supportLength + 0.25;
        int k = max(int(ceil((t0 - 0.25) / spacing)), 0);
        for (int j = 0; j < reach && float(k) * spacing <= end; ++j, ++k) {
            int window = k % windowCount;
            ivec4 walk = texelFetch(rowTable, ivec2(kRowWindows + window, y), 0);
            uint tap = uint(walk.x) + uint(walk.y) * uint(x + 1);
            uvec3 p0 = texelFetch(maskLanes, ivec2(int((tap >> 16) & wrap), 0), 0).rgb;
            uvec3 mask = p0;
            if (((walk.x | walk.y) & 0xFFFF) != 0) {
                uvec3 p1 = texelFetch(maskLanes, ivec2(int(((tap + 0xFFFFu) >> 16) & wrap), 0), 0).rgb;
                mask = Linear(p0 >> 1, p1 >> 1, (tap & 0xFFFFu) >> 1);
            }
            if (mask == uvec3(0u))
                continue;
            int view = reverse != 0 ? windowCount - 1 - window : window;
            uvec3 s = info.z == 0
                          ? Grid(view, texelFetch(rowTable, ivec2(1, y), 0), x)
                          : Box(view, texelFetch(rowTable, ivec2(2, y), 0),
                                texelFetch(rowTable, ivec2(3, y), 0), x, x - info.w);
            uvec3 product = (((s >> 1) * (mask >> 1)) >> 16) << 1;
            uvec3 added = ((product * 0x7FFEu) >> 16) << 1;
            sum = min(((sum >> 1) << 1) + (added << 1), uvec3(0xFFFFu));
        }
    }
    colour = vec4(vec3((sum + 128u) / 257u) / 255.0, 1.0);
}
)";

}  // namespace zu
