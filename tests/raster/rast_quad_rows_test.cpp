// Rows of a quadrilateral are placed from its corners, not by steps from the
// row above: a frame drawn in row bands gives exactly the bytes of one call,
// and on a tall quad whose source coordinates run to 10^5 pixels the last
// rows sample where a double-precision computation from the corners says.
// The jobs include the interlacing composite (a 32-bit RGBA view, one to one
// or scaled, times a one-row 24-bit mask sampled linearly along u, added into
// 16-bit RGBA), and every level gives the reference's bytes for them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ZuSdk.h"
#include "raster/rast_level.h"
#include "support/test_random.h"

namespace {

struct Image {
    unsigned w, h;
    PixelFormat format;
    int bytes;
    std::vector<unsigned char> px;
    Image(unsigned width, unsigned height, PixelFormat f, int b, uint32_t seed)
        : w(width), h(height), format(f), bytes(b), px(size_t(width) * height * b)
    {
        XorShiftRng rng(seed * 0x9E3779B97F4A7C15ull + 3);
        for (unsigned char &c : px)
            c = static_cast<unsigned char>(rng.next());
    }
    int Stride() const { return static_cast<int>(w) * bytes; }
};

struct Job {
    const char *name;
    unsigned width, height;
    PixelFormat format;
    int bytes;
    float dq[8];          // destination corners, whole or half pixels
    unsigned w1, h1;      // source 1 (0: none)
    float q1[8];
    unsigned w2, h2;      // source 2, a repeating pattern
    float q2[8];
    unsigned flags;
    PixelFormat format1 = PxfBgra32, format2 = PxfBgra32;
    int bytes1 = 4, bytes2 = 4;
};

// Draws rows [first, first + rows) of the job into dst, which holds the
// whole frame: the destination handed over starts at row first and the
// corners move up by first.
int DrawBand(const Job &j, const Image &s1, const Image &s2, Image *dst, unsigned first,
             unsigned rows)
{
    float dq[8];
    for (int i = 0; i < 4; ++i) {
        dq[2 * i] = j.dq[2 * i];
        dq[2 * i + 1] = j.dq[2 * i + 1] - static_cast<float>(first);
    }
    return ZuRastQuad(j.width, rows, j.format, dst->px.data() + size_t(first) * dst->Stride(),
                      dst->Stride(), dq, j.w1, j.h1, s1.format, j.w1 ? s1.px.data() : nullptr,
                      s1.Stride(), j.q1, j.w2, j.h2, s2.format, s2.px.data(), s2.Stride(), j.q2,
                      j.flags);
}

TEST(RastRows, AFrameDrawnInBandsEqualsOneCall)
{
    const Job jobs[] = {
        // The interlacing composite: a view one to one times a 256 x 1 mask
        // in 24-bit BGR whose u runs 57 texels a pixel, slanted.
        {"interlacing", 640, 360, PxfRgba64, 8,
         {0, 0, 640, 0, 0, 360, 640, 360}, 640, 360, {0, 0, 1, 0, 0, 1, 1, 1},
         256, 1, {0.1f, 0.5f, 143.0f, 0.5f, -26.6f, 0.5f, 116.5f, 0.5f}, ZU_RAST_ADD,
         PxfRgba32, PxfBgr24, 4, 3},
        // The same with a view of half the size, scaled up bilinearly.
        {"interlacing, scaled view", 640, 360, PxfRgba64, 8,
         {0, 0, 640, 0, 0, 360, 640, 360}, 320, 180, {0, 0, 1, 0, 0, 1, 1, 1},
         256, 1, {0.1f, 0.5f, 143.0f, 0.5f, -26.6f, 0.5f, 116.5f, 0.5f}, ZU_RAST_ADD,
         PxfRgba32, PxfBgr24, 4, 3},
        // One-to-one source 1 times a long slanted pattern, added into 16-bit
        // channels.
        {"one-to-one, added", 640, 360, PxfBgra64, 8,
         {0, 0, 640, 0, 0, 360, 640, 360}, 640, 360, {0, 0, 1, 0, 0, 1, 1, 1},
         256, 1, {0.1f, 0.5f, 431.7f, 0.5f, -120.3f, 0.5f, 311.2f, 0.5f}, ZU_RAST_ADD},
        {"one-to-one, 32-bit", 500, 300, PxfBgra32, 4,
         {0, 0, 500, 0, 0, 300, 500, 300}, 500, 300, {0, 0, 1, 0, 0, 1, 1, 1},
         4, 4, {0.3f, 0.1f, 95.7f, 3.2f, 7.9f, 61.3f, 101.3f, 70.6f}, 0},
        // A scaled and rotated source 1: the general path, grid and box.
        {"upscaled, blended", 400, 300, PxfBgra32, 4,
         {10.5f, 3, 390, 20.5f, 1, 280, 380.5f, 297}, 120, 90, {0, 0, 1, 0, 0, 1, 1, 1},
         8, 8, {0.2f, 0.7f, 33.1f, 2.4f, -5.3f, 41.9f, 29.0f, 47.7f},
         ZU_RAST_BLEND | ZU_RAST_ALPHA_BOTH},
        {"downscaled, 16-bit", 300, 200, Pxf565, 2,
         {0, 0, 300, 0, 0, 200, 300, 200}, 900, 600, {0, 0, 1, 0, 0, 1, 1, 1},
         2, 2, {0.1f, 0.2f, 7.3f, 0.2f, 0.1f, 9.9f, 7.3f, 9.9f}, ZU_RAST_ADD},
    };
    const unsigned bandHeights[] = {1, 7, 64, 113};
    std::vector<std::vector<unsigned char>> reference;
    for (int level = zu::kRastReference; level <= zu::kRastTopLevel; ++level) {
        zu::RastSetLevelCap(static_cast<zu::RastLevel>(level));
        if (zu::RastLevelInUse() != level)
            break;
        for (size_t n = 0; n < sizeof jobs / sizeof jobs[0]; ++n) {
            const Job &j = jobs[n];
            const Image s1(j.w1 ? j.w1 : 1, j.w1 ? j.h1 : 1, j.format1, j.bytes1, 1);
            const Image s2(j.w2, j.h2, j.format2, j.bytes2, 2);
            Image whole(j.width, j.height, j.format, j.bytes, 3);
            const Image start = whole;
            ASSERT_EQ(DrawBand(j, s1, s2, &whole, 0, j.height), 1) << j.name;
            ASSERT_NE(whole.px, start.px) << j.name << ": nothing drawn";
            if (level == zu::kRastReference)
                reference.push_back(whole.px);
            EXPECT_TRUE(whole.px == reference[n]) << j.name << ": level " << level
                                                  << " differs from the reference";
            for (unsigned band : bandHeights) {
                Image banded = start;
                for (unsigned first = 0; first < j.height; first += band) {
                    const unsigned rows = j.height - first < band ? j.height - first : band;
                    ASSERT_EQ(DrawBand(j, s1, s2, &banded, first, rows), 1);
                }
                size_t at = 0;
                while (at < whole.px.size() && whole.px[at] == banded.px[at])
                    ++at;
                EXPECT_EQ(at, whole.px.size())
                    << j.name << ", bands of " << band << " rows, level " << level
                    << ": first difference in row " << at / whole.Stride();
            }
        }
    }
    zu::RastSetLevelCap(zu::kRastTopLevel);
}

// 2160 rows whose source-2 u runs from 0.5 to about 10^5 pixels along both
// edges, over a black and white pattern sampled linearly: every row's value
// tells where it sampled. Steps added row after row drift by a good part of
// a pixel by the bottom; positions from the corners stay within the rounding
// of one float and of 16.16.
TEST(RastRows, ATallQuadSamplesItsLastRowsWhereTheCornersSay)
{
    const unsigned kWidth = 4, kHeight = 2160;
    const unsigned char pattern[8] = {0, 0, 0, 255, 255, 255, 255, 255};  // black, white
    const float top = 0.25f, bottom = 50000.4f;  // u / 2 at the top and bottom rows
    const float q2[8] = {top, 0.5f, top, 0.5f, bottom, 0.5f, bottom, 0.5f};
    std::vector<unsigned char> white(size_t(kWidth) * kHeight * 4, 0xFF);
    for (bool oneToOne : {false, true}) {
        std::vector<unsigned char> dst(size_t(kWidth) * kHeight * 4, 0);
        ASSERT_EQ(ZuRastQuad(kWidth, kHeight, PxfBgra32, dst.data(), kWidth * 4, nullptr,
                             oneToOne ? kWidth : 0, oneToOne ? kHeight : 0, PxfBgra32,
                             oneToOne ? white.data() : nullptr, kWidth * 4, nullptr, 2, 1,
                             PxfBgra32, pattern, 8, q2, 0),
                  1);
        int worst = 0;
        unsigned worstRow = 0;
        for (unsigned r = kHeight - 200; r < kHeight; ++r) {
            // u in source pixels at the row's centre, from the corners.
            const double u = 2.0 * top + (2.0 * bottom - 2.0 * top) * (r + 0.5) / kHeight;
            const double t = u - 0.5;
            const double f = t - std::floor(t);
            const bool fromBlack = static_cast<int64_t>(std::floor(t)) % 2 == 0;
            const double want = 255.0 * (fromBlack ? f : 1.0 - f);
            for (unsigned x = 0; x < kWidth; ++x) {
                const int got = dst[(size_t(r) * kWidth + x) * 4 + 1];
                const int error = static_cast<int>(std::lround(std::fabs(got - want)));
                if (error > worst)
                    worst = error, worstRow = r;
            }
        }
        EXPECT_LE(worst, 3) << (oneToOne ? "one-to-one path" : "general path") << ", row "
                            << worstRow;
    }
}

}  // namespace
