// The mask fill below the API: the fixed-point phase conversion and every
// faster fill against the scalar reference, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "ZuSdk.h"
#include "mask/mask_fill.h"
#include "mask/mask_fill_kernels.h"
#include "mask/mask_fill_runs.h"
#include "support/test_random.h"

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

// One random fill, made from its case number alone so that a failing case
// can be replayed by itself: set ZU_MASK_FILL_CASE to its number.
struct FillCase {
    uint32_t width;
    std::vector<float> widths;
    zu::MaskGeometry geometry;
    zu::SubPixelOffsets offsets;
    float footprint;
    PixelFormat format;
};

FillCase MakeFillCase(int number)
{
    std::mt19937 random(4404u + static_cast<uint32_t>(number));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    FillCase c;
    // Mostly up to 4096 texels, every 50th case as wide as a mask gets.
    c.width = number % 50 == 49 ? 32768u : 1u << (random() % 13);
    c.widths.resize(1 + random() % 12);
    for (float &w : c.widths) {
        // Mostly ordinary windows, some empty, tiny or whole.
        const unsigned kind = random() % 8;
        w = kind == 0 ? 0.0f : kind == 1 ? 1.0f : kind == 2 ? 1e-4f : unit(random);
    }
    c.geometry.kx = 0.02f + 0.6f * unit(random);
    c.geometry.ky = 0.6f * unit(random) - 0.3f;
    c.offsets = {2.0f * unit(random) - 1.0f, unit(random) - 0.5f, 2.0f * unit(random) - 1.0f,
                 unit(random) - 0.5f};
    if (number % 10 == 0)
        c.offsets = {0.5f / c.geometry.kx, 0.0f, -0.5f / c.geometry.kx, 0.0f};  // half a period
    if (number % 10 == 5)
        c.offsets = {0.0f, 0.0f, 0.0f, 0.0f};  // the three lanes in step
    // No footprint, up to a pixel (gentle ramps that reach the plateau
    // inside a period), or up to eight pixels.
    const unsigned spread = random() % 4;
    c.footprint = spread == 0 ? 0.0f : (random() % (spread == 3 ? 2048 : 256)) / 256.0f;
    c.format = kAllPixelFormats[number % kAllPixelFormatCount];
    if (random() % 2)
        c.format |= PxfCoverageAlpha;
    return c;
}

// Calls f(level) with the fill capped at each level above the reference that
// the processor has, and lifts the cap afterwards.
template <typename F>
void ForEachLevel(F f)
{
    for (int level = zu::kMaskSse2; level <= zu::kMaskTopLevel; ++level) {
        zu::MaskSetLevelCap(static_cast<zu::MaskLevel>(level));
        if (zu::MaskLevelInUse() == level)
            f(level);
    }
    zu::MaskSetLevelCap(zu::kMaskTopLevel);
}

// The fill at every level writes exactly the bytes of the scalar fill for
// every format, footprint, offset and width set, and nothing beside its rows.
TEST(MaskFill, EveryLevelMatchesTheScalarReference)
{
    int first = 0;
    int last = 3000;
    if (const char *replay = std::getenv("ZU_MASK_FILL_CASE")) {
        first = std::atoi(replay);
        last = first + 1;
    }
    int compared = 0;
    for (int number = first; number < last; ++number) {
        const FillCase c = MakeFillCase(number);
        const int32_t rows = static_cast<int32_t>(c.widths.size());
        const zu::PixelLayout *layout = zu::FindPixelLayout(c.format);
        ASSERT_NE(layout, nullptr);
        const zu::MaskFillPlan plan = zu::MaskFillPrepare(c.width, rows, c.widths.data(),
                                                          c.geometry, c.offsets, c.footprint,
                                                          c.format, *layout);
        const int bytes = layout->bytes;
        // Odd padding after each row shows a fill that strays past its pixels.
        const ptrdiff_t pitch = static_cast<ptrdiff_t>(c.width) * bytes + 5;
        std::vector<unsigned char> expected(static_cast<size_t>(pitch) * rows + 3, 0x5A);
        zu::MaskFillScalar(plan, expected.data() + 3, pitch);
        ForEachLevel([&](int level) {
            std::vector<unsigned char> actual(expected.size(), 0x5A);
            zu::MaskFill(plan, actual.data() + 3, pitch);
            compared += zu::MaskFillKernelsFor(plan).constant != nullptr ? 1 : 0;
            if (expected != actual) {
                size_t at = 0;
                while (expected[at] == actual[at])
                    ++at;
                at -= 3;
                ADD_FAILURE() << zu::MaskFillKernelsFor(plan).name << " (level " << level
                              << "), case " << number << ": format " << std::hex << c.format
                              << std::dec << ", width " << c.width << ", row " << at / pitch
                              << ", byte " << at % pitch;
            }
        });
        if (HasFailure())
            return;
    }
    // Some cases went through the runs, not only the scalar fill.
    EXPECT_GT(compared, 0);
}

// Where a lane's phase at a column is exactly the largest magnitude that
// still reaches the plateau or a non-zero value (or one unit past it), only
// the exact evaluation tells that column's run: the fill at every level
// gives the scalar fill's bytes there.
TEST(MaskFill, EveryLevelMatchesWhereARunEndsAtAColumn)
{
    const PixelFormat formats[] = {Pxf555 | PxfCoverageAlpha, Pxf565, PxfBgr24, PxfBgra64};
    const float windows[] = {0.2f, 0.5f, 0.95f};
    const uint32_t width = 4096;
    const uint32_t column = 1000;
    int compared = 0;
    for (const PixelFormat format : formats) {
        const zu::PixelLayout *layout = zu::FindPixelLayout(format);
        ASSERT_NE(layout, nullptr);
        for (const float window : windows) {
            // Two pixels of footprint: ramps about a hundred columns long.
            const zu::MaskFillPlan plan = zu::MaskFillPrepare(
                width, 1, &window, {0.2f, 0.05f}, {-1.0f / 3, 0.0f, 1.0f / 3, 0.0f}, 2.0f, format,
                *layout);
            const zu::MaskRowConstants row = zu::MaskRowPrepare(plan, window);
            const uint32_t top = zu::MaskTexelValue(row, plan.ampScaled, 0);
            for (const uint32_t t : {top, 1u}) {
                const uint32_t limit = zu::MaskLastMagnitudeAtLeast(row, plan.ampScaled, t);
                if (limit >= 0x7FFFFFFFu)
                    continue;
                for (int lane = 0; lane < 3; ++lane) {
                    for (const uint32_t magnitude : {limit, limit + 1}) {
                        for (const uint32_t phase : {magnitude, 0u - magnitude}) {
                            zu::MaskFillPlan p = plan;
                            p.start[lane] = phase - column * plan.step;
                            std::vector<unsigned char> expected(width * layout->bytes, 0x5A);
                            zu::MaskFillScalar(p, expected.data(), 0);
                            ForEachLevel([&](int level) {
                                std::vector<unsigned char> actual(expected.size(), 0x5A);
                                zu::MaskFill(p, actual.data(), 0);
                                compared += zu::MaskFillKernelsFor(p).constant != nullptr ? 1 : 0;
                                EXPECT_EQ(actual, expected)
                                    << zu::MaskFillKernelsFor(p).name << " (level " << level
                                    << "), format " << std::hex << format << std::dec
                                    << ", window " << window << ", threshold " << t << ", lane "
                                    << lane << ", phase " << phase;
                            });
                            if (HasFailure())
                                return;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
