// The OpenGL mask record and its operations (see ogl_mask.h).
#include "dialogs/ogl_mask.h"

#include <cmath>
#include <cstring>
#include <new>

namespace zu {

namespace {

// The record in the handle's slot, or null when there is none.
OglMask *Fetch(ZuHandle *handle)
{
    // The slot holds the record's address as an integer. It is zero after an attach whose record
    // could not be made, so Fetch then returns null and the operations that go through it fail.
    size_t *data = nullptr;
    if (!ZuHandleExt(handle, kOglMaskSlot, &data, nullptr) || data == nullptr)
        return nullptr;
    return reinterpret_cast<OglMask *>(*data);
}

// Guards the two callbacks: textures is indexed by a slot number that comes from the mask builder,
// and only slotCount names were allocated.
OglMask *CheckSlot(void *record, unsigned int slot)
{
    OglMask *mask = static_cast<OglMask *>(record);
    if (mask == nullptr || slot >= mask->slotCount)
        return nullptr;
    return mask;
}

// Zeroing the name keeps a later lock or OglMaskDestroy from deleting the same texture twice.
void DeleteSlotTexture(OglMask *mask, unsigned int slot)
{
    if (mask->textures[slot] != 0) {
        OglTextureDelete(mask->textures[slot]);
        mask->textures[slot] = 0;
    }
}

}  // namespace

OglMask *OglMaskCreate(uint32_t slotCount)
{
    if (slotCount < 1 || slotCount > kOglMaskSlotsMax)
        return nullptr;
    // The struct declares one texture name, so the block is made larger: nine slots need 36 bytes
    // from the offset of textures on. It is allocated as bytes and must be freed as bytes.
    unsigned char *block = new (std::nothrow) unsigned char[OglMaskSize(slotCount)];
    if (block == nullptr)
        return nullptr;
    // Zero is the empty state of every field: no buffer, no textures, no known rectangle.
    // OglMaskDestroy relies on this for a record that was never built.
    std::memset(block, 0, OglMaskSize(slotCount));
    OglMask *mask = reinterpret_cast<OglMask *>(block);
    mask->slotCount = slotCount;
    return mask;
}

void ZUCALL OglMaskDestroy(size_t record)
{
    OglMask *mask = reinterpret_cast<OglMask *>(record);
    if (mask == nullptr)
        return;
    delete[] mask->pixels;
    // The textures are deleted with OpenGL, so their context has to be current while a record
    // still owns names.
    for (uint32_t slot = 0; slot < mask->slotCount; ++slot)
        DeleteSlotTexture(mask, slot);
    delete[] reinterpret_cast<unsigned char *>(mask);
}

int OglMaskAttach(ZuHandle *handle, uint32_t slotCount)
{
    size_t *data = nullptr;
    HandleExtensionDestroy *destroy = nullptr;
    if (!ZuHandleExt(handle, kOglMaskSlot, &data, &destroy))
        return 0;
    // The old record goes through its own callback before both values are replaced; afterwards
    // nothing would point to its buffer and textures.
    if (*destroy != nullptr)
        (*destroy)(*data);
    *destroy = OglMaskDestroy;
    *data = reinterpret_cast<size_t>(OglMaskCreate(slotCount));
    return 1;
}

// Corners are expected as 0 (minX, minY), 1 (maxX, minY), 2 (minX, maxY), 3 (maxX, maxY). For 0,0,
// 1920,0, 0,1080, 1920,1080 the result is 0, 0, 1920, 1080. The strict comparisons keep width and
// height above zero, which OglMaskInterpolate divides by, and a NaN coordinate fails the test.
bool OglMaskRectangle(const float *c, float rect[4])
{
    const float e = 0.001f;
    if (!(std::fabs(c[0] - c[4]) < e && std::fabs(c[2] - c[6]) < e && c[0] < c[2] &&
          std::fabs(c[1] - c[3]) < e && std::fabs(c[5] - c[7]) < e && c[1] < c[5]))
        return false;
    rect[0] = c[0];
    rect[1] = c[1];
    rect[2] = c[2];
    rect[3] = c[5];
    return true;
}

int OglMaskBuild(ZuHandle *handle, const float *corners, unsigned int listCount,
                 const unsigned int *counts, const float *const *lists, unsigned int distance)
{
    OglMask *mask = Fetch(handle);
    if (mask == nullptr)
        return 0;
    if (!ZuDisMaskGet(handle, corners, listCount, counts, lists, OglMaskLock, mask,
                      OglMaskUnlock, mask, distance))
        return 0;
    // The builder has accepted the new corners, so the old rectangle no longer applies. Without
    // corners, or with slanted ones, the bit stays 0 and OglMaskTexCoord refuses to answer.
    mask->rectKnown = 0;
    float rect[4];
    if (corners != nullptr && OglMaskRectangle(corners, rect)) {
        mask->minX = rect[0];
        mask->minY = rect[1];
        mask->maxX = rect[2];
        mask->maxY = rect[3];
        mask->rectKnown = 1;
    }
    return 1;
}

int OglMaskUse(ZuHandle *handle, float from, float to, float *texCoords, uint32_t *texture)
{
    OglMask *mask = Fetch(handle);
    if (mask == nullptr)
        return 0;
    unsigned int slot = 0;
    // The coordinates go into the record even when the caller passes no array, because
    // OglMaskTexCoord interpolates between them later.
    if (!ZuDisMaskUse(handle, from, to, mask->texCoords, &slot) || slot >= mask->slotCount)
        return 0;
    if (texture != nullptr)
        *texture = mask->textures[slot];
    if (texCoords != nullptr)
        std::memcpy(texCoords, mask->texCoords, sizeof mask->texCoords);
    return 1;
}

void OglMaskInterpolate(const OglMask &mask, float x, float y, float *s, float *t, bool flip)
{
    long double q[8];
    // With flip, q[0..3] takes texCoords[4..7] and the reverse.
    for (int i = 0; i < 8; ++i)
        q[i] = mask.texCoords[flip ? (i + 4) % 8 : i];
    const long double a = (long double)y - mask.minY;
    const long double b = (long double)mask.maxY - y;
    const long double h = (long double)mask.maxY - mask.minY;
    const long double w = (long double)mask.maxX - mask.minX;
    const long double right = (long double)x - mask.minX;
    const long double left = (long double)mask.maxX - x;
    // Each row is blended by height, then the two sides by width. In a rectangle 100 wide, at x 25
    // on the lower edge, right is 25, left is 75 and a is 0, so s is (25 * q[2] + 75 * q[0]) /
    // 100.
    if (s != nullptr)
        *s = static_cast<float>((right * (b * q[2] + a * q[6]) / h +
                                 left * (b * q[0] + a * q[4]) / h) / w);
    if (t != nullptr)
        *t = static_cast<float>((right * (b * q[3] + a * q[7]) / h +
                                 left * (b * q[1] + a * q[5]) / h) / w);
}

int OglMaskTexCoord(ZuHandle *handle, float x, float y, float *s, float *t, bool flip)
{
    OglMask *mask = Fetch(handle);
    if (mask == nullptr || (mask->rectKnown & 1) == 0)
        return 0;
    OglMaskInterpolate(*mask, x, y, s, t, flip);
    return 1;
}

int OglMaskRelease(ZuHandle *handle)
{
    OglMask *mask = Fetch(handle);
    if (mask == nullptr)
        return 0;
    if (!ZuDisMaskGet(handle, nullptr, 0, nullptr, nullptr, OglMaskLock, mask, OglMaskUnlock,
                      mask, 0))
        return 0;
    mask->rectKnown = 0;
    return 1;
}

int ZUCALL OglMaskLock(void *record, unsigned int slot, unsigned int width, unsigned int height,
                       PixelFormat *format, void **bits, int *pitch)
{
    OglMask *mask = CheckSlot(record, slot);
    if (mask == nullptr)
        return 0;
    // Both a rebuild and a release drop the old texture here, so the name is 0 when OglMaskUnlock
    // uploads or discards.
    DeleteSlotTexture(mask, slot);
    if (width == 0 || height == 0 || format == nullptr || bits == nullptr || pitch == nullptr)
        return 1;  // the release call
    // Must be read before the next statement replaces the builder's requested format with the
    // buffer format.
    mask->internalFormat = *format < 0x08000000u ? kGlRgb5A1 : kGlRgba8;
    *format = kOglMaskBufferFormat;
    // A texel row must fit a signed pitch; the builder's widths are far below.
    if (width > 0x1FFFFFFFu / height)
        return 0;
    delete[] mask->pixels;
    // Zeroed: rows past the widths are uploaded too, and must not carry old
    // heap contents to the graphics card.
    mask->pixels = new (std::nothrow) unsigned char[static_cast<size_t>(width) * height * 4]();
    if (mask->pixels == nullptr)
        return 0;
    // Kept for OglMaskUnlock, which is not told the size.
    mask->width = width;
    mask->height = height;
    *bits = mask->pixels;
    *pitch = static_cast<int>(width * 4);
    return 1;
}

int ZUCALL OglMaskUnlock(void *record, unsigned int slot, int discard)
{
    OglMask *mask = CheckSlot(record, slot);
    if (mask == nullptr)
        return 0;
    bool uploaded = true;
    // A discarded build still counts as success; its slot simply stays without a texture.
    if (discard == 0)
        uploaded = OglTextureUpload(mask->internalFormat, mask->width, mask->height,
                                    mask->pixels, &mask->textures[slot]);
    delete[] mask->pixels;
    mask->pixels = nullptr;
    return uploaded ? 1 : 0;
}

}  // namespace zu
