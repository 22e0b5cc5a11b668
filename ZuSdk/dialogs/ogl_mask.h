// The view mask as OpenGL textures: a record in a display handle's
// "ZuDisOglMask" extension slot that owns the texture names and, between the
// mask builder's lock and unlock callbacks, the CPU buffer the mask is written
// into. Everything runs on the thread whose rendering context is current.
//
// The record and its operations are portable; the few texture calls sit
// behind OglTextureUpload and OglTextureDelete, which the win32/ port makes
// with OpenGL and the native port cannot make at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZuSdk.h"

namespace zu {

constexpr char kOglMaskSlot[] = "ZuDisOglMask";
constexpr uint32_t kOglMaskSlotsMax = 64;
constexpr uint32_t kGlRgb5A1 = 0x8057;  // internal format for 5-bit requests
constexpr uint32_t kGlRgba8 = 0x8058;   // internal format otherwise
// The format the builder is asked to write: blue, green, red and a coverage
// alpha byte per texel, which OpenGL takes as BGRA.
constexpr PixelFormat kOglMaskBufferFormat = 0x08180000u;

struct OglMask {
    uint32_t rectKnown;      // bit 0: the last build's corners formed a rectangle
    float minX, minY;        // corner point 0 of that rectangle
    float maxX, maxY;        // corner point 3
    float texCoords[8];      // (s, t) at corners 0..3 for the last OglMaskUse
    uint32_t width;          // texels of the texture being built
    uint32_t height;
    uint32_t internalFormat; // kGlRgb5A1 or kGlRgba8
    unsigned char *pixels;   // only between lock and unlock
    uint32_t slotCount;      // 1 to 64
    uint32_t textures[1];    // slotCount names, 0 = none (allocated to size)
};

// The record's size for n texture slots.
constexpr size_t OglMaskSize(uint32_t n)
{
    return offsetof(OglMask, textures) + sizeof(uint32_t) * n;
}

// Stores a new record for slotCount slots in the handle's slot, destroying
// the one there before. 0 only when the slot cannot be had; a record that
// cannot be made (slotCount outside 1..64, no memory) leaves the slot empty
// and every later operation fails.
int OglMaskAttach(ZuHandle *handle, uint32_t slotCount);
OglMask *OglMaskCreate(uint32_t slotCount);
// The slot's destroy callback: frees the buffer and deletes the textures.
void ZUCALL OglMaskDestroy(size_t record);

// Builds or reuses the mask texture through ZuDisMaskGet (the last five
// arguments are passed on) and remembers whether corners form an
// axis-aligned rectangle.
int OglMaskBuild(ZuHandle *handle, const float *corners, unsigned int listCount,
                 const unsigned int *counts, const float *const *lists, unsigned int distance);
// Texture name and corner texture coordinates of the view window from..to.
int OglMaskUse(ZuHandle *handle, float from, float to, float *texCoords, uint32_t *texture);
// Texture coordinate at (x, y) of the last build's rectangle for the window of
// the last OglMaskUse; flip exchanges the rows of corners 0, 1 and 2, 3.
int OglMaskTexCoord(ZuHandle *handle, float x, float y, float *s, float *t, bool flip);
// Deletes the mask texture (ZuDisMaskGet with no views).
int OglMaskRelease(ZuHandle *handle);

// The callbacks of ZuDisMaskGet, with the record as context.
int ZUCALL OglMaskLock(void *record, unsigned int slot, unsigned int width, unsigned int height,
                       PixelFormat *format, void **bits, int *pitch);
int ZUCALL OglMaskUnlock(void *record, unsigned int slot, int discard);

// Portable pieces, exposed for tests.
// True and the rectangle (minX, minY, maxX, maxY) when the corners form one.
bool OglMaskRectangle(const float *corners, float rect[4]);
// The bilinear texture coordinate at (x, y); the record must know its
// rectangle.
void OglMaskInterpolate(const OglMask &mask, float x, float y, float *s, float *t, bool flip);

// Window-system side. Uploads a BGRA texture of width x height texels with
// linear filtering and repeat into a new name (*name), leaving it bound and
// the unpack alignment as it was. OpenGL errors are not queried; false only
// where the platform has no OpenGL.
bool OglTextureUpload(uint32_t internalFormat, uint32_t width, uint32_t height,
                      const void *texels, uint32_t *name);
void OglTextureDelete(uint32_t name);

}  // namespace zu
