// ZuGlDraw: checks the host's views, follows the display's usage (mask and
// row table), draws one full-picture pass and gives the host its GL state
// back.
#include <cmath>
#include <cstdlib>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "gpu/gl_checks.h"
#include "gpu/interlacer.h"
#include "gpu/row_table.h"

using namespace zu;

namespace {

// Argument checks that need no GL; 0 when the views can be drawn.
uint32_t ViewsCheck(const ZuGlViews *v, const int *rect)
{
    if (v == nullptr)
        return 2;
    if (v->kind != ZU_GL_VIEWS_ARRAY && v->kind != ZU_GL_VIEWS_QUILT)
        return 3;
    if (v->views == 0 || v->views > kGlViewsMax)
        return 4;
    if (v->kind == ZU_GL_VIEWS_QUILT &&
        (v->columns == 0 || v->rows == 0 ||
         static_cast<uint64_t>(v->columns) * v->rows < v->views))
        return 5;
    const float *r = v->view;
    bool unit = r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0;
    if (!unit && !(r[0] >= 0 && r[1] >= 0 && r[2] <= 1 && r[3] <= 1 && r[0] < r[2] && r[1] < r[3]))
        return 6;
    if (rect != nullptr && (rect[2] < 1 || rect[3] < 1))
        return 7;
    return 0;
}

// The GL state the draw changes, saved and put back.
struct SavedState {
    GLint program = 0, vertexArray = 0, active = 0, viewport[4] = {};
    GLint polygonMode[2] = {static_cast<GLint>(kGlFill), static_cast<GLint>(kGlFill)};
    GLint bound[4] = {}, boundArray[4] = {}, sampler[4] = {};
    GLboolean enabled[8] = {};
};
// What would change or hide the picture, off while it is drawn.
const GLenum kToggled[8] = {kGlBlend,    kGlDepthTest,       kGlStencilTest,  kGlScissorTest,
                            kGlCullFace, kGlFramebufferSrgb, kGlColorLogicOp, kGlRasterizerDiscard};
constexpr int kToggledCount = 8;

void Save(const GlApi &gl, SavedState *s)
{
    gl.GetIntegerv(kGlCurrentProgram, &s->program);
    gl.GetIntegerv(kGlVertexArrayBinding, &s->vertexArray);
    gl.GetIntegerv(kGlActiveTexture, &s->active);
    gl.GetIntegerv(kGlViewport, s->viewport);
    gl.GetIntegerv(kGlPolygonMode, s->polygonMode);
    for (int u = 0; u < 4; ++u) {
        gl.ActiveTexture(kGlTexture0 + u);
        gl.GetIntegerv(kGlTextureBinding2D, &s->bound[u]);
        gl.GetIntegerv(kGlTextureBinding2DArray, &s->boundArray[u]);
        gl.GetIntegerv(kGlSamplerBinding, &s->sampler[u]);
    }
    for (int i = 0; i < kToggledCount; ++i)
        s->enabled[i] = gl.IsEnabled(kToggled[i]);
}

void Restore(const GlApi &gl, const SavedState &s)
{
    for (int u = 0; u < 4; ++u) {
        gl.ActiveTexture(kGlTexture0 + u);
        gl.BindTexture(kGlTexture2D, static_cast<GLuint>(s.bound[u]));
        gl.BindTexture(kGlTexture2DArray, static_cast<GLuint>(s.boundArray[u]));
        gl.BindSampler(static_cast<GLuint>(u), static_cast<GLuint>(s.sampler[u]));
    }
    gl.ActiveTexture(static_cast<GLenum>(s.active));
    for (int i = 0; i < kToggledCount; ++i) {
        if (s.enabled[i])
            gl.Enable(kToggled[i]);
        else
            gl.Disable(kToggled[i]);
    }
    gl.Viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    // A core context has one mode for both faces; a compatibility context
    // may keep two.
    if (s.polygonMode[0] == s.polygonMode[1]) {
        gl.PolygonMode(kGlFrontAndBack, static_cast<GLenum>(s.polygonMode[0]));
    } else {
        gl.PolygonMode(kGlFront, static_cast<GLenum>(s.polygonMode[0]));
        gl.PolygonMode(kGlBack, static_cast<GLenum>(s.polygonMode[1]));
    }
    gl.BindVertexArray(static_cast<GLuint>(s.vertexArray));
    gl.UseProgram(static_cast<GLuint>(s.program));
}

// The views' texture bound to unit 0 and its size; the failure number of
// the texture check, 0 when it serves.
uint32_t BindViews(const GlApi &gl, const ZuGlViews &v, GLint size[3])
{
    const GLenum target = v.kind == ZU_GL_VIEWS_ARRAY ? kGlTexture2DArray : kGlTexture2D;
    while (gl.GetError() != kGlNoError) {
    }
    if (v.texture == 0 || !gl.IsTexture(v.texture))
        return 1;
    gl.ActiveTexture(kGlTexture0);
    gl.BindTexture(target, v.texture);
    if (gl.GetError() != kGlNoError)
        return 1;
    size[0] = size[1] = 0;
    size[2] = 1;
    gl.GetTexLevelParameteriv(target, 0, kGlTextureWidth, &size[0]);
    gl.GetTexLevelParameteriv(target, 0, kGlTextureHeight, &size[1]);
    if (target == kGlTexture2DArray)
        gl.GetTexLevelParameteriv(target, 0, kGlTextureDepth, &size[2]);
    if (gl.GetError() != kGlNoError || size[0] < 1 || size[1] < 1)
        return 2;
    if (target == kGlTexture2DArray && static_cast<uint32_t>(size[2]) != v.views)
        return 3;
    return 0;
}

// Window 0's mask coordinates for the handle's current usage, whole periods
// taken off as the CPU path takes them. False when the library refuses.
bool FirstWindowQuad(GlInterlacer *g, uint32_t windows, float quad[8])
{
    float tex[8];
    unsigned slot = 0;
    const float to = static_cast<float>(1.0 / windows);
    if (!ZuDisMaskUse(g->own, 0.0f, to, tex, &slot))
        return false;
    float lowest = std::fmin(std::fmin(tex[0], tex[2]), std::fmin(tex[4], tex[6]));
    float shift = std::floor(lowest);
    for (int c = 0; c < 4; ++c) {
        quad[2 * c] = tex[2 * c] - shift;
        quad[2 * c + 1] = tex[2 * c + 1];
    }
    return true;
}

// The row table for the current usage, picture and view size; uploaded to
// unit 2's texture. A change of centering alone moves every window's mask
// walk by the same amount: that is a uniform (tapOffset), the table stays.
// 0, or the failure line.
uint32_t UpdateTable(GlInterlacer *g, uint32_t width, uint32_t height, uint32_t windows,
                     uint32_t viewWidth, uint32_t viewHeight, const float *source)
{
    DisplayUsage usage;
    ZuDis2Used(g->display, &usage);
    bool sameSource = (source != nullptr) == g->partial;
    for (int i = 0; sameSource && source != nullptr && i < 8; ++i)
        sameSource = source[i] == g->source[i];
    const bool sameSize = width == g->width && height == g->height && windows == g->windows &&
                          viewWidth == g->viewWidth && viewHeight == g->viewHeight && sameSource;
    const bool sameDistance = usage.viewDistance == g->usage.viewDistance;
    if (g->tableValid && sameSize && sameDistance && usage.centering == g->usage.centering)
        return 0;
    g->own->usage = usage;
    if (!GlMaskUpdate(g, width, height, windows)) {
        g->tableValid = false;
        return kGlDrawMask;
    }
    if (g->tableValid && sameSize && sameDistance) {
        float quad[8];
        if (!FirstWindowQuad(g, windows, quad)) {
            g->tableValid = false;
            return kGlDrawMask;
        }
        // The move of window 0's first corner, within half a period either
        // way, in 16.16 mask texels.
        double moved = static_cast<double>(quad[0]) - g->tableCorner;
        moved -= std::floor(moved + 0.5);
        g->tapOffset = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(
            std::floor(moved * g->mask.width * 65536.0 + 0.5))));
        g->usage = usage;
        return 0;
    }
    g->tableValid = false;
    g->tapOffset = 0;
    const size_t texels = RowTableTexels(windows);
    const size_t need = static_cast<size_t>(height) * texels * 4;
    float (*quads)[8] = static_cast<float(*)[8]>(std::malloc(windows * sizeof(float[8])));
    if (need > g->tableCapacity) {
        std::free(g->table);
        g->table = static_cast<int32_t *>(std::malloc(need * sizeof(int32_t)));
        g->tableCapacity = g->table != nullptr ? need : 0;
    }
    const size_t columnNeed = static_cast<size_t>(width) * 2;
    if (columnNeed > g->columnCapacity) {
        std::free(g->columns);
        g->columns = static_cast<float *>(std::malloc(columnNeed * sizeof(float)));
        g->columnCapacity = g->columns != nullptr ? columnNeed : 0;
    }
    if (quads == nullptr || g->table == nullptr || g->columns == nullptr) {
        std::free(quads);
        return kGlDrawMemory;
    }
    for (uint32_t k = 0; k < windows; ++k) {
        float from = static_cast<float>(static_cast<double>(k) / windows);
        float to = static_cast<float>(static_cast<double>(k + 1) / windows);
        float tex[8];
        unsigned slot = 0;
        if (!ZuDisMaskUse(g->own, from, to, tex, &slot)) {
            std::free(quads);
            return kGlDrawMask;
        }
        // The pattern repeats with period 1 across: whole periods are taken
        // off so that the coordinates stay small, as the CPU path does.
        float lowest = std::fmin(std::fmin(tex[0], tex[2]), std::fmin(tex[4], tex[6]));
        float shift = std::floor(lowest);
        for (int c = 0; c < 4; ++c) {
            quads[k][2 * c] = tex[2 * c] - shift;
            quads[k][2 * c + 1] = tex[2 * c + 1];
        }
    }
    // Window k + 1 sits one window's share of the period after window k, or
    // before it when the optics turn the phase round.
    float step = windows > 1 ? quads[1][0] - quads[0][0] : 0.0f;
    step -= std::floor(step + 0.5f);
    g->direction = step < 0 ? -1 : 1;
    g->spacing = static_cast<float>(g->mask.width) / static_cast<float>(windows);

    RowTableInput in;
    in.width = width;
    in.height = height;
    in.viewWidth = viewWidth;
    in.viewHeight = viewHeight;
    in.maskWidth = g->mask.width;
    in.maskRows = g->mask.rows;
    in.maskFormat = g->mask.format;
    in.windows = windows;
    in.maskQuads = quads;
    in.sourceQuad = source;
    in.columns = g->columns;
    for (size_t i = 0; i < columnNeed; ++i)
        g->columns[i] = 0.0f;
    g->filter = RowTableFill(in, g->table);
    g->tableCorner = quads[0][0];
    g->firstStep = g->table[4 * kRowWindows + 1];
    std::free(quads);

    const GlApi &gl = g->gl;
    GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0, buffer = 0;
    gl.GetIntegerv(kGlUnpackAlignment, &alignment);
    gl.GetIntegerv(kGlUnpackRowLength, &rowLength);
    gl.GetIntegerv(kGlUnpackSkipRows, &skipRows);
    gl.GetIntegerv(kGlUnpackSkipPixels, &skipPixels);
    gl.GetIntegerv(kGlPixelUnpackBufferBinding, &buffer);
    gl.BindBuffer(kGlPixelUnpackBuffer, 0);
    gl.PixelStorei(kGlUnpackAlignment, 4);
    gl.PixelStorei(kGlUnpackRowLength, 0);
    gl.PixelStorei(kGlUnpackSkipRows, 0);
    gl.PixelStorei(kGlUnpackSkipPixels, 0);
    gl.ActiveTexture(kGlTexture0 + 2);
    gl.BindTexture(kGlTexture2D, g->tableTexture);
    gl.TexImage2D(kGlTexture2D, 0, static_cast<GLint>(kGlRgba32i), static_cast<GLsizei>(texels),
                  static_cast<GLsizei>(height), 0, kGlRgbaInteger, kGlInt, g->table);
    gl.TexParameteri(kGlTexture2D, kGlTextureMinFilter, kGlNearest);
    gl.TexParameteri(kGlTexture2D, kGlTextureMagFilter, kGlNearest);
    gl.ActiveTexture(kGlTexture0 + 3);
    gl.BindTexture(kGlTexture2D, g->columnTexture);
    gl.TexImage2D(kGlTexture2D, 0, static_cast<GLint>(kGlRg32f), static_cast<GLsizei>(width), 1, 0,
                  kGlRg, kGlFloat, g->columns);
    gl.TexParameteri(kGlTexture2D, kGlTextureMinFilter, kGlNearest);
    gl.TexParameteri(kGlTexture2D, kGlTextureMagFilter, kGlNearest);
    gl.PixelStorei(kGlUnpackAlignment, alignment);
    gl.PixelStorei(kGlUnpackRowLength, rowLength);
    gl.PixelStorei(kGlUnpackSkipRows, skipRows);
    gl.PixelStorei(kGlUnpackSkipPixels, skipPixels);
    gl.BindBuffer(kGlPixelUnpackBuffer, static_cast<GLuint>(buffer));

    g->usage = usage;
    g->width = width;
    g->height = height;
    g->windows = windows;
    g->viewWidth = viewWidth;
    g->viewHeight = viewHeight;
    g->partial = source != nullptr;
    for (int i = 0; i < 8; ++i)
        g->source[i] = source != nullptr ? source[i] : 0.0f;
    g->tableValid = true;
    return 0;
}

inline GLint Round(float f) { return static_cast<GLint>(std::floor(f + 0.5f)); }

// Levels that each non-zero term of the CPU composite's sum loses on
// average to the truncations of its 16-bit products and mask blend: about 8
// of 65535 (estimated from the arithmetic, settled against zuinterlace on
// noise views, where it gives the smallest mean difference).
const float kTruncationLoss = 8.0f / 257.0f;

// The most windows whose mask can be non-zero at one pixel: those whose
// positions, spacing apart, fall inside the support (with half a texel of
// slack on either side for the shader's estimate of the first one).
int Reach(const MaskLanes &m, float spacing, uint32_t windows)
{
    const int all = static_cast<int>(windows);
    if (m.everywhere)
        return all;
    const int most = static_cast<int>(std::floor((m.supportLength + 1.0f) / spacing)) + 1;
    return most < all ? most : all;
}

// The program for this draw: the windows written out when few, made on first
// use and kept; else the looping one. 0 when it does not compile.
GLuint ProgramFor(GlInterlacer *g, bool quilt, int reach)
{
    const bool array = !quilt;
    if (reach > kGlUnrolledReach)
        return g->programs[g->filter * 2 + (array ? 1 : 0)];
    const int key = reach * 8 + g->filter * 2 + (array ? 1 : 0);
    for (const GlUnrolled &u : g->unrolled) {
        if (u.key == key)
            return u.program;
    }
    GLuint program = GlProgram(g->gl, array, g->filter, reach);
    if (program == 0)
        return 0;
    GlUnrolled &slot = g->unrolled[g->unrolledNext];
    g->unrolledNext = (g->unrolledNext + 1) % kGlUnrolledPrograms;
    if (slot.program != 0)
        g->gl.DeleteProgram(slot.program);
    slot.program = program;
    slot.key = key;
    return program;
}

}  // namespace

extern "C" int ZUCALL ZuGlDraw(ZuHandle *interlacer, const ZuGlViews *views, const int *rect)
{
    GlInterlacer *g = AsGlInterlacer(interlacer);
    uint32_t bad = g == nullptr ? 1 : ViewsCheck(views, rect);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuGl, kGlDrawArguments, bad))
        return 0;
    void *context = PlatGlCurrentContext();
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuGl, kGlDrawContext,
                   context == nullptr || context != g->context))
        return 0;
    int place[4];
    if (rect != nullptr) {
        for (int i = 0; i < 4; ++i)
            place[i] = rect[i];
    } else {
        DisplayInfo info;
        ZuDisInfo(g->display, &info);
        place[0] = place[1] = 0;
        place[2] = static_cast<int>(info.resolutionX);
        place[3] = static_cast<int>(info.resolutionY);
    }
    const GlApi &gl = g->gl;
    SavedState saved;
    Save(gl, &saved);
    GLint size[3];
    uint32_t textureBad = BindViews(gl, *views, size);
    // The view's rectangle in texels of its layer or tile.
    const bool quilt = views->kind == ZU_GL_VIEWS_QUILT;
    const GLint tileW = quilt ? size[0] / static_cast<GLint>(views->columns) : size[0];
    const GLint tileH = quilt ? size[1] / static_cast<GLint>(views->rows) : size[1];
    const float *r = views->view;
    const bool unit = r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0;
    GLint left = unit ? 0 : Round(r[0] * tileW), bottom = unit ? 0 : Round(r[1] * tileH);
    GLint viewW = unit ? tileW : Round(r[2] * tileW) - left;
    GLint viewH = unit ? tileH : Round(r[3] * tileH) - bottom;
    if (textureBad == 0 && (viewW < 1 || viewH < 1))
        textureBad = 4;
    // A rectangle on whole texels is read as a view of its own size. One
    // whose edges fall inside texels is read from the whole layer or tile,
    // its outermost pixel centres (rows from the top) on the picture's
    // edges: the part shown scaled over the picture, the texels past it
    // still read by the filter at the edges.
    float source[8];
    const float *partial = nullptr;
    if (!unit && textureBad == 0) {
        const double w = tileW, h = tileH;
        const double sx0 = r[0] * w, sx1 = r[2] * w;
        const double sy0 = (1.0 - r[3]) * h, sy1 = (1.0 - r[1]) * h;
        auto whole = [](double v) { return std::fabs(v - std::floor(v + 0.5)) < 1e-3; };
        if (!(whole(sx0) && whole(sx1) && whole(sy0) && whole(sy1))) {
            const float u0 = static_cast<float>((sx0 + 0.5) / w);
            const float u1 = static_cast<float>((sx1 - 0.5) / w);
            const float v0 = static_cast<float>((sy0 + 0.5) / h);
            const float v1 = static_cast<float>((sy1 - 0.5) / h);
            const float corners[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
            for (int i = 0; i < 8; ++i)
                source[i] = corners[i];
            partial = source;
            left = bottom = 0;
            viewW = tileW;
            viewH = tileH;
        }
    }
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuGl, kGlDrawTexture, textureBad)) {
        Restore(gl, saved);
        return 0;
    }
    uint32_t line = UpdateTable(g, static_cast<uint32_t>(place[2]), static_cast<uint32_t>(place[3]),
                                views->views, static_cast<uint32_t>(viewW),
                                static_cast<uint32_t>(viewH), partial);
    if (line != 0) {
        TraceCheck(line == kGlDrawMemory ? ZU_ERR_MEMORY : ZU_ERR_FAILED, kSrcZuGl, line, 1);
        Restore(gl, saved);
        return 0;
    }

    const MaskLanes &m = g->mask;
    const uint32_t windows = views->views;
    const int reach = Reach(m, g->spacing, windows);
    GLuint program = ProgramFor(g, quilt, reach);
    if (program == 0) {
        TraceCheck(ZU_ERR_FAILED, kSrcZuGl, kGlDrawProgram, 1);
        Restore(gl, saved);
        return 0;
    }
    gl.UseProgram(program);
    gl.BindVertexArray(g->vertexArray);
    gl.ActiveTexture(kGlTexture0 + 1);
    gl.BindTexture(kGlTexture2D, g->maskTexture);
    gl.ActiveTexture(kGlTexture0 + 2);
    gl.BindTexture(kGlTexture2D, g->tableTexture);
    gl.ActiveTexture(kGlTexture0 + 3);
    gl.BindTexture(kGlTexture2D, g->columnTexture);
    for (GLuint u = 0; u < 4; ++u)
        gl.BindSampler(u, g->sampler);
    for (int i = 0; i < kToggledCount; ++i)
        gl.Disable(kToggled[i]);
    gl.Viewport(place[0], place[1], place[2], place[3]);
    // A host drawing outlines still gets the whole picture.
    gl.PolygonMode(kGlFrontAndBack, kGlFill);
    auto at = [&](const char *name) { return gl.GetUniformLocation(program, name); };
    gl.Uniform4i(at("place"), place[0], place[1], place[2], place[3]);
    gl.Uniform1i(at("windowCount"), static_cast<GLint>(windows));
    gl.Uniform1i(at("maskWidth"), static_cast<GLint>(m.width));
    gl.Uniform1i(at("reach"), reach);
    gl.Uniform1f(at("supportStart"), m.everywhere ? 0.0f : m.supportStart);
    gl.Uniform1f(at("supportLength"),
                 m.everywhere ? static_cast<float>(m.width) : m.supportLength);
    gl.Uniform1f(at("spacing"), g->spacing);
    gl.Uniform1i(at("direction"), g->direction);
    gl.Uniform1i(at("firstStep"), g->firstStep);
    gl.Uniform1i(at("tapOffset"), g->tapOffset);
    const bool reverse = (views->flags & ZU_GL_REVERSE) != 0;
    gl.Uniform2i(at("viewOrder"), reverse ? static_cast<GLint>(windows) - 1 : 0, reverse ? -1 : 1);
    gl.Uniform1f(at("truncationLoss"), kTruncationLoss);
    gl.Uniform4i(at("quilt"), static_cast<GLint>(views->columns), static_cast<GLint>(views->rows),
                 (views->flags & ZU_GL_QUILT_TOP_DOWN) != 0, 0);
    gl.Uniform2i(at("tileSize"), tileW, tileH);
    gl.Uniform4i(at("viewRect"), left, bottom, viewW, viewH);
    gl.DrawArrays(kGlTriangles, 0, 3);
    Restore(gl, saved);
    return 1;
}
