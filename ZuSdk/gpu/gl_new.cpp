// ZuGlNew and the interlacer's destruction: the context check, the GL entry
// points, the shader programs and the first view mask.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "gpu/gl_checks.h"
#include "gpu/interlacer.h"
#include "gpu/shaders.h"

using namespace zu;

namespace {

// Compiles one shader; 0 after recording the GL's log.
GLuint Compile(const GlApi &gl, GLenum kind, const char *prefix, const char *body)
{
    GLuint shader = gl.CreateShader(kind);
    if (shader == 0)
        return 0;
    // The GL joins the two strings in order, so the prefix comes first: a #version directive has
    // to stand before any other code.
    const GLchar *parts[2] = {prefix, body};
    gl.ShaderSource(shader, 2, parts, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, kGlCompileStatus, &ok);
    if (!ok) {
        char log[512] = "the shader does not compile: ";
        GLsizei used = 0;
        // The log starts at offset 29, over the null that ends the 29 characters of the message.
        // It gets at most 482 bytes, so text and closing null stay within the 512.
        gl.GetShaderInfoLog(shader, static_cast<GLsizei>(sizeof log - 30), &used, log + 29);
        TraceFail(ZU_ERR_FAILED, kSrcZuGl, kGlNewObjects, log);
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

namespace zu {

GLuint GlProgram(const GlApi &gl, bool array, int filter, int reach)
{
    char prefix[96];
    // With ZU_ARRAY, a one-digit filter and a reach of 32 the text is 77 characters. Longer
    // defines need a larger buffer, since snprintf cuts off what does not fit.
    std::snprintf(prefix, sizeof prefix,
                  "#version 330 core\n%s#define ZU_FILTER %d\n#define ZU_REACH %d\n",
                  array ? "#define ZU_ARRAY 1\n" : "", filter, reach);
    GLuint vs = Compile(gl, kGlVertexShader, "", kInterlaceVertexShader);
    if (vs == 0)
        return 0;
    GLuint fs = Compile(gl, kGlFragmentShader, prefix, kInterlaceFragmentShader);
    if (fs == 0) {
        gl.DeleteShader(vs);
        return 0;
    }
    GLuint program = gl.CreateProgram();
    if (program != 0) {
        gl.AttachShader(program, vs);
        gl.AttachShader(program, fs);
        gl.LinkProgram(program);
        GLint ok = 0;
        gl.GetProgramiv(program, kGlLinkStatus, &ok);
        if (!ok) {
            char log[512] = "the shaders do not link: ";
            GLsizei used = 0;
            gl.GetProgramInfoLog(program, static_cast<GLsizei>(sizeof log - 30), &used, log + 25);
            TraceFail(ZU_ERR_FAILED, kSrcZuGl, kGlNewObjects, log);
            gl.DeleteProgram(program);
            program = 0;
        }
    }
    // An attached shader is only marked for deletion here and lives as long as its program, so
    // both can go whether or not the link worked.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    if (program != 0) {
        // The samplers' units never change: set once.
        GLint current = 0;
        // Uniform1i acts on the program in use. ZuGlNew saves no GL state, so the host's program
        // has to be put back here.
        gl.GetIntegerv(kGlCurrentProgram, &current);
        gl.UseProgram(program);
        gl.Uniform1i(gl.GetUniformLocation(program, "views"), 0);
        gl.Uniform1i(gl.GetUniformLocation(program, "maskLanes"), 1);
        gl.Uniform1i(gl.GetUniformLocation(program, "rowTable"), 2);
        gl.Uniform1i(gl.GetUniformLocation(program, "columnWalk"), 3);
        gl.UseProgram(static_cast<GLuint>(current));
    }
    return program;
}

}  // namespace zu

namespace {

// The context's version as major * 10 + minor; 0 when it cannot say (a GL
// before 3.0 has no such query).
int Version(const GlApi &gl)
{
    // Errors left from earlier calls are drained first; otherwise the check below would blame them
    // on these two queries.
    while (gl.GetError() != kGlNoError) {
    }
    GLint major = 0, minor = 0;
    gl.GetIntegerv(kGlMajorVersion, &major);
    gl.GetIntegerv(kGlMinorVersion, &minor);
    if (gl.GetError() != kGlNoError)
        return 0;
    // 3.3 gives 33, the least ZuGlNew accepts, and 4.6 gives 46.
    return major * 10 + minor;
}

}  // namespace

// ZuGlNew's failure paths also delete half-built objects through here, which the zero defaults of
// the fields allow. With another context current the GL names are left alone, while the memory and
// both handles are still released.
GlInterlacer::~GlInterlacer()
{
    // GL names belong to the context: deleted only while it is current.
    if (context != nullptr && PlatGlCurrentContext() == context && gl.DeleteProgram != nullptr) {
        for (GLuint p : programs) {
            if (p != 0)
                gl.DeleteProgram(p);
        }
        for (const GlUnrolled &u : unrolled) {
            if (u.program != 0)
                gl.DeleteProgram(u.program);
        }
        if (vertexArray != 0)
            gl.DeleteVertexArrays(1, &vertexArray);
        GLuint textures[3] = {maskTexture, tableTexture, columnTexture};
        gl.DeleteTextures(3, textures);
        if (sampler != 0)
            gl.DeleteSamplers(1, &sampler);
    }
    GlMaskRelease(this);
    std::free(table);
    std::free(columns);
    if (own != nullptr)
        ZuHandleDel(own);
    if (display != nullptr)
        ZuHandleDel(display);
}

extern "C" ZuHandle *ZUCALL ZuGlNew(ZuHandle *display, unsigned int variant)
{
    DisplayHandle *source = AsDisplayHandle(display);
    uint32_t bad = source == nullptr ? 1 : (variant > 3 ? 2 : 0);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuGl, kGlNewArguments, bad))
        return nullptr;
    void *context = PlatGlCurrentContext();
    GlApi gl;
    // Failure 1 is no current context or entry points that do not load; 2, below, is a version
    // under 3.3. The order matters: Version calls through the table loaded here.
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuGl, kGlNewContext,
                   context == nullptr || !GlApiLoad(&gl) ? 1 : 0))
        return nullptr;
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuGl, kGlNewContext, Version(gl) < 33 ? 2 : 0))
        return nullptr;
    GlInterlacer *g = new (std::nothrow) GlInterlacer;
    DisplayHandle *own = g != nullptr ? new (std::nothrow) DisplayHandle : nullptr;
    // own stays null when either allocation fails, so one test covers both; deleting a null g does
    // nothing.
    if (TraceCheck(ZU_ERR_MEMORY, kSrcZuGl, kGlNewMemory, own == nullptr)) {
        delete g;
        return nullptr;
    }
    g->magic = kGlInterlacerMagic;
    // A handle of its own for the mask, so that the host's handle keeps its
    // mask; it reads the same type slot and follows the host's usage.
    own->type = source->type;
    own->usage = source->usage;
    g->own = own;
    ZuHandleDup(display);
    g->display = display;
    g->variant = variant;
    // The context and the entry points are set before the first GL object is made, because the
    // destructor needs both to delete the names when a later step fails.
    g->context = context;
    g->gl = gl;
    bool compiled = true;
    for (int i = 0; i < kGlPrograms && compiled; ++i) {
        // Bit 0 of i picks the texture array and the rest the filter: 5 is filter 2 with an array.
        // ProgramFor finds a program by the same filter * 2 + array. A reach of 0 asks for the
        // loop.
        g->programs[i] = GlProgram(gl, (i & 1) != 0, i >> 1, 0);
        compiled = g->programs[i] != 0;
    }
    if (!compiled) {
        TraceCheck(ZU_ERR_FAILED, kSrcZuGl, kGlNewObjects, 1);
        delete g;
        return nullptr;
    }
    gl.GenVertexArrays(1, &g->vertexArray);
    GLuint textures[3] = {0, 0, 0};
    gl.GenTextures(3, textures);
    g->maskTexture = textures[0];
    g->tableTexture = textures[1];
    g->columnTexture = textures[2];
    gl.GenSamplers(1, &g->sampler);
    if (g->sampler != 0) {
        gl.SamplerParameteri(g->sampler, kGlTextureMinFilter, kGlNearest);
        gl.SamplerParameteri(g->sampler, kGlTextureMagFilter, kGlNearest);
    }
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuGl, kGlNewObjects,
                   g->vertexArray == 0 || textures[0] == 0 || textures[1] == 0 ||
                       textures[2] == 0 || g->sampler == 0)) {
        delete g;
        return nullptr;
    }
    DisplayInfo info;
    bool ok = ZuDisInfo(display, &info) != 0 || source->type == 0;
    // This mask is for one window over the full display. The first draw has no valid table yet, so
    // UpdateTable calls GlMaskUpdate again with its own size and window count.
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuGl, kGlNewMask,
                   !ok || !GlMaskUpdate(g, info.resolutionX, info.resolutionY, 1))) {
        delete g;
        return nullptr;
    }
    return g;
}
