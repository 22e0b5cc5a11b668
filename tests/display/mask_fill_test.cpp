// The mask fill below the API: the fixed-point phase conversion and the SSE2
// fill against the scalar reference, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "ZuSdk.h"
#include "display/mask_fill.h"

namespace {

TEST(MaskFill, PhaseFixRoundsAndWraps)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double x; uint32_t fixed; };
    const Case cases[] = {
        {0.0, 0},
        {0.5, 0x80000000u},
        {-0.5, 0x80000001u},              // truncation toward zero: a negative
                                          // value lands one unit higher
        {0.25, 0x40000000u},
        {-0.25, 0xC0000001u},
        {1.0, 0},
        {3.75, 0xC0000000u},
        {-2.75, 0x40000001u},
        {std::ldexp(1.0, -33), 1},        // 0.5 + 0.5 truncates to 1
        {std::ldexp(1.0, -34), 0},        // 0.25 + 0.5 truncates to 0
        {-std::ldexp(1.0, -31), 0xFFFFFFFFu},  // -2 + 0.5 truncates toward zero to -1
        {1e30, static_cast<uint32_t>(std::fmod(1e30 * 4294967296.0, 4294967296.0))},
        {std::nan(""), 0},
        {inf, 0},
        {-inf, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zu::PhaseFix(c.x), c.fixed) << c.x;
}

// The fast fill, where the processor has it, writes exactly the bytes of the
// scalar fill for every format, footprint, offset and width set.
TEST(MaskFill, Sse2MatchesTheScalarReference)
{
    if (!zu::MaskFillSse2Available())
        GTEST_SKIP() << "no SSE2 on this processor";
    const PixelFormat formats[] = {Pxf555, Pxf565, PxfBgr24, PxfBgra32, PxfRgba32,
                                   PxfArgb32, PxfBgra64, PxfRgba64, PxfArgb64};
    std::mt19937 random(4404u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 3000; ++trial) {
        const uint32_t width = 1u << (random() % 13);
        const int32_t rows = 1 + static_cast<int32_t>(random() % 12);
        std::vector<float> widths(static_cast<size_t>(rows));
        for (float &w : widths) {
            // Mostly ordinary windows, some empty, tiny or whole.
            const unsigned kind = random() % 8;
            w = kind == 0 ? 0.0f : kind == 1 ? 1.0f : kind == 2 ? 1e-4f : unit(random);
        }
        zu::MaskGeometry geometry;
        geometry.kx = 0.02f + 0.6f * unit(random);
        geometry.ky = 0.6f * unit(random) - 0.3f;
        zu::SubPixelOffsets offsets = {2.0f * unit(random) - 1.0f, unit(random) - 0.5f,
                                       2.0f * unit(random) - 1.0f, unit(random) - 0.5f};
        if (trial % 10 == 0)
            offsets = {0.5f / geometry.kx, 0.0f, -0.5f / geometry.kx, 0.0f};  // half a period
        // No footprint, up to a pixel (gentle ramps that reach the plateau
        // inside a period), or up to eight pixels.
        const unsigned spread = random() % 4;
        const float footprint = spread == 0 ? 0.0f
                                : (random() % (spread == 3 ? 2048 : 256)) / 256.0f;
        PixelFormat format = formats[trial % 9];
        if (random() % 2)
            format |= PxfCoverageAlpha;
        const zu::MaskFillPlan plan = zu::MaskFillPrepare(width, rows, widths.data(), geometry,
                                                          offsets, footprint, format);
        PixelStoreRoutine store = nullptr;
        const int bytes = ZuPxfEmMM1(format, &store);
        ASSERT_GT(bytes, 0);
        const ptrdiff_t pitch = static_cast<ptrdiff_t>(width) * bytes + 5;
        std::vector<unsigned char> expected(static_cast<size_t>(pitch) * rows, 0x5A);
        std::vector<unsigned char> actual(expected);
        zu::MaskFillScalar(plan, expected.data(), pitch, store);
        zu::MaskFillSse2(plan, actual.data(), pitch, format, store);
        if (expected != actual) {
            size_t at = 0;
            while (expected[at] == actual[at])
                ++at;
            FAIL() << "trial " << trial << ": format " << std::hex << format << std::dec
                   << ", width " << width << ", row " << at / pitch << ", byte " << at % pitch;
        }
    }
}

}  // namespace
