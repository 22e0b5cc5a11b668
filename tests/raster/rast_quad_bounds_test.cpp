// ZuRastQuad never reads or writes outside its three images: hostile
// quadrilaterals on images placed against no-access pages, with canaries in
// the row padding; and sources beyond 16-bit sizes and strides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "ZuSdk.h"
#include "support/test_random.h"
#include "raster/pixel_format.h"

namespace {

size_t PageSize()
{
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// size bytes with a no-access page on both sides; the bytes touch the page
// after them (atEnd) or the page before them.
class GuardedBuffer {
public:
    GuardedBuffer(size_t size, bool atEnd)
    {
        size_t page = PageSize();
        size_t body = (size + page - 1) / page * page;
        if (body == 0)
            body = page;
        total_ = body + 2 * page;
#ifdef _WIN32
        base_ = static_cast<unsigned char *>(VirtualAlloc(nullptr, total_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base_, page, PAGE_NOACCESS, &old);
        VirtualProtect(base_ + page + body, page, PAGE_NOACCESS, &old);
#else
        base_ = static_cast<unsigned char *>(mmap(nullptr, total_, PROT_READ | PROT_WRITE,
                                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_, page, PROT_NONE);
        mprotect(base_ + page + body, page, PROT_NONE);
#endif
        data_ = base_ + page + (atEnd ? body - size : 0);
    }
    ~GuardedBuffer()
    {
#ifdef _WIN32
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, total_);
#endif
    }
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;
    unsigned char *data() { return data_; }

private:
    unsigned char *base_;
    unsigned char *data_;
    size_t total_;
};

// Small deterministic generator, so a case is replayed from its number.
using Rng = XorShiftRng;


// An image of random format, size and stride (either sign, with padding or
// none) in guarded memory filled with a pattern.
struct GuardedImage {
    unsigned w, h;
    PixelFormat format;
    int bytes, stride;
    size_t size;
    GuardedBuffer mem;
    std::vector<unsigned char> before;

    GuardedImage(Rng &rng, unsigned maxSide, bool powerOfTwo)
        : w(Side(rng, maxSide, powerOfTwo)), h(Side(rng, maxSide, powerOfTwo)),
          format(kAllPixelFormats[rng.below(kAllPixelFormatCount)]), bytes(zu::FindPixelLayout(format)->bytes),
          stride(static_cast<int>(w) * bytes + static_cast<int>(rng.below(3) == 0 ? 0 : rng.below(9))),
          size(static_cast<size_t>(h - 1) * stride + w * bytes), mem(size, rng.below(2) == 0),
          before(size)
    {
        if (rng.below(2))
            stride = -stride;
        for (size_t i = 0; i < size; ++i)
            before[i] = static_cast<unsigned char>(rng.next());
        std::memcpy(mem.data(), before.data(), size);
    }
    static unsigned Side(Rng &rng, unsigned maxSide, bool powerOfTwo)
    {
        if (powerOfTwo)
            return 1u << rng.below(5);
        return 1 + rng.below(maxSide);
    }
    // Pointer to the lowest address and the signed stride, as callers pass them.
    unsigned char *pixels() { return mem.data(); }
    // True when byte i belongs to a pixel of some row.
    bool InPixels(size_t i) const
    {
        size_t a = static_cast<size_t>(stride < 0 ? -stride : stride);
        size_t r = i / a;
        return r < h && i - r * a < w * static_cast<size_t>(bytes);
    }
};

const float kHostile[] = {
    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 3e9f, -3e9f, 65536.5f, -65536.5f,
    -0.5f, 0.0f, 0.4999f, 0.5f, 1e-30f, 8388608.0f,
};

float DestCoordinate(Rng &rng, unsigned size)
{
    switch (rng.below(4)) {
    case 0: return kHostile[rng.below(sizeof kHostile / sizeof kHostile[0])];
    case 1: return static_cast<float>(rng.below(size + 1)) + 0.5f * rng.below(2);
    default: return rng.uniform(-2.0f * size, 3.0f * size);
    }
}

float Fraction(Rng &rng)
{
    switch (rng.below(5)) {
    case 0: return kHostile[rng.below(sizeof kHostile / sizeof kHostile[0])];
    case 1: return rng.below(3) * 0.5f;
    default: return rng.uniform(-1.5f, 2.5f);
    }
}

// One hostile call; returns an empty text or what went wrong.
std::string RunCase(uint64_t number)
{
    Rng rng(number * 0x9E3779B97F4A7C15ull + 1);
    GuardedImage dst(rng, 23, false), s1(rng, 19, false), s2(rng, 0, true);
    float q[8], q1[8], q2[8];
    bool axisAligned = rng.below(3) == 0;
    for (int i = 0; i < 8; ++i) {
        q[i] = DestCoordinate(rng, i & 1 ? dst.h : dst.w);
        q1[i] = Fraction(rng);
        q2[i] = Fraction(rng) * (rng.below(4) == 0 ? 1000.0f : 1.0f);
    }
    if (axisAligned) {
        // Close to the fast path's shape: an upright rectangle.
        q[4] = q[0]; q[1] = q[3]; q[6] = q[2]; q[7] = q[5];
        q1[4] = q1[0]; q1[1] = q1[3]; q1[6] = q1[2]; q1[7] = q1[5];
    }
    bool leaveOut1 = rng.below(6) == 0, leaveOut2 = rng.below(4) == 0;
    unsigned flags = (rng.below(4) << 28) | (rng.below(4) << 24);
    int result = ZuRastQuad(dst.w, dst.h, dst.format, dst.pixels(), dst.stride,
                            rng.below(8) ? q : nullptr, leaveOut1 ? 0 : s1.w, s1.h, s1.format,
                            s1.pixels(), s1.stride, rng.below(8) ? q1 : nullptr,
                            leaveOut2 ? 0 : s2.w, s2.h, s2.format, s2.pixels(), s2.stride,
                            rng.below(8) ? q2 : nullptr, flags);
    if (result != 1)
        return "result " + std::to_string(result);
    if (std::memcmp(s1.pixels(), s1.before.data(), s1.size) != 0)
        return "source 1 changed";
    if (std::memcmp(s2.pixels(), s2.before.data(), s2.size) != 0)
        return "source 2 changed";
    for (size_t i = 0; i < dst.size; ++i)
        if (!dst.InPixels(i) && dst.pixels()[i] != dst.before[i])
            return "row padding byte " + std::to_string(i) + " changed";
    return std::string();
}

TEST(RastQuadBounds, HostileQuadrilateralsStayInsideTheImages)
{
    // ZU_RAST_CASE=n replays case n alone; ZU_RAST_CASES sets the count.
    const char *only = std::getenv("ZU_RAST_CASE");
    const char *count = std::getenv("ZU_RAST_CASES");
    uint64_t first = only ? std::strtoull(only, nullptr, 10) : 0;
    uint64_t end = only ? first + 1 : (count ? std::strtoull(count, nullptr, 10) : 4000);
    for (uint64_t n = first; n < end; ++n) {
        std::string failure = RunCase(n);
        ASSERT_EQ(failure, "") << "case " << n;
    }
}

// A destination row of n PxfBgra32 pixels drawn from a source at the given
// source-pixel offset, one to one or at a half-pixel shift.
TEST(RastQuadBounds, SourcesBeyondSixteenBitSizesAndStrides)
{
    // 40000 columns: each pixel's blue and green bytes hold its column.
    const unsigned w1 = 40000;
    std::vector<unsigned char> wide(static_cast<size_t>(w1) * 4 * 2);
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < w1; ++x) {
            unsigned char *p = &wide[(static_cast<size_t>(y) * w1 + x) * 4];
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(x >> 8);
            p[2] = static_cast<unsigned char>(y * 200);
            p[3] = 0xFF;
        }
    auto bytes = [](unsigned v) { return (v >= 134 && v <= 254) ? v + 1 : v; };
    const unsigned n = 8;
    std::vector<unsigned char> dst(n * 4);
    for (unsigned startCol : {33000u, 39990u}) {
        // Fast path (quad1 picks the columns) and general path (half-pixel
        // shift makes it linear along u; here the columns and rows are
        // found through the sampler).
        for (float shift : {0.0f, 0.25f}) {
            float u0 = (startCol + shift) / w1, u1 = (startCol + n + shift) / w1;
            const float quad1[8] = {u0, 0.5f, u1, 0.5f, u0, 1.0f, u1, 1.0f};
            std::fill(dst.begin(), dst.end(), 0x11);
            ASSERT_EQ(1, ZuRastQuad(n, 1, PxfBgra32, dst.data(), n * 4, nullptr, w1, 2, PxfBgra32,
                                    wide.data(), w1 * 4, quad1, 0, 0, 0, nullptr, 0, nullptr, 0));
            for (unsigned x = 0; x < n; ++x) {
                unsigned col = startCol + x;
                if (shift == 0.0f) {
                    EXPECT_EQ(dst[x * 4 + 0], bytes(col & 0xFF)) << col;
                    EXPECT_EQ(dst[x * 4 + 1], bytes(col >> 8)) << col;
                    EXPECT_EQ(dst[x * 4 + 2], 200 + 1) << col;
                } else if (col + 1 < w1 && (col & 0xFF) != 0xFF) {
                    // A quarter towards the next column: the low byte lies
                    // between the two columns' values.
                    EXPECT_GE(dst[x * 4 + 0], col & 0xFF) << col;
                    EXPECT_LE(dst[x * 4 + 0], (col & 0xFF) + 1) << col;
                    EXPECT_EQ(dst[x * 4 + 1], bytes(col >> 8)) << col;
                }
            }
        }
    }

    // A stride far beyond 32767 bytes: three rows of one pixel each.
    const int stride = 100003;
    std::vector<unsigned char> tall(static_cast<size_t>(stride) * 2 + 4, 0);
    for (int y = 0; y < 3; ++y)
        std::memset(&tall[static_cast<size_t>(y) * stride], 40 * (y + 1), 4);
    for (int sign : {1, -1}) {
        unsigned char out[3 * 4];
        std::memset(out, 0x11, sizeof out);
        // Scale 1 along v but through the general path (rows found by the
        // sampler): the source quadrilateral is mirrored in u.
        const float mirrored[8] = {1, 0, 0, 0, 1, 1, 0, 1};
        ASSERT_EQ(1, ZuRastQuad(1, 3, PxfBgra32, out, 4, nullptr, 1, 3, PxfBgra32, tall.data(),
                                sign * stride, mirrored, 0, 0, 0, nullptr, 0, nullptr, 0));
        for (int y = 0; y < 3; ++y) {
            int row = sign > 0 ? y : 2 - y;
            EXPECT_EQ(out[y * 4], 40 * (row + 1)) << sign << " row " << y;
        }
    }

    // A repeating source 2 of 65536 columns, sampled beyond column 32767.
    const unsigned w2 = 65536;
    std::vector<unsigned char> pattern(static_cast<size_t>(w2) * 4, 0);
    std::memset(&pattern[50000 * 4], 0xFF, 4 * 2);
    unsigned char out[4 * 4];
    std::memset(out, 0x11, sizeof out);
    const float quad2[8] = {49999.0f / w2, 0, 50003.0f / w2, 0, 49999.0f / w2, 1, 50003.0f / w2, 1};
    ASSERT_EQ(1, ZuRastQuad(4, 1, PxfBgra32, out, 16, nullptr, 0, 0, 0, nullptr, 0, nullptr, w2,
                            1, PxfBgra32, pattern.data(), w2 * 4, quad2, 0));
    const unsigned char want[4] = {0, 0xFF, 0xFF, 0};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(out[x * 4 + 1], want[x]) << x;
}

}  // namespace
