// Grid and box samplers: variant choice, weights, wrap-around and the clamp
// that keeps taps inside the image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "raster/pixel_format.h"
#include "raster/rast_level.h"
#include "raster/sampler.h"

namespace zu {
namespace {

// A PxfBgra64 image inside a larger buffer whose margin of `pad` pixels on
// every side holds `outside`, so a tap that leaves the image shows up.
struct PaddedImage {
    int w, h, pad, stride;
    std::vector<WidePixel> mem;
    PaddedImage(int w_, int h_, uint16_t outside, int pad_ = 2)
        : w(w_), h(h_), pad(pad_), stride((w_ + 2 * pad_) * 8),
          mem(static_cast<size_t>((w_ + 2 * pad_) * (h_ + 2 * pad_)))
    {
        for (WidePixel &p : mem)
            p = {{outside, outside, outside, outside}};
    }
    WidePixel &at(int x, int y) { return mem[static_cast<size_t>((y + pad) * (w + 2 * pad) + x + pad)]; }
    const void *origin() { return &at(0, 0); }
    void fill(uint16_t v)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = {{v, v, v, v}};
    }
};

const PixelLayout &Layout64() { return *FindPixelLayout(PxfBgra64); }

struct Grid {
    GridSampler s;
    NextSample next;
    Grid(PaddedImage &img, float u, float du, float v, float dv, uint32_t uMask = kNoWrap,
         uint32_t vMask = kNoWrap)
    {
        next = GridSamplerSetup(&s, u, du, uMask, v, dv, vMask, img.stride, img.origin(),
                                Layout64(), img.w, img.h);
    }
    WidePixel operator()()
    {
        WidePixel p;
        next(&s, &p);
        return p;
    }
};

// Pixel (x, y) holds odd lane values that a filtered read would change.
void FillIdentifying(PaddedImage &img)
{
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            uint16_t v = static_cast<uint16_t>(0x1001 + x * 0x100 + y * 2);
            img.at(x, y) = {{v, static_cast<uint16_t>(v + 0x20), 0xFFFF, 1}};
        }
}

TEST(GridSampler, NearestOnWholeStepsReturnsPixelsUnchanged)
{
    PaddedImage img(16, 6, 0);
    FillIdentifying(img);
    Grid g(img, 10.5f, 1.0f, 3.5f, 0.0f);
    EXPECT_EQ(g.s.tapU[0], static_cast<uint64_t>(9) << 16);
    for (int x = 10; x < 16; ++x) {
        WidePixel p = g();
        EXPECT_EQ(0, std::memcmp(&p, &img.at(x, 3), 8)) << "column " << x;
    }
}

TEST(GridSampler, LinearWeightsAlongEachAxis)
{
    // Along u: column 10 full, column 11 empty; along v: row 3 full, row 4
    // empty. Steps of half a pixel go centre, halfway, next centre.
    PaddedImage img(16, 8, 0);
    img.at(10, 3) = {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
    const uint16_t expected[] = {0xFFFC, 0x7FFC, 0x0000};
    Grid alongU(img, 10.5f, 0.5f, 3.5f, 0.0f);
    Grid alongV(img, 10.5f, 0.0f, 3.5f, 0.5f);
    for (uint16_t e : expected) {
        EXPECT_EQ(alongU().lane[0], e);
        EXPECT_EQ(alongV().lane[2], e);
    }
}

TEST(GridSampler, FullLanesOnPixelCentres)
{
    // On a pixel centre the halved arithmetic loses 2 bits (linear) or
    // 3 bits (bilinear).
    PaddedImage img(8, 8, 0);
    img.fill(0xFFFF);
    struct Case { float du, dv; uint16_t lane; } cases[] = {
        {1.0f, 0.0f, 0xFFFF},    // nearest
        {0.5f, 0.0f, 0xFFFC},    // linear along u
        {0.0f, 0.25f, 0xFFFC},   // linear along v
        {0.5f, 0.5f, 0xFFF8},    // bilinear
    };
    for (const Case &c : cases) {
        Grid g(img, 3.5f, c.du, 2.5f, c.dv);
        WidePixel p = g();
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ(p.lane[l], c.lane) << c.du << "," << c.dv;
    }
}

TEST(GridSampler, BilinearWeightsFollowTheFractions)
{
    // One lane lit in each of the four pixels around the sample: top left,
    // top right, bottom right, bottom left.
    PaddedImage img(4, 4, 0);
    img.at(1, 1) = {{0xFFFF, 0, 0, 0}};
    img.at(2, 1) = {{0, 0xFFFF, 0, 0}};
    img.at(2, 2) = {{0, 0, 0xFFFF, 0}};
    img.at(1, 2) = {{0, 0, 0, 0xFFFF}};
    struct Case {
        float u, v;            // fractions past pixel (1, 1)'s centre: u - 1.5, v - 1.5
        double weights[4];
    } cases[] = {
        {2.0f, 2.0f, {0.25, 0.25, 0.25, 0.25}},          // halfway between all four
        {1.75f, 2.25f, {0.1875, 0.0625, 0.1875, 0.5625}}, // a quarter across, three down
    };
    for (const Case &c : cases) {
        Grid g(img, c.u, 0.5f, c.v, 0.5f);
        WidePixel p = g();
        for (int l = 0; l < 4; ++l) {
            double expected = c.weights[l] * 65536.0;
            EXPECT_GE(p.lane[l], expected - 0x20) << c.u << "," << c.v << " lane " << l;
            EXPECT_LE(p.lane[l], expected) << c.u << "," << c.v << " lane " << l;
        }
    }
}

TEST(GridSampler, WrapMasksRepeatColumnsAndRows)
{
    PaddedImage img(4, 2, 0x7777);
    FillIdentifying(img);
    Grid g(img, 2.5f, 1.0f, 1.5f, 0.0f, 3, 1);
    for (int x : {2, 3, 0, 1, 2, 3}) {
        WidePixel p = g();
        EXPECT_EQ(0, std::memcmp(&p, &img.at(x, 1), 8)) << "column " << x;
    }
    // Negative positions and positions beyond 16 bits wrap the same way.
    Grid far(img, -1.5f - 65536.0f * 4.0f, 0.0f, 0.5f - 262144.0f, 1.0f, 3, 1);
    for (int y : {0, 1, 0, 1}) {
        WidePixel p = far();
        EXPECT_EQ(0, std::memcmp(&p, &img.at(2, y), 8)) << "row " << y;
    }
}

TEST(GridSampler, TapsOutsideANonRepeatingImageAreClampedOnto)
{
    // Starting just left of the first centre or just right of the last puts
    // one tap on column -1 or w with a small weight; the margin holds full
    // lanes, the image zeros, so any read of the margin shows.
    PaddedImage img(10, 10, 0xFFFF);
    img.fill(0);
    struct Case { float u, du, v, dv; } cases[] = {
        {0.49f, 1.0f, 4.5f, 0.0f},  {9.51f, -1.0f, 4.5f, 0.0f},
        {4.5f, 0.0f, 0.49f, 1.0f},  {4.5f, 0.0f, 9.51f, -1.0f},
        {0.49f, 0.5f, 0.49f, 0.5f}, {9.6f, 0.7f, 9.6f, 0.3f},
        {-1e9f, 3e8f, 1e30f, -1e29f},
    };
    for (const Case &c : cases) {
        Grid g(img, c.u, c.du, c.v, c.dv);
        for (int i = 0; i < 12; ++i) {
            WidePixel p = g();
            EXPECT_EQ(p.lane[0] | p.lane[1] | p.lane[2] | p.lane[3], 0)
                << c.u << "," << c.v << " sample " << i;
        }
    }
}

TEST(GridSampler, NonFinitePositionsStayInsideTheImage)
{
    PaddedImage img(3, 3, 0xFFFF);
    img.fill(0);
    const float bad[] = {NAN, INFINITY, -INFINITY, 3e38f};
    for (float a : bad)
        for (float b : bad) {
            Grid g(img, a, b, b, a);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(g().lane[0], 0);
            Grid wrap(img, a, b, b, a, 1, 1);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(wrap().lane[0], 0);
        }
}

struct Box {
    BoxSampler s;
    NextSample next;
    Box(PaddedImage &img, float u, float du, float hu, float v, float dv, float hv)
    {
        next = BoxSamplerSetup(&s, u, du, hu, 0.0f, img.w - 1, v, dv, hv, 0.0f, img.h - 1,
                               img.stride, img.origin(), Layout64());
    }
    WidePixel operator()()
    {
        WidePixel p;
        next(&s, &p);
        return p;
    }
};

TEST(BoxSampler, InverseSquareWeights)
{
    // Box at (5.5, 5.5) with half-size 0.5 covers columns and rows 5 and 6;
    // each lane is full in one of the four pixels only, so each lane shows
    // that pixel's weight: 4, 1, 1 and 0.5 out of 6.5.
    PaddedImage img(10, 10, 0xFFFF);
    img.fill(0x8000);
    img.at(5, 5) = {{0xFFFF, 0, 0, 0}};
    img.at(6, 5) = {{0, 0xFFFF, 0, 0}};
    img.at(5, 6) = {{0, 0, 0xFFFF, 0}};
    img.at(6, 6) = {{0, 0, 0, 0xFFFF}};
    Box b(img, 5.5f, 1.0f, 0.5f, 5.5f, 0.0f, 0.5f);
    WidePixel p = b();
    EXPECT_EQ(p.lane[0], 40329);  // 65535 * 4 / 6.5
    EXPECT_EQ(p.lane[1], 10082);  // 65535 * 1 / 6.5
    EXPECT_EQ(p.lane[2], 10082);
    EXPECT_EQ(p.lane[3], 5041);   // 65535 * 0.5 / 6.5
    // The record advances by its steps.
    EXPECT_FLOAT_EQ(b.s.u, 6.5f);
}

TEST(BoxSampler, ClampsTheBoxToTheImage)
{
    // Boxes reaching past every border read only image pixels (all 0x1234,
    // so the float average is 0x1234 or a unit below); the margin holds full
    // lanes.
    PaddedImage img(6, 5, 0xFFFF);
    img.fill(0x1234);
    struct Case { float u, hu, v, hv; } cases[] = {
        {0.2f, 2.0f, 2.5f, 0.5f},   // x0 = trunc(-1.8) clamps to 0
        {5.9f, 2.0f, 4.9f, 2.0f},   // right and bottom
        {-5.0f, 0.5f, -5.0f, 0.5f}, // wholly outside: the corner pixel
        {3.0f, 100.0f, 2.0f, 1e30f},
        {NAN, 1.0f, 2.0f, INFINITY},
    };
    for (const Case &c : cases) {
        Box b(img, c.u, 0.0f, c.hu, c.v, 0.0f, c.hv);
        uint16_t lane = b().lane[0];
        EXPECT_GE(lane, 0x1233) << c.u << "," << c.v;
        EXPECT_LE(lane, 0x1234) << c.u << "," << c.v;
    }
}

TEST(BoxSampler, RunsAtEveryLevelGiveTheReferenceSamples)
{
    // 32-bit BGRA noise, sampled in runs along walks that keep, change or
    // break the box sizes and the distance pattern between samples.
    const int w = 100, h = 30;
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    uint32_t seed = 12345;
    for (unsigned char &b : px) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    struct Walk { float u, du, hu, dhu, v, dv, hv, dhv; } walks[] = {
        {1.0f, 2.0f, 1.0f, 0.0f, 5.0f, 0.0f, 1.0f, 0.0f},      // exactly half size
        {1.25f, 2.0f, 1.0f, 0.0f, 5.0f, 0.0f, 1.0f, 0.0f},     // half size off the pixel grid
        {0.5f, 2.0f, 1.0f, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f},      // half size from the corner
        {3.0f, 2.0f, 1.6f, 0.0f, 7.0f, 0.0f, 0.4f, 0.0f},      // half steps, other boxes
        {1.5f, 2.3f, 1.0f, 0.0f, 5.0f, 0.0f, 1.0f, 0.0f},      // eight samples over 17 columns
        {1.0f, 2.0f, 1.0f, 0.0f, 3.0f, 0.3f, 1.0f, 0.0f},      // same columns, rows move
        {0.7f, 0.55f, 0.8f, 0.0f, 4.3f, 0.1f, 1.3f, 0.0f},     // fractional steps
        {2.0f, 0.5f, 0.6f, 0.04f, 20.0f, -0.2f, 0.7f, 0.03f},  // growing boxes
        {39.0f, -0.6f, 1.5f, 0.0f, 29.0f, 0.0f, 1.5f, 0.0f},   // from the far corner
        {-3.0f, 0.7f, 1.0f, 0.0f, -2.0f, 0.5f, 1.0f, 0.0f},    // in from outside
        {5.0f, 1.0f, -3.0f, 0.1f, 5.0f, 0.0f, 1.0f, 0.0f},     // empty, then real boxes
        {NAN, 1.0f, 1.0f, 0.0f, 5.0f, 0.0f, 1.0f, 0.0f},
    };
    const PixelLayout &bgra32 = *FindPixelLayout(PxfBgra32);
    for (const Walk &k : walks) {
        for (int n : {64, 13}) {
            // Records copied byte for byte, padding and all, so that they
            // compare with memcmp.
            BoxSampler ref, again;
            BoxSamplerSetup(&ref, k.u, k.du, k.hu, k.dhu, w - 1, k.v, k.dv, k.hv, k.dhv, h - 1,
                            w * 4, px.data(), bgra32);
            std::memcpy(&again, &ref, sizeof ref);
            WidePixel want[64], got[64];
            BoxSampleRunReference(&ref, want, n);
            BoxSampleRunReference(&ref, want + n, n < 32 ? n : 0);
            for (int level = kRastSse2; level <= kRastTopLevel; ++level) {
                RastSetLevelCap(static_cast<RastLevel>(level));
                if (RastLevelInUse() != level)
                    break;
                BoxSampler s;
                std::memcpy(&s, &again, sizeof s);
                BoxSampleRun(&s, got, n);
                BoxSampleRun(&s, got + n, n < 32 ? n : 0);
                EXPECT_EQ(std::memcmp(want, got, sizeof(WidePixel) * (n < 32 ? 2 * n : n)), 0)
                    << "walk from " << k.u << "," << k.v << " level " << level << " run " << n;
                EXPECT_EQ(std::memcmp(&s, &ref, sizeof s), 0) << "record after the run";
            }
            RastSetLevelCap(kRastTopLevel);
        }
    }
}

}  // namespace
}  // namespace zu
