// The interlacer's shaders. The fragment shader computes, for one picture
// pixel, what the CPU composite adds into it: for every view window whose
// mask coverage reaches one of the pixel's sub-pixels, the view's sample
// times the mask's, summed and rounded to 8 bits. The sum is taken in float
// with a correction for what the composite's 16-bit integer products lose to
// truncation, so the picture stays within a level of the CPU's. The windows
// are found from the first window's mask position and the window spacing, so
// the cost follows the number of windows that touch a pixel, not the number
// of views.
#include "gpu/shaders.h"

namespace zu {

// Holds the GLSL source of a full-screen pass as two strings. The vertex shader needs no vertex
// data: ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one triangle that covers the whole clip
// square. In the fragment shader, main sets the globals for column, row and table texels first,
// since Add and Sample depend on them. It then finds the first window to read and calls Add for
// windows in pairs, each table texel holding two walks. Add gathers gSum and gTerms, from which
// main makes the final level.
const char kInterlaceVertexShader[] = R"(#version 330 core
void main()
{
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Has no #version line of its own, so one must precede it, along with definitions of ZU_FILTER and
// ZU_REACH; ZU_ARRAY selects array layers over quilt tiles. Table row 0 is the picture's top while
// gl_FragCoord.y grows upwards, hence the flip in gRow. Example of the window search, direction
// +1: with s0 30, supportStart 10, maskWidth 1024 and spacing 4, t0 is -20, wrapped to 1004, and k
// is ceil(1003.5 / 4) = 251. Window 251 then lies at 30 + 1004 = 1034, which is 10 modulo 1024,
// where the support starts.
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
uniform int tapOffset;       // every mask walk moved by this since the table (16.16 texels)
uniform ivec2 viewOrder;     // window k shows view x + y * k
uniform ivec4 quilt;         // columns, rows, 1 when view 1 is at the top
uniform ivec2 tileSize;      // quilt tile in texels
uniform ivec4 viewRect;      // the view in its layer or tile: left, bottom, width, height
uniform float truncationLoss; // levels a non-zero term loses on the CPU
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
vec3 gSum, gTerms;

// The view's sample at this pixel, 0 to 1. ZU_FILTER 0: whole
// pixels (a view of the picture's size), 1: the grid walk, 2: the box filter.
vec3 Sample(int view)
{
#if ZU_FILTER == 0
    int u = int(uint(gWalk.x) + uint(gWalk.z) * uint(gX + 1)) >> 16;
    ivec2 t = ivec2(viewRect.x + u, viewRect.y + viewRect.w - 1 - (gWalk.y >> 16));
#ifdef ZU_ARRAY
    return texelFetch(views, ivec3(t, view), 0).rgb;
#else
    int row = view / quilt.x;
    int fromBottom = quilt.z != 0 ? quilt.y - 1 - row : row;
    t += ivec2(view - row * quilt.x, fromBottom) * tileSize;
    return texelFetch(views, t, 0).rgb;
#endif
#elif ZU_FILTER == 1
    return vec3(Grid(view, gWalk, gX)) * (1.0 / 65535.0);
#else
    return vec3(Box(view, gBoxAt, gBoxSize, gX, gX - (gInfo.z >> 1))) * (1.0 / 65535.0);
#endif
}

// Adds window's view through its mask walk (start, step, moved by
// tapOffset) to the sum: the mask's two texels blended by the walk's 15-bit
// fraction, times the view. A window whose mask is 0 here adds nothing.
// gTerms counts the non-zero terms of each channel, for the truncation
// correction.
void Add(float on, int window, int start, int step)
{
    uint wrap = uint(maskWidth - 1);
    uint tap = uint(start + tapOffset) + uint(step) * uint(gX + 1);
    uvec3 pair = texelFetch(maskLanes, ivec2(int((tap >> 16) & wrap), 0), 0).rgb;
    vec3 lo = vec3(ivec3(pair & 0xFFFFu)), hi = vec3(ivec3(pair >> 16));
    vec3 mask = (lo + (hi - lo) * (float(int((tap & 0xFFFFu) >> 1)) * (1.0 / 32768.0))) * on;
    gSum += Sample(viewOrder.x + viewOrder.y * window) * mask;
    gTerms += min(mask, vec3(1.0));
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
    gSum = vec3(0.0);
    gTerms = vec3(0.0);
    // Window 0's mask position, near enough to pick the windows; each
    // window then walks exactly.
    uint tap0 = uint(gInfo.w + tapOffset) + uint(firstStep) * uint(gX + 1);
    uint wrap = uint(maskWidth - 1);
    float s0 = float(int((tap0 >> 16) & wrap)) + float(int(tap0 & 0xFFFFu)) * (1.0 / 65536.0);
    float w = float(maskWidth);
    // Window k's mask position is s0 + direction * k * spacing: the
    // windows whose position falls inside the support are the ones that
    // cover some sub-pixel of this pixel.
    float t0 = direction > 0 ? supportStart - s0 : s0 - supportStart - supportLength;
    t0 -= w * floor(t0 * (1.0 / w));
    int k = max(int(ceil((t0 - 0.5) * (1.0 / spacing))), 0);
    // k stays below twice the count: no division (slow per lane).
    int window = k >= windowCount ? k - windowCount : k;
#if ZU_REACH > 0
    // The ZU_REACH windows from the first one in the support, in line: the
    // GL runs any loop of varying length far slower than the same work
    // written out. They are distinct windows (ZU_REACH is at most the count)
    // and any of them outside the support has a zero mask here.
    for (int j = 0; j < ZU_REACH; j += 2) {
        int next = window + 1 == windowCount ? 0 : window + 1;
        ivec4 walks = texelFetch(rowTable, ivec2(kRowWindows + window, gRow), 0);
        Add(1.0, window, walks.x, walks.y);
        if (j + 1 < ZU_REACH)
            Add(1.0, next, walks.z, walks.w);
        window = next + 1 == windowCount ? 0 : next + 1;
    }
#else
    // Many windows touch a pixel: as many as this pixel needs, at most reach.
    float end = t0 + supportLength + 0.5;
    for (int j = 0; j < reach && float(k) * spacing <= end; j += 2, k += 2) {
        int next = window + 1 == windowCount ? 0 : window + 1;
        ivec4 walks = texelFetch(rowTable, ivec2(kRowWindows + window, gRow), 0);
        Add(1.0, window, walks.x, walks.y);
        Add(j + 1 < reach && float(k + 1) * spacing <= end ? 1.0 : 0.0, next, walks.z, walks.w);
        window = next + 1 == windowCount ? 0 : next + 1;
    }
#endif
    // The composite rounds (sum + 128) / 257 of a 16-bit sum whose every
    // non-zero term lost about truncationLoss to its products' truncations;
    // the 16-bit sum is the 8-bit view times the mask, times 257 / 65536 and
    // the composite's 32766 / 32768.
    vec3 level = gSum * (255.0 * 32766.0 / 32768.0 / 65536.0) + (128.0 / 257.0) - gTerms * truncationLoss;
    bool inside = gX >= gInfo.x && gX <= gInfo.y;
    colour = vec4(inside ? floor(level) * (1.0 / 255.0) : vec3(0.0), 1.0);
}
)";

}  // namespace zu
