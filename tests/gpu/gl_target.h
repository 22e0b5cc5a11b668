// What the GPU tests need of GL beyond the interlacer: textures of views, a
// framebuffer to draw into, and reading it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32) && !defined(_WIN64)
#define ZUGL_CALL __stdcall
#else
#define ZUGL_CALL
#endif

namespace zugl {

struct Gl {
    void(ZUGL_CALL *GenTextures)(int, unsigned *);
    void(ZUGL_CALL *DeleteTextures)(int, const unsigned *);
    void(ZUGL_CALL *BindTexture)(unsigned, unsigned);
    void(ZUGL_CALL *TexImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void *);
    void(ZUGL_CALL *TexImage3D)(unsigned, int, int, int, int, int, int, unsigned, unsigned,
                                const void *);
    void(ZUGL_CALL *TexParameteri)(unsigned, unsigned, int);
    void(ZUGL_CALL *PixelStorei)(unsigned, int);
    void(ZUGL_CALL *GenFramebuffers)(int, unsigned *);
    void(ZUGL_CALL *DeleteFramebuffers)(int, const unsigned *);
    void(ZUGL_CALL *BindFramebuffer)(unsigned, unsigned);
    void(ZUGL_CALL *FramebufferTexture2D)(unsigned, unsigned, unsigned, unsigned, int);
    unsigned(ZUGL_CALL *CheckFramebufferStatus)(unsigned);
    void(ZUGL_CALL *ReadPixels)(int, int, int, int, unsigned, unsigned, void *);
    void(ZUGL_CALL *ClearColor)(float, float, float, float);
    void(ZUGL_CALL *Clear)(unsigned);
    void(ZUGL_CALL *Finish)();
    unsigned(ZUGL_CALL *GetError)();
    void(ZUGL_CALL *GetIntegerv)(unsigned, int *);
    void(ZUGL_CALL *Viewport)(int, int, int, int);
    void(ZUGL_CALL *PolygonMode)(unsigned, unsigned);
};

// The entry points from the current context; false when one is missing.
bool Load(Gl *gl);

constexpr unsigned kTexture2D = 0x0DE1, kTexture2DArray = 0x8C1A, kRgba8 = 0x8058,
                   kRgba = 0x1908, kUnsignedByte = 0x1401, kFramebuffer = 0x8D40,
                   kColorAttachment0 = 0x8CE0, kFramebufferComplete = 0x8CD5,
                   kColorBufferBit = 0x4000, kMinFilter = 0x2801, kMagFilter = 0x2800,
                   kNearest = 0x2600, kUnpackAlignment = 0x0CF5, kPackAlignment = 0x0D05,
                   kCurrentProgram = 0x8B8D, kViewport = 0x0BA2,
                   kPolygonMode = 0x0B40, kFrontAndBack = 0x0408, kLine = 0x1B01,
                   kFill = 0x1B02;

// An RGBA picture, rows from the top, as the tools keep pictures.
struct Rgba {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

// Textures holding pictures as GL keeps them (row 0 at the bottom): an array
// with one layer per picture, or one 2D picture. Both have one level only;
// the 2D picture keeps GL's default filter, which asks for mipmaps (as a
// host's texture may), the array gets nearest filters.
unsigned ArrayTexture(const Gl &gl, const std::vector<Rgba> &layers);
unsigned PlainTexture(const Gl &gl, const Rgba &picture);

// A framebuffer with an RGBA8 texture of width x height, bound for drawing
// and cleared to clear (0xRRGGBB).
struct Target {
    unsigned framebuffer = 0, texture = 0;
    unsigned width = 0, height = 0;
};
bool TargetOpen(const Gl &gl, unsigned width, unsigned height, uint32_t clear, Target *t);
void TargetClose(const Gl &gl, Target *t);
// The rectangle x, y (bottom left), w, h read back as a picture, rows from the top.
Rgba ReadBack(const Gl &gl, int x, int y, unsigned w, unsigned h);

}  // namespace zugl
