// The OpenGL mask record on a real rendering context: what it uploads, read
// back with glGetTexImage and compared with the bytes ZuDisMaskGet writes
// into memory for the same arguments; its texture parameters, reuse,
// release and the caller's unpack alignment.
#if defined(_WIN32)
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "ZuSdk.h"
#include "dialogs/ogl_mask.h"
#include "display/catalogue_test_fixture.h"

#ifndef GL_BGRA_EXT
// The readback of the uploaded texels asks for this format, and a gl.h that already names it keeps
// its own definition.
#define GL_BGRA_EXT 0x80E1
#endif

namespace {

// A hidden window with a current rendering context for the test's thread.
class GlContext {
public:
    // Each step needs the one before it, so the first failure returns early and leaves the
    // remaining members null. The destructor then frees just what was obtained, and Current()
    // answers false.
    GlContext()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ZuSdkOglMaskTest";
        // The result is ignored on purpose: the class stays registered for the whole process and
        // each test makes its own GlContext, so from the second one on this call fails and the
        // window is created from the existing class.
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 64, 64,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
        dc_ = window_ != nullptr ? GetDC(window_) : nullptr;
        if (dc_ == nullptr)
            return;
        PIXELFORMATDESCRIPTOR descriptor = {};
        descriptor.nSize = sizeof descriptor;
        descriptor.nVersion = 1;
        descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        descriptor.iPixelType = PFD_TYPE_RGBA;
        descriptor.cColorBits = 32;
        const int format = ChoosePixelFormat(dc_, &descriptor);
        // The pixel format has to be set before wglCreateContext, and Windows lets a window's
        // format be set only once, which a new window per context respects.
        if (format == 0 || !SetPixelFormat(dc_, format, &descriptor))
            return;
        context_ = wglCreateContext(dc_);
        // A context that cannot be made current is dropped at once, so a non-null context_ also
        // means that it was made current on this thread.
        if (context_ != nullptr && !wglMakeCurrent(dc_, context_)) {
            wglDeleteContext(context_);
            context_ = nullptr;
        }
    }
    // Teardown runs backwards: the context is unbound before it is deleted, and the device context
    // goes back while its window still exists.
    ~GlContext()
    {
        if (context_ != nullptr) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context_);
        }
        if (dc_ != nullptr)
            ReleaseDC(window_, dc_);
        if (window_ != nullptr)
            DestroyWindow(window_);
    }
    bool Current() const { return context_ != nullptr; }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
};

// The mask as ZuDisMaskGet writes it into memory, in the format the record
// asks for.
struct MemoryMask {
    PixelFormat requested = 0;
    unsigned width = 0, height = 0;
    std::vector<unsigned char> bytes;

    // A width of 0 is the release form, where format, bits and pitch may be null, so it returns
    // before touching them. Otherwise the rows are packed without padding: 256 texels give a pitch
    // of 1024 bytes, and two rows fill 2048 bytes, the same layout glGetTexImage produces later.
    static int ZUCALL Lock(void *context, unsigned int, unsigned int width, unsigned int height,
                           PixelFormat *format, void **bits, int *pitch)
    {
        MemoryMask *m = static_cast<MemoryMask *>(context);
        if (width == 0)
            return 1;
        // The caller's format has to be read here, because the next statement overwrites it with
        // the buffer's format.
        m->requested = *format;
        *format = zu::kOglMaskBufferFormat;
        m->width = width;
        m->height = height;
        m->bytes.assign(static_cast<size_t>(width) * height * 4, 0);
        *bits = m->bytes.data();
        *pitch = static_cast<int>(width * 4);
        return 1;
    }
    // The bytes stay in the vector, so the test can compare them after the build has finished.
    static int ZUCALL Unlock(void *, unsigned int, int) { return 1; }
};

// Variant 1 asks for 5-bit texels, variant 2 for 8-bit ones; both 256 wide.
DisplayType MaskType()
{
    DisplayType type = MakeType("Ogl Mask Test");
    type.slant = 0.2f;
    type.maskCodes[1] = 0x078;
    type.maskCodes[2] = 0x808;
    return type;
}

class OglMaskGl : public ::testing::Test {
protected:
    // The context is a member and so is already current here. The record is attached with nine
    // slots, which makes 0 to 8 the valid slot numbers.
    void SetUp() override
    {
        ASSERT_TRUE(gl_.Current()) << "no OpenGL rendering context";
        const DisplayType type = MaskType();
        const DisplayUsage usage = {-1, -1, 700, 0x12345678u};
        handle_ = ZuDis2NewT(&type, &usage);
        ASSERT_NE(handle_, nullptr);
        ASSERT_EQ(zu::OglMaskAttach(handle_, 9), 1);
        ResetTrace();
    }
    // The textures are released first: the record is reached through the handle, and deleting them
    // needs the context, which lives until the fixture is destroyed after this method.
    void TearDown() override
    {
        zu::OglMaskRelease(handle_);
        ZuHandleDel(handle_);
    }

    // The slot's first word holds the record's address. It is read anew on each call because a
    // further OglMaskAttach puts another record in place of this one.
    zu::OglMask *Record() const
    {
        size_t *data = nullptr;
        ZuHandleExt(handle_, zu::kOglMaskSlot, &data, nullptr);
        return reinterpret_cast<zu::OglMask *>(*data);
    }

    // The argument distance carries flags and a variant besides the viewing distance, as in 900 |
    // ZU_MASK_VARIANT(2). Several tests leave the distance part at zero.
    int Build(unsigned int distance, const float *corners = kCorners)
    {
        return zu::OglMaskBuild(handle_, corners, 2, kCounts, kLists, distance);
    }

    // The corners are x, y pairs row by row, not around the outline: (0, 0), (800, 0), (0, 600),
    // (800, 600).
    static constexpr float kCorners[8] = {0, 0, 800, 0, 0, 600, 800, 600};
    static constexpr float kNine[10] = {0,        1 / 9.0f, 2 / 9.0f, 3 / 9.0f, 4 / 9.0f,
                                        5 / 9.0f, 6 / 9.0f, 7 / 9.0f, 8 / 9.0f, 1};
    static constexpr float kHalves[3] = {0, 0.5f, 1};
    // These count cells, not borders, so each list holds one value more than its count: ten
    // borders for nine cells and three for two.
    static constexpr unsigned int kCounts[2] = {9, 2};
    static constexpr const float *kLists[2] = {kNine, kHalves};

    GlContext gl_;
    ZuHandle *handle_ = nullptr;
};

// Before C++17 a static constexpr array passed by pointer also needs a definition outside the
// class, or the link fails.
constexpr float OglMaskGl::kCorners[8];
constexpr float OglMaskGl::kNine[10];
constexpr float OglMaskGl::kHalves[3];
constexpr unsigned int OglMaskGl::kCounts[2];
constexpr const float *OglMaskGl::kLists[2];

// Reads level 0 of whichever texture is bound, so callers bind theirs first. The starting -1
// equals none of the expected values, so a query that writes nothing fails the comparison.
GLint TexLevel(GLenum what)
{
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
    return value;
}

GLint TexParameter(GLenum what)
{
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
    return value;
}

TEST_F(OglMaskGl, UploadsExactlyTheBytesTheMaskBuilderWrites)
{
    // Without the power-of-two flag: one row per width, nothing else.
    const unsigned int distance = 900 | ZU_MASK_VARIANT(2);
    // OpenGL's default is 4, so finding 1 again after the build shows that the caller's value was
    // kept and not merely reset to the default.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ASSERT_EQ(Build(distance), 1) << TraceText();
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1) << "the caller's unpack alignment comes back";

    uint32_t texture = 0;
    float texCoords[8] = {};
    ASSERT_EQ(zu::OglMaskUse(handle_, 0, 0.5f, texCoords, &texture), 1);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(texture, Record()->textures[0]);
    EXPECT_EQ(Record()->pixels, nullptr) << "the CPU buffer lives only between lock and unlock";

    MemoryMask memory;
    const DisplayType type = MaskType();
    const DisplayUsage usage = {-1, -1, 700, 0x12345678u};
    // A second handle with the same type and usage takes the same arguments through the memory
    // callbacks, so its bytes and coordinates can serve as the reference.
    ZuHandle *reference = ZuDis2NewT(&type, &usage);
    ASSERT_EQ(ZuDisMaskGet(reference, kCorners, 2, kCounts, kLists, MemoryMask::Lock, &memory,
                           MemoryMask::Unlock, &memory, distance),
              1);
    float referenceCoords[8] = {};
    ASSERT_EQ(ZuDisMaskUse(reference, 0, 0.5f, referenceCoords, nullptr), 1);
    ZuHandleDel(reference);
    EXPECT_EQ(memory.requested, PxfBgr24);
    EXPECT_EQ(std::memcmp(texCoords, referenceCoords, sizeof texCoords), 0);

    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_EQ(TexLevel(GL_TEXTURE_WIDTH), static_cast<GLint>(memory.width));
    EXPECT_EQ(TexLevel(GL_TEXTURE_HEIGHT), static_cast<GLint>(memory.height));
    EXPECT_EQ(memory.width, 256u);
    // The nine cells share one width and the two halves another, so eleven cells need only two
    // rows.
    EXPECT_EQ(memory.height, 2u);  // the widths 1/9 and 1/2
    EXPECT_EQ(TexLevel(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);

    // The filler keeps a readback that writes nothing from passing as a match.
    std::vector<unsigned char> uploaded(memory.bytes.size(), 0xAB);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, uploaded.data());
    EXPECT_EQ(uploaded, memory.bytes);
    // A mask of nothing but zeros would compare equal too.
    size_t lit = 0;
    for (unsigned char byte : uploaded)
        lit += byte != 0;
    // With 256 x 2 texels of four bytes, more than 256 of the 2048 bytes must be nonzero.
    EXPECT_GT(lit, uploaded.size() / 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST_F(OglMaskGl, FiveBitRequestsGetRgb5A1)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    // The two distinct widths already make a power of two, so the flag adds no rows and the height
    // below is still 2.
    ASSERT_EQ(Build(ZU_MASK_ROWS_POW2 | ZU_MASK_VARIANT(1)), 1) << TraceText();
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    EXPECT_EQ(Record()->internalFormat, zu::kGlRgb5A1);
    glBindTexture(GL_TEXTURE_2D, Record()->textures[0]);
    EXPECT_EQ(TexLevel(GL_TEXTURE_INTERNAL_FORMAT), GL_RGB5_A1);
    EXPECT_EQ(TexLevel(GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(TexLevel(GL_TEXTURE_HEIGHT), 2);
}

TEST_F(OglMaskGl, TextureIsReusedForANewCenteringAndDeletedOnRelease)
{
    const unsigned int distance = ZU_MASK_ROWS_POW2 | ZU_MASK_VARIANT(2);
    ASSERT_EQ(Build(distance), 1);
    const uint32_t first = Record()->textures[0];
    ASSERT_NE(first, 0u);
    EXPECT_EQ(Record()->rectKnown, 1u);
    EXPECT_TRUE(glIsTexture(first));

    // A new centering only moves the phases; the texture stays.
    DisplayUsage usage = {-1, -1, 700, 0x40000000u};
    ASSERT_EQ(ZuDis2Uset(handle_, &usage), 1);
    ASSERT_EQ(Build(distance), 1);
    EXPECT_EQ(Record()->textures[0], first);
    EXPECT_TRUE(glIsTexture(first));

    // A new distance rebuilds it: the old name goes before the new one comes.
    ASSERT_EQ(Build(1400 | ZU_MASK_ROWS_POW2 | ZU_MASK_VARIANT(2)), 1);
    const uint32_t second = Record()->textures[0];
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(glIsTexture(second));
    // OpenGL may hand out a freed name again. The old name can be tested as dead only when the new
    // texture did not receive the same one.
    if (second != first) {
        EXPECT_FALSE(glIsTexture(first));
    }

    // Corners that are no rectangle still build, without a rectangle.
    const float skewed[8] = {0, 0, 800, 10, 0, 600, 800, 600};
    // Only the second corner moves, from (800, 0) to (800, 10), so the top edge is no longer
    // parallel to the bottom one. The build succeeds, but OglMaskTexCoord then has no rectangle to
    // work from and returns 0.
    ASSERT_EQ(Build(1400 | ZU_MASK_ROWS_POW2 | ZU_MASK_VARIANT(2), skewed), 1);
    EXPECT_EQ(Record()->rectKnown, 0u);
    float s = 0;
    EXPECT_EQ(zu::OglMaskTexCoord(handle_, 1, 1, &s, nullptr, false), 0);

    ASSERT_EQ(zu::OglMaskRelease(handle_), 1);
    EXPECT_EQ(Record()->textures[0], 0u);
    EXPECT_FALSE(glIsTexture(second));
    // The 7 is a marker: a failed OglMaskUse has to leave the caller's variable untouched.
    uint32_t texture = 7;
    EXPECT_EQ(zu::OglMaskUse(handle_, 0, 0.5f, nullptr, &texture), 0);
    EXPECT_EQ(texture, 7u);
    ResetTrace();
}

// The callbacks are called directly here, at the last valid slot, 8, and the first invalid one, 9.
TEST_F(OglMaskGl, SlotsBeyondTheCountMakeNoTexture)
{
    zu::OglMask *mask = Record();
    PixelFormat format = PxfBgr24;
    void *bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(zu::OglMaskLock(mask, 8, 4, 1, &format, &bits, &pitch), 1);
    // The refused slot comes between the lock and unlock of slot 8, which shows that the refusal
    // does not disturb the pending lock.
    EXPECT_EQ(zu::OglMaskUnlock(mask, 9, 0), 0);
    EXPECT_EQ(zu::OglMaskUnlock(mask, 8, 0), 1);
    const uint32_t name = mask->textures[8];
    EXPECT_NE(name, 0u);
    EXPECT_TRUE(glIsTexture(name));
    // The variable is set again because the first lock was free to change it.
    format = PxfBgr24;
    EXPECT_EQ(zu::OglMaskLock(mask, 9, 4, 1, &format, &bits, &pitch), 0);
    // The release form deletes the slot's texture.
    EXPECT_EQ(zu::OglMaskLock(mask, 8, 0, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(mask->textures[8], 0u);
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(OglMaskGl, ASecondAttachDeletesTheTexturesAndBadCountsFailEverything)
{
    ASSERT_EQ(Build(ZU_MASK_VARIANT(2)), 1);
    const uint32_t built = Record()->textures[0];
    ASSERT_TRUE(glIsTexture(built));
    // Both counts are refused late: the attach itself returns 1 and drops the earlier record's
    // textures, and each later call on the new record returns 0. The second pass also shows that a
    // record with a bad count can itself be replaced.
    for (uint32_t slots : {65u, 0u}) {
        ASSERT_EQ(zu::OglMaskAttach(handle_, slots), 1);
        EXPECT_FALSE(glIsTexture(built)) << "the first record's texture goes with it";
        uint32_t texture = 7;
        float s = 0;
        EXPECT_EQ(Build(ZU_MASK_VARIANT(2)), 0);
        EXPECT_EQ(zu::OglMaskUse(handle_, 0, 0.5f, nullptr, &texture), 0);
        EXPECT_EQ(zu::OglMaskTexCoord(handle_, 1, 1, &s, nullptr, false), 0);
        EXPECT_EQ(zu::OglMaskRelease(handle_), 0);
        EXPECT_EQ(texture, 7u);
    }
    // A usable record is put back so that TearDown releases a normal one.
    ASSERT_EQ(zu::OglMaskAttach(handle_, 9), 1);
    ResetTrace();
}

}  // namespace
#endif
