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
// The view mask's row as the composite reads it, 16-bit lanes: texel x
// holds texel x in its low halves and texel x + 1 in its high halves.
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
uniform int firstStep;       // window 0's mask step along a row (16.16 texels), about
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
// as the fractions of its walk say. The four taps are read whatever the
// variant (the linear and nearest taps are among them) and the variant's
// result is selected, so that no branch depends on the row.
uvec3 Grid(int view, ivec4 walk, int x)
{
    uint u = uint(walk.x) + uint(walk.z) * uint(x + 1);
    uint v = uint(walk.y) + uint(walk.w) * uint(x + 1);
    bool uf = ((walk.x | walk.z) & 0xFFFF) != 0;
    bool vf = ((walk.y | walk.w) & 0xFFFF) != 0;
    ivec2 last = viewRect.zw - 1;
    int c0 = Index(u, last.x), c1 = Index(u + 0xFFFFu, last.x);
    int r0 = Index(v, last.y), r1 = Index(v + 0xFFFFu, last.y);
    uvec3 p0 = Texel(view, ivec2(c0, r0)), p1 = Texel(view, ivec2(c1, r0));
    uvec3 p2 = Texel(view, ivec2(c1, r1)), p3 = Texel(view, ivec2(c0, r1));
    uvec3 t0 = p0 >> 1, t1 = p1 >> 1, t2 = p2 >> 1, t3 = p3 >> 1;
    uint fu = (u & 0xFFFFu) >> 1, gu = 0x7FFFu - fu;
    uint fv = (v & 0xFFFFu) >> 1, gv = 0x7FFFu - fv;
    uvec3 top = ((gu * t0) >> 16) + ((fu * t1) >> 16);
    uvec3 bottom = ((gu * t3) >> 16) + ((fu * t2) >> 16);
    uvec3 both = min((((top * gv) >> 16) << 3) + (((bottom * fv) >> 16) << 3), uvec3(0xFFFFu));
    uvec3 alongU = Linear(t0, t1, fu);
    uvec3 alongV = Linear(t0, t3, fv);
    return uf ? (vf ? both : alongU) : (vf ? alongV : p0);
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

int gRow, gX;
ivec4 gInfo, gWalk, gBoxAt, gBoxSize;
uvec3 gSum;

// The view's sample at this pixel. ZU_FILTER 0: whole pixels (a view of the
// picture's size), 1: the grid walk, 2: the box filter.
uvec3 Sample(int view)
{
#if ZU_FILTER == 0
    ivec2 last = viewRect.zw - 1;
    return Texel(view, ivec2(Index(uint(gWalk.x) + uint(gWalk.z) * uint(gX + 1), last.x),
                             Index(uint(gWalk.y), last.y)));
#elif ZU_FILTER == 1
    return Grid(view, gWalk, gX);
#else
    return Box(view, gBoxAt, gBoxSize, gX, gX - (gInfo.z >> 1));
#endif
}

// Adds window's view through its mask walk (start, step) to the sum.
void Add(int window, int start, int step)
{
    uint wrap = uint(maskWidth - 1);
    uint tap = uint(start) + uint(step) * uint(gX + 1);
    uvec3 pair = texelFetch(maskLanes, ivec2(int((tap >> 16) & wrap), 0), 0).rgb;
    uvec3 exact = pair & 0xFFFFu;
    uvec3 blended = Linear(exact >> 1, pair >> 17, (tap & 0xFFFFu) >> 1);
    uvec3 mask = ((start | step) & 0xFFFF) != 0 ? blended : exact;
    int view = reverse != 0 ? windowCount - 1 - window : window;
    uvec3 s = Sample(view);
    uvec3 product = (((s >> 1) * (mask >> 1)) >> 16) << 1;
    uvec3 added = ((product * 0x7FFEu) >> 16) << 1;
    gSum = min(((gSum >> 1) << 1) + (added << 1), uvec3(0xFFFFu));
}

void main()
{
    gX = int(gl_FragCoord.x) - place.x;
    gRow = place.w - 1 - (int(gl_FragCoord.y) - place.y);
    gInfo = texelFetch(rowTable, ivec2(0, gRow), 0);
#if ZU_FILTER < 2
    gWalk = texelFetch(rowTable, ivec2(1, gRow), 0);
#else
    gBoxAt = texelFetch(rowTable, ivec2(2, gRow), 0);
    gBoxSize = texelFetch(rowTable, ivec2(3, gRow), 0);
#endif
    gSum = uvec3(0u);
    if (gX >= gInfo.x && gX <= gInfo.y) {
        // Window 0's mask position, near enough to pick the windows; each
        // window then walks exactly.
        uint tap0 = uint(gInfo.w) + uint(firstStep) * uint(gX + 1);
        uint wrap = uint(maskWidth - 1);
        float s0 = float((tap0 >> 16) & wrap) + float(tap0 & 0xFFFFu) * (1.0 / 65536.0);
        float w = float(maskWidth);
        // Window k's mask position is s0 + direction * k * spacing: the
        // windows whose position falls inside the support are the ones that
        // cover some sub-pixel of this pixel.
        float t0 = direction > 0 ? mod(supportStart - s0, w)
                                 : mod(s0 - supportStart - supportLength, w);
        float end = t0 + supportLength + 0.5;
        int k = max(int(ceil((t0 - 0.5) / spacing)), 0);
        for (int j = 0; j < reach && float(k) * spacing <= end; j += 2, k += 2) {
            // k stays below twice the count: no division (slow per lane).
            int window = k >= windowCount ? k - windowCount : k;
            int next = window + 1 == windowCount ? 0 : window + 1;
            ivec4 walks = texelFetch(rowTable, ivec2(kRowWindows + window, gRow), 0);
            Add(window, walks.x, walks.y);
            if (j + 1 < reach && float(k + 1) * spacing <= end)
                Add(next, walks.z, walks.w);
        }
    }
    colour = vec4(vec3((gSum + 128u) / 257u) / 255.0, 1.0);
}
)";

}  // namespace zu
