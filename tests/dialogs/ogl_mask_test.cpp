// The OpenGL mask record without OpenGL: its slot, the rectangle test, the
// interpolation and what the callbacks do with sizes, formats and slots.
#include <gtest/gtest.h>

#include <cstring>

#include "ZuSdk.h"
#include "dialogs/ogl_mask.h"
#include "display/catalogue_test_fixture.h"

namespace {

// Checks the mask record on the processor side only, with no rendering context. The attach tests
// go through a handle: Handle owns a fresh one for its scope and Record() reads back what the
// attach stored in the mask's slot. The rectangle and interpolation tests work on plain values,
// and the lock test creates a record directly, so it must destroy it itself. Its successful
// unlocks all discard the pixels, so no texture is ever asked for.
struct Handle {
    ZuHandle *handle = nullptr;
    Handle()
    {
        const DisplayType type = MakeType("Mask Test");
        const DisplayUsage usage = {-1, -1, 0, 0};
        handle = ZuDis2NewT(&type, &usage);
    }
    ~Handle() { ZuHandleDel(handle); }
    zu::OglMask *Record() const
    {
        // The slot holds the record's address as an integer, and the lookup gives a pointer to
        // that integer, hence the dereference before the cast. A failed lookup and a stored 0 both
        // come back as null.
        size_t *data = nullptr;
        if (!ZuHandleExt(handle, zu::kOglMaskSlot, &data, nullptr))
            return nullptr;
        return reinterpret_cast<zu::OglMask *>(*data);
    }
};

TEST(OglMask, SlotCountsOutsideOneToSixtyFourLeaveEveryOperationFailing)
{
    // The values sit just outside the range 1 to 64. Attach still returns 1 for them, so a caller
    // learns of the missing record only when a later operation returns 0.
    for (uint32_t slots : {0u, 65u}) {
        Handle h;
        ASSERT_NE(h.handle, nullptr);
        EXPECT_EQ(zu::OglMaskAttach(h.handle, slots), 1) << slots;
        EXPECT_EQ(h.Record(), nullptr);
        const float corners[8] = {0, 0, 800, 0, 0, 600, 800, 600};
        const float bounds[2] = {0, 0.25f};
        const unsigned int counts[1] = {1};
        const float *lists[1] = {bounds};
        float s = 0;
        // The 7 is a marker: it must survive, which shows that a failing use leaves the caller's
        // output alone.
        uint32_t texture = 7;
        EXPECT_EQ(zu::OglMaskBuild(h.handle, corners, 1, counts, lists, 0), 0);
        EXPECT_EQ(zu::OglMaskUse(h.handle, 0, 0.25f, nullptr, &texture), 0);
        EXPECT_EQ(zu::OglMaskTexCoord(h.handle, 1, 1, &s, nullptr, false), 0);
        EXPECT_EQ(zu::OglMaskRelease(h.handle), 0);
        EXPECT_EQ(texture, 7u);
    }
    for (uint32_t slots : {1u, 64u}) {
        Handle h;
        EXPECT_EQ(zu::OglMaskAttach(h.handle, slots), 1);
        ASSERT_NE(h.Record(), nullptr);
        EXPECT_EQ(h.Record()->slotCount, slots);
        EXPECT_EQ(h.Record()->textures[slots - 1], 0u);
        EXPECT_EQ(h.Record()->pixels, nullptr);
    }
}

TEST(OglMask, AttachReplacesTheRecordAndFailsWithoutASlot)
{
    Handle h;
    ASSERT_EQ(zu::OglMaskAttach(h.handle, 2), 1);
    zu::OglMask *first = h.Record();
    ASSERT_EQ(zu::OglMaskAttach(h.handle, 3), 1);
    ASSERT_NE(h.Record(), nullptr);
    EXPECT_EQ(h.Record()->slotCount, 3u);
    (void)first;  // destroyed by the second attach (the sanitizers watch it)

    static const char *const kOthers[3] = {"a", "b", "c"};
    Handle full;
    for (const char *name : kOthers)
        ASSERT_EQ(ZuHandleExt(full.handle, name, nullptr, nullptr), 1);
    // With "d" the handle carries four foreign entries and has no place for the mask's own. The
    // count 9 is within range, so the 0 below comes from the full handle, not from the count.
    ASSERT_EQ(ZuHandleExt(full.handle, "d", nullptr, nullptr), 1);
    ResetTrace();
    EXPECT_EQ(zu::OglMaskAttach(full.handle, 9), 0);
    EXPECT_EQ(zu::OglMaskAttach(nullptr, 9), 0);
    ResetTrace();
}

TEST(OglMask, RectangleTestNeedsAlignedCornersInOrder)
{
    struct Case {
        float c[8];
        bool rectangle;
    };
    // Corners are x, y pairs: 0 and 1 share one y, 2 and 3 the other, 0 and 2 the left x, 1 and 3
    // the right x.
    const Case cases[] = {
        {{0, 0, 800, 0, 0, 600, 800, 600}, true},
        {{0, 0, 800, 0.0009f, 0.0009f, 600, 800, 600}, true},  // within 0.001
        {{0, 0, 800, 0.0011f, 0, 600, 800, 600}, false},      // 0 and 1 differ in y
        {{0, 0, 800, 0, 0, 600, 800, 600.002f}, false},       // 2 and 3 differ in y
        {{0, 0, 800, 0, 0.002f, 600, 800, 600}, false},       // 0 and 2 differ in x
        {{0, 0, 800, 0, 0, 600, 799.99f, 600}, false},        // 1 and 3 differ in x
        {{800, 0, 800, 0, 800, 600, 800, 600}, false},        // c2 = c0
        {{800, 0, 0, 0, 800, 600, 0, 600}, false},            // c2 < c0
        {{0, 600, 800, 600, 0, 0, 800, 0}, false},            // y downward
    };
    for (const Case &k : cases) {
        float rect[4] = {-1, -1, -1, -1};
        EXPECT_EQ(zu::OglMaskRectangle(k.c, rect), k.rectangle)
            << k.c[0] << "," << k.c[1] << " " << k.c[2] << "," << k.c[3] << " " << k.c[4] << ","
            << k.c[5] << " " << k.c[6] << "," << k.c[7];
        if (k.rectangle) {
            // The rectangle is copied from the corners unaveraged: left and lower y from corner 0,
            // right from corner 1, upper y from corner 2. In the second case the lower y is
            // therefore exactly 0, not corner 1's 0.0009.
            EXPECT_EQ(rect[0], k.c[0]);
            EXPECT_EQ(rect[1], k.c[1]);
            EXPECT_EQ(rect[2], k.c[2]);
            EXPECT_EQ(rect[3], k.c[5]);
        }
    }
}

TEST(OglMask, InterpolationIsBilinearBetweenTheCorners)
{
    zu::OglMask mask = {};
    mask.rectKnown = 1;
    mask.minX = 0;
    mask.minY = 0;
    mask.maxX = 800;
    mask.maxY = 600;
    const float q[8] = {0.1f, 0.2f, 0.9f, 0.2f, 0.3f, 0.4f, 1.1f, 0.4f};
    std::memcpy(mask.texCoords, q, sizeof q);
    float s = 0, t = 0;
    // The centre weighs the four corners equally: s = (0.1 + 0.9 + 0.3 + 1.1) / 4 = 0.6 and t =
    // (0.2 + 0.2 + 0.4 + 0.4) / 4 = 0.3.
    zu::OglMaskInterpolate(mask, 400, 300, &s, &t, false);
    EXPECT_FLOAT_EQ(s, 0.6f);
    EXPECT_FLOAT_EQ(t, 0.3f);
    zu::OglMaskInterpolate(mask, 0, 0, &s, &t, false);
    EXPECT_FLOAT_EQ(s, 0.1f);
    EXPECT_FLOAT_EQ(t, 0.2f);
    zu::OglMaskInterpolate(mask, 0, 0, &s, &t, true);  // rows exchanged
    EXPECT_FLOAT_EQ(s, 0.3f);
    EXPECT_FLOAT_EQ(t, 0.4f);
    zu::OglMaskInterpolate(mask, 800, 600, &s, nullptr, true);
    EXPECT_FLOAT_EQ(s, 0.9f);
    // x = 1600 is twice the width, so s = 0.1 + 2 * (0.9 - 0.1) = 1.7; nothing is clamped to the
    // rectangle.
    zu::OglMaskInterpolate(mask, 1600, 0, &s, &t, false);  // outside: extrapolated
    EXPECT_FLOAT_EQ(s, 1.7f);
    t = -1;
    zu::OglMaskInterpolate(mask, 800, 0, nullptr, &t, false);
    EXPECT_FLOAT_EQ(t, 0.2f);
}

TEST(OglMask, LockChoosesTheInternalFormatAndHandsOutBgraRows)
{
    zu::OglMask *mask = zu::OglMaskCreate(2);
    ASSERT_NE(mask, nullptr);
    struct Case {
        PixelFormat requested;
        uint32_t internalFormat;
    };
    for (const Case &k : {Case{0x05000000u, zu::kGlRgb5A1}, Case{0x08000000u, zu::kGlRgba8}}) {
        // Lock overwrites the format it is given, so each case passes a copy. Both requests come
        // back as the same format with 4 bytes per pixel, hence a pitch of 16 * 4 = 64; the
        // request shows only in internalFormat.
        PixelFormat format = k.requested;
        void *bits = nullptr;
        int pitch = 0;
        ASSERT_EQ(zu::OglMaskLock(mask, 1, 16, 3, &format, &bits, &pitch), 1);
        EXPECT_EQ(mask->internalFormat, k.internalFormat);
        EXPECT_EQ(format, 0x08180000u);
        EXPECT_EQ(pitch, 64);
        EXPECT_EQ(bits, mask->pixels);
        EXPECT_EQ(mask->width, 16u);
        EXPECT_EQ(mask->height, 3u);
        std::memset(bits, 0x55, 16 * 3 * 4);  // the whole buffer is there
        // Discarded: the buffer goes, no texture comes.
        EXPECT_EQ(zu::OglMaskUnlock(mask, 1, 1), 1);
        EXPECT_EQ(mask->pixels, nullptr);
        EXPECT_EQ(mask->textures[1], 0u);
    }
    // The release form allocates nothing.
    EXPECT_EQ(zu::OglMaskLock(mask, 0, 0, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(mask->pixels, nullptr);
    // Slots at or beyond the count, and no record, fail both callbacks.
    PixelFormat format = 0x08000000u;
    void *bits = nullptr;
    int pitch = 0;
    EXPECT_EQ(zu::OglMaskLock(mask, 2, 16, 1, &format, &bits, &pitch), 0);
    // The unchanged format shows that a refused lock does not touch this in-out argument.
    EXPECT_EQ(format, 0x08000000u);
    EXPECT_EQ(zu::OglMaskUnlock(mask, 2, 1), 0);
    EXPECT_EQ(zu::OglMaskLock(nullptr, 0, 16, 1, &format, &bits, &pitch), 0);
    EXPECT_EQ(zu::OglMaskUnlock(nullptr, 0, 1), 0);
    // Destroy takes the address as an integer, the same form in which a handle's slot keeps it.
    zu::OglMaskDestroy(reinterpret_cast<size_t>(mask));
    zu::OglMaskDestroy(0);  // nothing to do
}

}  // namespace
