/*
 * Fills a table of GL entry points and uses it to turn pictures into textures, open a cleared
 * framebuffer and read drawn pixels back as a picture. Pictures have their top row first and GL
 * its bottom row, so pixels pass through Flipped on the way in and on the way out. Load has to
 * succeed, with a context current, before the table is used. TargetOpen leaves its framebuffer
 * bound, ReadBack reads whichever one is bound, and TargetClose binds the default again.
 */
#include "gl_target.h"

#include <cstring>

#include "gl_context.h"

namespace zugl {

// A missing entry point doesn't end the loading: the rest are still looked up, and the missing one
// stays null in the table.
bool Load(Gl *gl)
{
    bool ok = true;
// The field name also makes the GL name: GenTextures is looked up as "glGenTextures".
#define ZUGL_LOAD(name)                                                                     \
    *reinterpret_cast<void **>(&gl->name) = Proc("gl" #name);                             \
    ok = ok && gl->name != nullptr;
    ZUGL_LOAD(GenTextures) ZUGL_LOAD(DeleteTextures) ZUGL_LOAD(BindTexture)
    ZUGL_LOAD(TexImage2D) ZUGL_LOAD(TexImage3D) ZUGL_LOAD(TexParameteri) ZUGL_LOAD(PixelStorei)
    ZUGL_LOAD(GenFramebuffers) ZUGL_LOAD(DeleteFramebuffers) ZUGL_LOAD(BindFramebuffer)
    ZUGL_LOAD(FramebufferTexture2D) ZUGL_LOAD(CheckFramebufferStatus) ZUGL_LOAD(ReadPixels)
    ZUGL_LOAD(ClearColor) ZUGL_LOAD(Clear) ZUGL_LOAD(Finish) ZUGL_LOAD(GetError)
    ZUGL_LOAD(GetIntegerv) ZUGL_LOAD(Viewport) ZUGL_LOAD(PolygonMode)
#undef ZUGL_LOAD
    return ok;
}

namespace {

// Rows turned over: GL's row 0 is the bottom.
std::vector<unsigned char> Flipped(const Rgba &p)
{
    // The copy below goes by width and height, so pixels must hold width * height * 4 bytes. With
    // height 3, row 0 lands in row 2 and row 1 stays.
    std::vector<unsigned char> out(p.pixels.size());
    const size_t row = static_cast<size_t>(p.width) * 4;
    for (unsigned y = 0; y < p.height; ++y)
        std::memcpy(&out[(p.height - 1 - y) * row], &p.pixels[y * row], row);
    return out;
}

// Works on the texture now bound to target. GL's default minifying filter needs mipmaps, and a
// texture with one level would be incomplete under it.
void Nearest(const Gl &gl, unsigned target)
{
    gl.TexParameteri(target, kMinFilter, kNearest);
    gl.TexParameteri(target, kMagFilter, kNearest);
}

}  // namespace

unsigned ArrayTexture(const Gl &gl, const std::vector<Rgba> &layers)
{
    unsigned name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(kTexture2DArray, name);
    gl.PixelStorei(kUnpackAlignment, 4);
    // The first picture sets the size for all layers, so there must be at least one and the others
    // must match it.
    const unsigned w = layers[0].width, h = layers[0].height;
    std::vector<unsigned char> all;
    for (const Rgba &layer : layers) {
        std::vector<unsigned char> f = Flipped(layer);
        all.insert(all.end(), f.begin(), f.end());
    }
    gl.TexImage3D(kTexture2DArray, 0, kRgba8, w, h, static_cast<int>(layers.size()), 0, kRgba,
                  kUnsignedByte, all.data());
    Nearest(gl, kTexture2DArray);
    gl.BindTexture(kTexture2DArray, 0);
    return name;
}

unsigned PlainTexture(const Gl &gl, const Rgba &picture)
{
    unsigned name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(kTexture2D, name);
    gl.PixelStorei(kUnpackAlignment, 4);
    std::vector<unsigned char> f = Flipped(picture);
    gl.TexImage2D(kTexture2D, 0, kRgba8, picture.width, picture.height, 0, kRgba, kUnsignedByte,
                  f.data());
    gl.BindTexture(kTexture2D, 0);
    return name;
}

bool TargetOpen(const Gl &gl, unsigned width, unsigned height, uint32_t clear, Target *t)
{
    t->width = width;
    t->height = height;
    gl.GenTextures(1, &t->texture);
    gl.BindTexture(kTexture2D, t->texture);
    // Null data only reserves the storage; the clear below gives it its first contents.
    gl.TexImage2D(kTexture2D, 0, kRgba8, width, height, 0, kRgba, kUnsignedByte, nullptr);
    Nearest(gl, kTexture2D);
    gl.BindTexture(kTexture2D, 0);
    gl.GenFramebuffers(1, &t->framebuffer);
    gl.BindFramebuffer(kFramebuffer, t->framebuffer);
    gl.FramebufferTexture2D(kFramebuffer, kColorAttachment0, kTexture2D, t->texture, 0);
    // On failure the names stay in t and the framebuffer stays bound; TargetClose releases both.
    if (gl.CheckFramebufferStatus(kFramebuffer) != kFramebufferComplete)
        return false;
    gl.Viewport(0, 0, width, height);
    // Alpha is fixed at 1 and the top byte of clear is ignored: 0xFF8000 gives 1.0, 128/255 and 0.
    gl.ClearColor(((clear >> 16) & 255) / 255.0f, ((clear >> 8) & 255) / 255.0f,
                  (clear & 255) / 255.0f, 1.0f);
    gl.Clear(kColorBufferBit);
    return true;
}

void TargetClose(const Gl &gl, Target *t)
{
    gl.BindFramebuffer(kFramebuffer, 0);
    gl.DeleteFramebuffers(1, &t->framebuffer);
    gl.DeleteTextures(1, &t->texture);
    *t = Target();
}

Rgba ReadBack(const Gl &gl, int x, int y, unsigned w, unsigned h)
{
    Rgba p;
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * h * 4);
    // An RGBA row is a multiple of 4 bytes, so this alignment adds no padding and the buffer size
    // above is exact.
    gl.PixelStorei(kPackAlignment, 4);
    gl.ReadPixels(x, y, w, h, kRgba, kUnsignedByte, p.pixels.data());
    Rgba top;
    top.width = w;
    top.height = h;
    top.pixels = Flipped(p);
    return top;
}

}  // namespace zugl
