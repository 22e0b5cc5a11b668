// The OpenGL entry points and constants the interlacer uses, found at run
// time in the current context (no GL headers or libraries at build time).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace zu {

using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLboolean = unsigned char;
using GLchar = char;
using GLfloat = float;

constexpr GLenum kGlNoError = 0;
// Read with GetString, whereas the two numbers below go through GetIntegerv. Contexts older than
// 3.0 reject the number queries with an error and leave the output unwritten, so a caller must
// initialise it.
constexpr GLenum kGlVersion = 0x1F02;
constexpr GLenum kGlMajorVersion = 0x821B;
constexpr GLenum kGlMinorVersion = 0x821C;
constexpr GLenum kGlTexture2D = 0x0DE1;
constexpr GLenum kGlTexture2DArray = 0x8C1A;
// Binding queries answer for the active texture unit only, so select the unit before saving or
// restoring its texture.
constexpr GLenum kGlTextureBinding2D = 0x8069;
constexpr GLenum kGlTextureBinding2DArray = 0x8C1D;
// Units count up from here: unit 2 is 0x84C2. The query below returns that enum and not the index,
// while BindSampler takes the plain index 2.
constexpr GLenum kGlTexture0 = 0x84C0;
constexpr GLenum kGlActiveTexture = 0x84E0;
constexpr GLenum kGlTextureWidth = 0x1000;
constexpr GLenum kGlTextureHeight = 0x1001;
constexpr GLenum kGlTextureDepth = 0x8071;
// The default minifying filter expects mipmaps, so a texture with a single level is incomplete
// until this is set to a filter without them. Integer textures also need nearest filtering.
constexpr GLenum kGlTextureMinFilter = 0x2801;
constexpr GLenum kGlTextureMagFilter = 0x2800;
constexpr GLenum kGlNearest = 0x2600;
constexpr GLenum kGlTextureWrapS = 0x2802;
constexpr GLenum kGlTextureWrapT = 0x2803;
constexpr GLenum kGlClampToEdge = 0x812F;
// Rows are taken as padded to this many bytes, 4 by default: a 15-byte row would be read as 16 and
// skew the image. A row length of 0 means the rows are as wide as the upload.
constexpr GLenum kGlUnpackAlignment = 0x0CF5;
constexpr GLenum kGlUnpackRowLength = 0x0CF2;
constexpr GLenum kGlUnpackSkipRows = 0x0CF3;
constexpr GLenum kGlUnpackSkipPixels = 0x0CF4;
// While a buffer is bound here, the pointer given to TexImage2D is an offset into that buffer. It
// must be unbound before uploading from ordinary memory.
constexpr GLenum kGlPixelUnpackBufferBinding = 0x88EF;
constexpr GLenum kGlPixelUnpackBuffer = 0x88EC;
// Unnormalised integer formats: uploads must pass the integer pixel format below, and shaders must
// read them through integer samplers.
constexpr GLenum kGlRgba16ui = 0x8D76;
constexpr GLenum kGlRgbaInteger = 0x8D99;
constexpr GLenum kGlRgba32i = 0x8D82;
constexpr GLenum kGlRgba32ui = 0x8D70;
constexpr GLenum kGlUnsignedInt = 0x1405;
constexpr GLenum kGlUnsignedShort = 0x1403;
constexpr GLenum kGlInt = 0x1404;
constexpr GLenum kGlFloat = 0x1406;
constexpr GLenum kGlRg = 0x8227;
constexpr GLenum kGlRg32f = 0x8230;
constexpr GLenum kGlTriangles = 0x0004;
// This query writes four integers (x, y, width, height), so GetIntegerv needs an array of four.
constexpr GLenum kGlViewport = 0x0BA2;
// The query can write two values, front then back, so leave room for both. Core contexts accept
// only the combined face when setting the mode.
constexpr GLenum kGlPolygonMode = 0x0B40;
constexpr GLenum kGlFrontAndBack = 0x0408;
constexpr GLenum kGlFront = 0x0404;
constexpr GLenum kGlBack = 0x0405;
constexpr GLenum kGlFill = 0x1B02;
// From here to the rasterizer discard, these are switches for IsEnabled, Enable and Disable. Left
// on by the host, they can clip, alter or drop the pixels a draw writes.
constexpr GLenum kGlScissorTest = 0x0C11;
constexpr GLenum kGlBlend = 0x0BE2;
constexpr GLenum kGlDepthTest = 0x0B71;
constexpr GLenum kGlStencilTest = 0x0B90;
constexpr GLenum kGlCullFace = 0x0B44;
constexpr GLenum kGlFramebufferSrgb = 0x8DB9;
constexpr GLenum kGlColorLogicOp = 0x0BF2;
constexpr GLenum kGlRasterizerDiscard = 0x8C89;
constexpr GLenum kGlCurrentProgram = 0x8B8D;
constexpr GLenum kGlSamplerBinding = 0x8919;
// A core context refuses to draw while vertex array 0 is bound, even when the shader reads no
// attributes.
constexpr GLenum kGlVertexArrayBinding = 0x85B5;
constexpr GLenum kGlVertexShader = 0x8B31;
constexpr GLenum kGlFragmentShader = 0x8B30;
// Compile status belongs to GetShaderiv and link status to GetProgramiv. The log length works with
// both and counts the terminator.
constexpr GLenum kGlCompileStatus = 0x8B81;
constexpr GLenum kGlLinkStatus = 0x8B82;
constexpr GLenum kGlInfoLogLength = 0x8B84;

// The entry points, each with the GL calling convention.
struct GlApi {
// One list drives both the members below and the lookups in GlApiLoad, so a new entry point needs
// one line here. Names omit the gl prefix, which the loader adds to the lookup string. The
// parentheses around the arguments keep their commas inside one macro argument.
#define ZU_GL_FUNCTIONS(X)                                                                   \
    X(const unsigned char *, GetString, (GLenum))                                            \
    X(GLenum, GetError, ())                                                                  \
    X(void, GetIntegerv, (GLenum, GLint *))                                                  \
    X(GLboolean, IsEnabled, (GLenum))                                                        \
    X(void, Enable, (GLenum))                                                                \
    X(void, Disable, (GLenum))                                                               \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                      \
    X(void, PolygonMode, (GLenum, GLenum))                                                   \
    X(GLboolean, IsTexture, (GLuint))                                                        \
    X(void, GenTextures, (GLsizei, GLuint *))                                                \
    X(void, DeleteTextures, (GLsizei, const GLuint *))                                       \
    X(void, BindTexture, (GLenum, GLuint))                                                   \
    X(void, ActiveTexture, (GLenum))                                                         \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                          \
    X(void, GetTexLevelParameteriv, (GLenum, GLint, GLenum, GLint *))                        \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,      \
                         const void *))                                                      \
    X(void, PixelStorei, (GLenum, GLint))                                                    \
    X(void, BindBuffer, (GLenum, GLuint))                                                    \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))                                            \
    X(void, GenVertexArrays, (GLsizei, GLuint *))                                            \
    X(void, DeleteVertexArrays, (GLsizei, const GLuint *))                                   \
    X(void, BindVertexArray, (GLuint))                                                       \
    X(GLuint, CreateShader, (GLenum))                                                        \
    X(void, ShaderSource, (GLuint, GLsizei, const GLchar *const *, const GLint *))           \
    X(void, CompileShader, (GLuint))                                                         \
    X(void, GetShaderiv, (GLuint, GLenum, GLint *))                                          \
    X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei *, GLchar *))                        \
    X(void, DeleteShader, (GLuint))                                                          \
    X(GLuint, CreateProgram, ())                                                             \
    X(void, AttachShader, (GLuint, GLuint))                                                  \
    X(void, LinkProgram, (GLuint))                                                           \
    X(void, GetProgramiv, (GLuint, GLenum, GLint *))                                         \
    X(void, GetProgramInfoLog, (GLuint, GLsizei, GLsizei *, GLchar *))                       \
    X(void, DeleteProgram, (GLuint))                                                         \
    X(void, UseProgram, (GLuint))                                                            \
    X(GLint, GetUniformLocation, (GLuint, const GLchar *))                                   \
    X(void, Uniform1i, (GLint, GLint))                                                       \
    X(void, Uniform1f, (GLint, GLfloat))                                                     \
    X(void, Uniform2i, (GLint, GLint, GLint))                                                \
    X(void, Uniform4i, (GLint, GLint, GLint, GLint, GLint))                                   \
    X(void, GenSamplers, (GLsizei, GLuint *))                                                \
    X(void, DeleteSamplers, (GLsizei, const GLuint *))                                       \
    X(void, BindSampler, (GLuint, GLuint))                                                   \
    X(void, SamplerParameteri, (GLuint, GLenum, GLint))

// For Enable this expands to void(ZU_GL_CALL *Enable)(GLenum) = nullptr. Members start out null,
// so none may be called before GlApiLoad has filled them.
#define ZU_GL_MEMBER(result, name, args) result(ZU_GL_CALL *name) args = nullptr;
    ZU_GL_FUNCTIONS(ZU_GL_MEMBER)
#undef ZU_GL_MEMBER
};

// Fills api from the current context; false (and api partly filled) when an
// entry point is missing.
bool GlApiLoad(GlApi *api);

}  // namespace zu
