// The OpenGL entry points zuview calls itself, found through the window's
// context (a Windows GL library exports only those of OpenGL 1.1).
#pragma once

#include <string>

#if defined(_WIN32)
// OpenGL functions on 32-bit Windows use the stdcall convention. A pointer type without it would
// make calls that leave the stack unbalanced.
#define ZV_GLAPI __stdcall
#else
#define ZV_GLAPI
#endif

namespace zv {

using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLfloat = float;
using GLbitfield = unsigned int;

// The values are fixed by the OpenGL standard; having them here means no system GL header is
// needed.
enum : GLenum {
    kGlTexture2D = 0x0DE1, kGlTexture2DArray = 0x8C1A, kGlRgba = 0x1908, kGlRgba8 = 0x8058,
    kGlUnsignedByte = 0x1401, kGlTextureMinFilter = 0x2801, kGlTextureMagFilter = 0x2800,
    kGlTextureWrapS = 0x2802, kGlTextureWrapT = 0x2803, kGlClampToEdge = 0x812F,
    kGlNearest = 0x2600, kGlLinear = 0x2601, kGlUnpackAlignment = 0x0CF5,
    kGlPackAlignment = 0x0D05, kGlUnpackRowLength = 0x0CF2, kGlUnpackSkipRows = 0x0CF3,
    kGlColorBufferBit = 0x4000, kGlScissorTest = 0x0C11, kGlBack = 0x0405,
    kGlVersion = 0x1F02, kGlRenderer = 0x1F01, kGlNoError = 0,
};

// The pointers have no initial value, so the table may be used only after LoadGlCalls has returned
// true. Each signature must match the real function exactly, because the lookup casts an untyped
// address and the compiler cannot check it.
struct GlCalls {
    GLenum(ZV_GLAPI *GetError)();
    const unsigned char *(ZV_GLAPI *GetString)(GLenum);
    void(ZV_GLAPI *Viewport)(GLint, GLint, GLsizei, GLsizei);
    void(ZV_GLAPI *ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(ZV_GLAPI *Clear)(GLbitfield);
    void(ZV_GLAPI *Scissor)(GLint, GLint, GLsizei, GLsizei);
    void(ZV_GLAPI *Enable)(GLenum);
    void(ZV_GLAPI *Disable)(GLenum);
    void(ZV_GLAPI *GenTextures)(GLsizei, GLuint *);
    void(ZV_GLAPI *DeleteTextures)(GLsizei, const GLuint *);
    void(ZV_GLAPI *BindTexture)(GLenum, GLuint);
    void(ZV_GLAPI *TexParameteri)(GLenum, GLenum, GLint);
    void(ZV_GLAPI *PixelStorei)(GLenum, GLint);
    // The third argument, the internal format, is a signed GLint, while the later format argument
    // is a GLenum.
    void(ZV_GLAPI *TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                               const void *);
    void(ZV_GLAPI *TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                  const void *);
    void(ZV_GLAPI *TexImage3D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum,
                               GLenum, const void *);
    // For a texture array the third offset is the first layer written and the third size the
    // number of layers.
    void(ZV_GLAPI *TexSubImage3D)(GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei,
                                  GLenum, GLenum, const void *);
    void(ZV_GLAPI *ReadBuffer)(GLenum);
    void(ZV_GLAPI *ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
    void(ZV_GLAPI *Finish)();
    void(ZV_GLAPI *Flush)();
};

// A declaration is enough for the pointer below and keeps window.h out of this header.
class Window;

// Finds every entry point; false with a message naming the first missing.
bool LoadGlCalls(Window *window, GlCalls *gl, std::string *error);

} // namespace zv
