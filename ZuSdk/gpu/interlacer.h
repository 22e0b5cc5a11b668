// The object behind a GPU interlacer handle: its GL objects in the context
// it was made in, its own copy of the display's view mask, and the row table
// of the last draw.
#pragma once

#include <cstdint>

#include "ZuSdk.h"
#include "display/display_handle.h"
#include "frame/handle.h"
#include "gpu/gl_api.h"

namespace zu {

constexpr uint32_t kGlInterlacerMagic = 0x4DC0DE02u;
constexpr uint32_t kGlViewsMax = 256;
constexpr int kGlPrograms = 6;
// Programs with the windows of a pixel written out, made at the first draw
// that needs them; beyond kGlUnrolledReach windows the loop serves.
constexpr int kGlUnrolledPrograms = 8;
constexpr int kGlUnrolledReach = 32;

struct GlUnrolled {
    GLuint program = 0;
    int key = -1;                     // reach * 8 + filter * 2 + (array ? 1 : 0)
};

// The view mask as the composite reads it.
struct MaskLanes {
    uint32_t width = 0, rows = 0;
    PixelFormat format = 0;
    unsigned char *bytes = nullptr;   // the texture in the format the library asked for
    int32_t pitch = 0;
    bool fresh = false;               // written since the last upload
    // Mask texels (from supportStart, length supportLength, cyclic) where a
    // sample of some channel can be non-zero, counting the blend with the
    // next texel.
    float supportStart = 0, supportLength = 0;
    bool everywhere = false;
};

}  // namespace zu

struct GlInterlacer : ZuHandle {
    ZuHandle *display = nullptr;        // the host's handle, referenced
    DisplayHandle *own = nullptr;       // same type, the host's usage, our mask
    uint32_t variant = 0;
    void *context = nullptr;
    zu::GlApi gl;
    // By the way views are read (whole pixels, grid, box) times two, quilt
    // first, then texture array.
    // Each loops over as many windows as a pixel needs.
    zu::GLuint programs[6] = {};
    zu::GlUnrolled unrolled[zu::kGlUnrolledPrograms];
    int unrolledNext = 0;               // the slot the next new program takes
    int filter = 0;                     // of the row table: a RowTableFill result
    zu::GLuint vertexArray = 0;
    zu::GLuint maskTexture = 0;
    zu::GLuint tableTexture = 0;
    zu::GLuint columnTexture = 0;
    // Texels are fetched whole: a sampler without mipmaps makes a host's
    // texture complete whatever its own filter asks for.
    zu::GLuint sampler = 0;
    zu::MaskLanes mask;

    // What the row table was made for.
    bool tableValid = false;
    DisplayUsage usage = {};
    uint32_t width = 0, height = 0, windows = 0, viewWidth = 0, viewHeight = 0;
    bool partial = false;               // scaled from source corners, below
    float source[8] = {};
    float spacing = 0;
    int direction = 1;
    int32_t firstStep = 0;              // window 0's mask step on row 0
    double tableCorner = 0;             // window 0's first mask corner u the table has
    int32_t tapOffset = 0;              // mask walks moved since (16.16, a centering change)
    int32_t *table = nullptr;
    size_t tableCapacity = 0;           // in int32_t
    float *columns = nullptr;           // the box walk per column
    size_t columnCapacity = 0;          // in float

    ~GlInterlacer() override;
};

namespace zu {

inline GlInterlacer *AsGlInterlacer(ZuHandle *handle)
{
    if (handle == nullptr || handle->magic != kGlInterlacerMagic)
        return nullptr;
    return static_cast<GlInterlacer *>(handle);
}

// Builds or reuses the interlacer's mask for windows equal windows over a
// picture of width x height; uploads the mask when it changed. False after
// the library recorded why.
bool GlMaskUpdate(GlInterlacer *g, uint32_t width, uint32_t height, uint32_t windows);

// Compiles and links the interlacer's program for a texture array or a quilt,
// a filter (kRowRead*) and reach windows written out (0: a loop); 0 after
// recording the GL's log.
GLuint GlProgram(const GlApi &gl, bool array, int filter, int reach);

// Lets the library forget the interlacer's mask and frees its buffer.
void GlMaskRelease(GlInterlacer *g);

}  // namespace zu
