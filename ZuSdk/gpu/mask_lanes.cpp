// The interlacer's copy of the view mask: built by the library through our
// own callbacks in the format it asks for, then uploaded as the 16-bit lanes
// the composite's sampler reads from it.
#include <cstdlib>
#include <cstring>

#include "gpu/interlacer.h"
#include "raster/pixel_format.h"

namespace zu {
namespace {

int ZUCALL Lock(void *context, unsigned int, unsigned int width, unsigned int height,
                PixelFormat *format, void **bits, int *pitch)
{
    MaskLanes *m = static_cast<MaskLanes *>(context);
    if (format == nullptr || bits == nullptr || pitch == nullptr || width == 0 || height == 0) {
        std::free(m->bytes);
        m->bytes = nullptr;
        m->width = m->rows = 0;
        return 1;
    }
    const PixelLayout *layout = FindPixelLayout(*format);
    if (layout == nullptr || layout->load == nullptr || width > 32768 || height > 256)
        return 0;
    std::free(m->bytes);
    m->pitch = static_cast<int32_t>(width) * layout->bytes;
    m->bytes = static_cast<unsigned char *>(std::calloc(height, static_cast<size_t>(m->pitch)));
    if (m->bytes == nullptr)
        return 0;
    m->width = width;
    m->rows = height;
    m->format = *format;
    *bits = m->bytes;
    *pitch = m->pitch;
    return 1;
}

int ZUCALL Unlock(void *context, unsigned int, int discard)
{
    MaskLanes *m = static_cast<MaskLanes *>(context);
    if (discard) {
        std::free(m->bytes);
        m->bytes = nullptr;
        m->width = m->rows = 0;
    } else {
        m->fresh = true;
    }
    return 1;
}

// Row 0 (every window has the same width) as 16-bit lanes, and the cyclic
// stretch of texels outside which every sample is 0.
bool Lanes(MaskLanes *m, uint16_t *lanes)
{
    const PixelLayout *layout = FindPixelLayout(m->format);
    const unsigned char *at = m->bytes;
    uint32_t nonZero = 0;
    for (uint32_t x = 0; x < m->width; ++x) {
        WidePixel p;
        at = layout->load(at, &p);
        lanes[4 * x + 0] = p.lane[2];   // red
        lanes[4 * x + 1] = p.lane[1];   // green
        lanes[4 * x + 2] = p.lane[0];   // blue
        lanes[4 * x + 3] = 0;
        if (p.lane[0] | p.lane[1] | p.lane[2])
            ++nonZero;
    }
    // The longest cyclic run of zero texels; the support is the rest.
    uint32_t bestStart = 0, bestLength = 0;
    const uint32_t w = m->width;
    if (nonZero != 0 && nonZero != w) {
        uint32_t x = 0;
        while (lanes[4 * x] | lanes[4 * x + 1] | lanes[4 * x + 2])
            ++x;   // some zero texel exists
        // Walk once around from a zero texel, measuring runs of zeros.
        uint32_t runStart = x, run = 0;
        for (uint32_t i = 0; i < w; ++i) {
            uint32_t c = (x + i) % w;
            bool zero = !(lanes[4 * c] | lanes[4 * c + 1] | lanes[4 * c + 2]);
            if (zero) {
                if (run == 0)
                    runStart = c;
                ++run;
                if (run > bestLength) {
                    bestLength = run;
                    bestStart = runStart;
                }
            } else {
                run = 0;
            }
        }
    }
    m->everywhere = nonZero == w || nonZero == 0 || w - bestLength + 2 >= w;
    // First non-zero texel a after the gap; a sample at s reads texels
    // floor(s) and floor(s) + 1, so it can be non-zero from a - 1 to b + 1.
    const uint32_t a = (bestStart + bestLength) % w;
    m->supportStart = static_cast<float>(a) - 1.0f;
    m->supportLength = static_cast<float>(w - bestLength) + 1.0f;
    return true;
}

}  // namespace

bool GlMaskUpdate(GlInterlacer *g, uint32_t width, uint32_t height, uint32_t windows)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float corners[8] = {0, 0, w, 0, 0, h, w, h};
    float *list = static_cast<float *>(std::malloc((windows + 1) * sizeof(float)));
    if (list == nullptr)
        return false;
    for (uint32_t i = 0; i <= windows; ++i)
        list[i] = static_cast<float>(static_cast<double>(i) / windows);
    const float *lists[1] = {list};
    unsigned counts[1] = {windows};
    int ok = ZuDisMaskGet(g->own, corners, 1, counts, lists, Lock, &g->mask, Unlock, &g->mask,
                          ZU_MASK_VARIANT(g->variant));
    std::free(list);
    if (!ok || g->mask.bytes == nullptr)
        return false;
    if (!g->mask.fresh)
        return true;
    const uint32_t texels = g->mask.width;
    uint16_t *lanes = static_cast<uint16_t *>(std::malloc(texels * 8u));
    uint32_t *pairs = static_cast<uint32_t *>(std::malloc(texels * 16u));
    if (lanes == nullptr || pairs == nullptr) {
        std::free(lanes);
        std::free(pairs);
        return false;
    }
    Lanes(&g->mask, lanes);
    // Texel x holds the lanes of texels x and x + 1 (modulo the width): the
    // two that a blended sample reads, in one fetch.
    for (uint32_t x = 0; x < texels; ++x) {
        const uint16_t *a = lanes + 4 * x, *b = lanes + 4 * ((x + 1) % texels);
        for (int c = 0; c < 3; ++c)
            pairs[4 * x + c] = a[c] | (static_cast<uint32_t>(b[c]) << 16);
        pairs[4 * x + 3] = 0;
    }
    GlApi &gl = g->gl;
    GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0, buffer = 0, bound = 0,
          active = 0;
    gl.GetIntegerv(kGlUnpackAlignment, &alignment);
    gl.GetIntegerv(kGlUnpackRowLength, &rowLength);
    gl.GetIntegerv(kGlUnpackSkipRows, &skipRows);
    gl.GetIntegerv(kGlUnpackSkipPixels, &skipPixels);
    gl.GetIntegerv(kGlPixelUnpackBufferBinding, &buffer);
    gl.GetIntegerv(kGlActiveTexture, &active);
    gl.ActiveTexture(kGlTexture0 + 1);
    gl.GetIntegerv(kGlTextureBinding2D, &bound);
    gl.BindBuffer(kGlPixelUnpackBuffer, 0);
    gl.PixelStorei(kGlUnpackAlignment, 4);
    gl.PixelStorei(kGlUnpackRowLength, 0);
    gl.PixelStorei(kGlUnpackSkipRows, 0);
    gl.PixelStorei(kGlUnpackSkipPixels, 0);
    gl.BindTexture(kGlTexture2D, g->maskTexture);
    gl.TexImage2D(kGlTexture2D, 0, static_cast<GLint>(kGlRgba32ui), static_cast<GLsizei>(texels), 1, 0,
                  kGlRgbaInteger, kGlUnsignedInt, pairs);
    gl.TexParameteri(kGlTexture2D, kGlTextureMinFilter, kGlNearest);
    gl.TexParameteri(kGlTexture2D, kGlTextureMagFilter, kGlNearest);
    gl.BindTexture(kGlTexture2D, static_cast<GLuint>(bound));
    gl.ActiveTexture(static_cast<GLenum>(active));
    gl.PixelStorei(kGlUnpackAlignment, alignment);
    gl.PixelStorei(kGlUnpackRowLength, rowLength);
    gl.PixelStorei(kGlUnpackSkipRows, skipRows);
    gl.PixelStorei(kGlUnpackSkipPixels, skipPixels);
    gl.BindBuffer(kGlPixelUnpackBuffer, static_cast<GLuint>(buffer));
    std::free(lanes);
    std::free(pairs);
    g->mask.fresh = false;
    g->tableValid = false;
    return true;
}

void GlMaskRelease(GlInterlacer *g)
{
    if (g->own != nullptr)
        ZuDisMaskGet(g->own, nullptr, 0, nullptr, nullptr, Lock, &g->mask, Unlock, &g->mask, 0);
    std::free(g->mask.bytes);
    g->mask.bytes = nullptr;
}

}  // namespace zu
