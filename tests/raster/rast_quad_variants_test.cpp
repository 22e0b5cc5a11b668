// Every faster variant of the rasterizer's loops gives the reference's bytes:
// seeded random composites (formats, sizes, strides of both signs,
// quadrilaterals, flags) drawn once per level and compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "support/test_random.h"
#include "raster/pixel_format.h"
#include "raster/rast_level.h"

namespace {

using Rng = XorShiftRng;

// Fills bytes with the generator's output. One loop over an index in a
// function of its own: GCC's loop interchange at -O3 spends minutes on the
// same fill written as a range loop inside the drawing functions.
void FillRandom(Rng &rng, std::vector<unsigned char> &bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(rng.next());
}

// The 32-bit BGRA layout has the direct SIMD loops; it comes up half the time.
PixelFormat RandomFormat(Rng &rng)
{
    return rng.below(2) ? PxfBgra32 : kAllPixelFormats[rng.below(kAllPixelFormatCount)];
}

struct Img {
    unsigned w, h;
    PixelFormat f;
    int stride;
    std::vector<unsigned char> mem;
    Img(Rng &rng, unsigned maxWidth, unsigned maxHeight, bool powerOfTwo)
    {
        w = powerOfTwo ? 1u << rng.below(5) : 1 + rng.below(maxWidth);
        h = powerOfTwo ? 1u << rng.below(5) : 1 + rng.below(maxHeight);
        f = RandomFormat(rng);
        int bytes = zu::FindPixelLayout(f)->bytes;
        int row = static_cast<int>(w) * bytes + static_cast<int>(rng.below(3) ? 0 : rng.below(7));
        mem.resize(static_cast<size_t>(row) * h);
        FillRandom(rng, mem);
        // Mostly opaque or clear alpha bytes, so that blending shows.
        stride = rng.below(2) ? row : -row;
    }
    unsigned char *ptr() { return mem.data(); }
};

void Rectangle(float *q, float x0, float y0, float x1, float y1)
{
    const float r[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    std::memcpy(q, r, sizeof r);
}

// Destination and source-1 quadrilaterals of one of the shapes that choose
// different paths and samplers.
void RandomQuads(Rng &rng, const Img &dst, const Img &s1, float *q, float *q1)
{
    float W = static_cast<float>(dst.w), H = static_cast<float>(dst.h);
    float x0 = rng.uniform(-0.3f * W, 0.8f * W), y0 = rng.uniform(-0.3f * H, 0.8f * H);
    switch (rng.below(6)) {
    case 0: {  // one to one by whole pixels: the fast path
        float ox = std::floor(rng.uniform(-4, 4)), oy = std::floor(rng.uniform(-4, 4));
        Rectangle(q, x0, y0, x0 + s1.w, y0 + s1.h);
        float fx = std::fmod(x0, 1.0f) + ox, fy = std::fmod(y0, 1.0f) + oy;
        Rectangle(q1, fx / s1.w, fy / s1.h, (fx + s1.w) / s1.w, (fy + s1.h) / s1.h);
        return;
    }
    case 1:  // upscale: linear and bilinear grid sampling
        Rectangle(q, x0, y0, x0 + s1.w * rng.uniform(1.0f, 3.0f), y0 + s1.h * rng.uniform(0.9f, 3.0f));
        Rectangle(q1, rng.uniform(-0.1f, 0.2f), rng.uniform(-0.1f, 0.2f), rng.uniform(0.7f, 1.1f),
                  rng.uniform(0.7f, 1.1f));
        return;
    case 2:  // downscale: the box filter, every other time by exactly half
        if (rng.below(2)) {
            x0 = std::floor(x0) + (rng.below(2) ? 0.0f : 0.5f);
            Rectangle(q, x0, y0, x0 + s1.w * 0.5f, y0 + s1.h * 0.5f);
            if (rng.below(3) == 0) {  // slanted: each row's boxes start elsewhere
                const float slant = rng.uniform(-8.0f, 8.0f);
                q[4] += slant;
                q[6] += slant;
            }
        } else {
            Rectangle(q, x0, y0, x0 + s1.w * rng.uniform(0.2f, 0.8f),
                      y0 + s1.h * rng.uniform(0.2f, 0.8f));
        }
        Rectangle(q1, 0, 0, 1, 1);
        return;
    case 5: {  // far-off and non-finite coordinates
        static const float kFar[] = {1e9f, -1e9f, 65536.5f, -40000.25f, 3e38f, INFINITY, NAN, 0.5f};
        for (int i = 0; i < 8; ++i) {
            q[i] = rng.below(2) ? kFar[rng.below(8)] : rng.uniform(-0.5f, 1.5f) * ((i & 1) ? H : W);
            q1[i] = rng.below(2) ? kFar[rng.below(8)] / 1e4f : rng.uniform(-0.2f, 1.2f);
        }
        return;
    }
    default:  // anything, rotated or crossed
        for (int i = 0; i < 8; ++i) {
            q[i] = rng.uniform(-0.5f, 1.5f) * ((i & 1) ? H : W);
            q1[i] = rng.uniform(-0.2f, 1.2f);
        }
        return;
    }
}

uint32_t Crc32(uint32_t crc, const unsigned char *p, size_t n)
{
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Draws case number into dst at the given level.
std::vector<unsigned char> Draw(uint64_t number, zu::RastLevel level)
{
    Rng rng(number * 0x2545F4914F6CDD1Dull + 7);
    // Every eighth destination is wide enough for rows of several runs.
    bool wide = rng.below(8) == 0;
    Img dst(rng, wide ? 700 : 48, 48, false), s1(rng, wide ? 400 : 24, 24, false),
        s2(rng, 0, 0, true);
    float q[8], q1[8], q2[8];
    RandomQuads(rng, dst, s1, q, q1);
    for (int i = 0; i < 8; ++i)
        q2[i] = rng.uniform(-3.0f, 4.0f) * (rng.below(8) ? 1.0f : 3000.0f);
    if (rng.below(3) == 0)
        q2[2] = q2[0] + 1, q2[6] = q2[4] + 1;  // pattern repeating exactly once per quad width
    bool leaveOut1 = rng.below(8) == 0, leaveOut2 = rng.below(3) == 0;
    unsigned flags = (rng.below(4) << 28) | (rng.below(4) << 24);
    zu::RastSetLevelCap(level);
    int result = ZuRastQuad(dst.w, dst.h, dst.f, dst.ptr(), dst.stride, q, leaveOut1 ? 0 : s1.w,
                            s1.h, s1.f, s1.ptr(), s1.stride, q1, leaveOut2 ? 0 : s2.w, s2.h, s2.f,
                            s2.ptr(), s2.stride, q2, flags);
    zu::RastSetLevelCap(zu::kRastTopLevel);
    EXPECT_EQ(result, 1) << "case " << number;
    return dst.mem;
}

TEST(RastQuadVariants, EveryLevelGivesTheReferenceBytes)
{
    // ZU_RAST_CASE=n replays case n alone; ZU_RAST_CASES sets the count.
    const char *only = std::getenv("ZU_RAST_CASE");
    const char *count = std::getenv("ZU_RAST_CASES");
    uint64_t first = only ? std::strtoull(only, nullptr, 10) : 0;
    uint64_t end = only ? first + 1 : (count ? std::strtoull(count, nullptr, 10) : 3000);
    uint32_t crc = 0;
    for (uint64_t n = first; n < end; ++n) {
        std::vector<unsigned char> reference = Draw(n, zu::kRastReference);
        for (int level = zu::kRastSse2; level <= zu::kRastTopLevel; ++level) {
            zu::RastSetLevelCap(static_cast<zu::RastLevel>(level));
            if (zu::RastLevelInUse() != level)
                break;  // the processor stops below this level
            ASSERT_EQ(reference, Draw(n, static_cast<zu::RastLevel>(level)))
                << "case " << n << " level " << level;
        }
        crc = Crc32(crc, reference.data(), reference.size());
    }
    std::printf("cases %llu to %llu, CRC32 of all results %08X\n",
                static_cast<unsigned long long>(first), static_cast<unsigned long long>(end - 1), crc);
}

// The loops that sample a repeating pattern and composite in the same pass:
// a 32-bit source copied one to one (or, a third of the time, scaled) into a
// 32-bit or 64-bit destination, times a pattern of any layout walked in
// whole steps (nearest), along u only (a slanted mask, v on a texel centre)
// or any way, with every blend mode and alpha source and rows of any length.
// Patterns reach 2048 x 4 texels, so that some are kept as blocks on the
// heap (more than 1024 texels, no more than the pixels drawn).
std::vector<unsigned char> DrawPattern(uint64_t number, zu::RastLevel level)
{
    Rng rng(number * 0x9E3779B97F4A7C15ull + 11);
    static const PixelFormat kSources[] = {PxfBgra32, PxfRgba32};
    static const PixelFormat kDestinations[] = {PxfBgra32, PxfBgra64, PxfRgba64};
    const unsigned w = 1 + rng.below(rng.below(4) ? 40 : 700), h = 1 + rng.below(12);
    const PixelFormat df = kDestinations[rng.below(3)], sf = kSources[rng.below(2)];
    const PixelFormat pf = kAllPixelFormats[rng.below(kAllPixelFormatCount)];
    const unsigned w2 = 1u << rng.below(rng.below(4) ? 9 : 12), h2 = 1u << rng.below(3);
    const bool scaled = rng.below(3) == 0;
    const unsigned w1 = scaled ? 1 + rng.below(2 * w) : w, h1 = scaled ? 1 + rng.below(2 * h) : h;
    auto bytes = [&](PixelFormat f, unsigned width, unsigned height) {
        std::vector<unsigned char> v(size_t(width) * height * zu::FindPixelLayout(f)->bytes);
        FillRandom(rng, v);
        return v;
    };
    std::vector<unsigned char> dst = bytes(df, w, h), src = bytes(sf, w1, h1), pat = bytes(pf, w2, h2);
    const int dstRow = static_cast<int>(w) * zu::FindPixelLayout(df)->bytes;
    const int stride = rng.below(4) ? dstRow : -dstRow;

    // Texels of the corners; u moves k per pixel and m per row, v j per
    // pixel and n per row.
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    float u0, k, m, v0, j = 0, n;
    switch (rng.below(3)) {
    case 0:  // whole steps from texel centres: nearest
        k = static_cast<float>(static_cast<int>(rng.below(7)) - 3);
        m = 2.0f * static_cast<float>(static_cast<int>(rng.below(5)) - 2);
        n = static_cast<float>(rng.below(3));
        j = rng.below(2) ? 0.0f : static_cast<float>(static_cast<int>(rng.below(5)) - 2);
        u0 = static_cast<float>(rng.below(1000)) + 0.5f - 0.5f * (k + m);
        v0 = static_cast<float>(rng.below(8)) + 0.5f - 0.5f * (n + j);
        break;
    case 1:  // a slanted mask: linear along u
        k = rng.uniform(-60.0f, 60.0f);
        m = rng.uniform(-30.0f, 30.0f);
        n = static_cast<float>(rng.below(3));
        j = rng.below(2) ? 0.0f : static_cast<float>(static_cast<int>(rng.below(5)) - 2);
        u0 = rng.uniform(0.0f, 1000.0f);
        v0 = static_cast<float>(rng.below(8)) + 0.5f - 0.5f * (n + j);
        break;
    default:  // anything
        k = rng.uniform(-3.0f, 3.0f);
        m = rng.uniform(-3.0f, 3.0f);
        n = rng.uniform(-2.0f, 2.0f);
        u0 = rng.uniform(-50.0f, 50.0f);
        v0 = rng.uniform(-50.0f, 50.0f);
        break;
    }
    const float fw = static_cast<float>(w2), fh = static_cast<float>(h2);
    const float q2[8] = {u0 / fw,           v0 / fh,
                         (u0 + k * W) / fw, (v0 + j * W) / fh,
                         (u0 + m * H) / fw, (v0 + n * H) / fh,
                         (u0 + k * W + m * H) / fw, (v0 + j * W + n * H) / fh};
    const unsigned flags = (rng.below(4) << 28) | (rng.below(4) << 24);
    unsigned char *dstLow = dst.data();
    zu::RastSetLevelCap(level);
    const int result = ZuRastQuad(w, h, df, dstLow, stride, nullptr, w1, h1, sf, src.data(),
                                  static_cast<int>(w1) * 4, nullptr, w2, h2, pf, pat.data(),
                                  static_cast<int>(w2) * zu::FindPixelLayout(pf)->bytes, q2,
                                  flags);
    zu::RastSetLevelCap(zu::kRastTopLevel);
    EXPECT_EQ(result, 1) << "case " << number;
    return dst;
}

TEST(RastQuadVariants, PatternLoopsGiveTheReferenceBytes)
{
    for (uint64_t n = 0; n < 2000; ++n) {
        std::vector<unsigned char> reference = DrawPattern(n, zu::kRastReference);
        for (int level = zu::kRastSse2; level <= zu::kRastTopLevel; ++level) {
            zu::RastSetLevelCap(static_cast<zu::RastLevel>(level));
            if (zu::RastLevelInUse() != level)
                break;
            ASSERT_EQ(reference, DrawPattern(n, static_cast<zu::RastLevel>(level)))
                << "case " << n << " level " << level;
        }
    }
}

// Sources scaled without rotation keep what they share between destination
// rows: an upscale its rows' blends, a halving its rows converted to float.
// Wide frames of several runs, scaled up by an odd factor, by exactly 2 and
// down by exactly 2, as rectangles and as parallelograms whose rows start
// elsewhere, with the source's alpha forced and taken.
enum Scaling { kUpOdd, kUpDouble, kDownHalf };
std::vector<unsigned char> DrawScaled(Scaling scaling, float slant, unsigned flags,
                                      zu::RastLevel level)
{
    Rng rng(71 + scaling);
    const unsigned w = 700, h = 24, across = w - 8;
    static const unsigned kSourceSizes[3][2] = {{230, 19}, {across / 2, h / 2}, {2 * across, 2 * h}};
    const unsigned sw = kSourceSizes[scaling][0], sh = kSourceSizes[scaling][1];
    std::vector<unsigned char> src(size_t(sw) * sh * 4), dst(size_t(w) * h * 4);
    FillRandom(rng, src);
    FillRandom(rng, dst);
    const float x0 = scaling == kUpOdd ? 3.25f : 0.5f;
    float q[8];
    Rectangle(q, x0, 0.0f, x0 + static_cast<float>(across), static_cast<float>(h));
    q[4] += slant;
    q[6] += slant;
    zu::RastSetLevelCap(level);
    const int result = ZuRastQuad(w, h, PxfBgra32, dst.data(), static_cast<int>(w) * 4, q, sw, sh,
                                  PxfBgra32, src.data(), static_cast<int>(sw) * 4, nullptr, 0, 0,
                                  PxfBgra32, nullptr, 0, nullptr, flags);
    zu::RastSetLevelCap(zu::kRastTopLevel);
    EXPECT_EQ(result, 1);
    return dst;
}

TEST(RastQuadVariants, ScaledSourcesKeepTheirRowsAndGiveTheReferenceBytes)
{
    for (Scaling scaling : {kUpOdd, kUpDouble, kDownHalf})
        for (float slant : {0.0f, 5.5f, -13.0f})
            for (unsigned flags : {ZU_RAST_ADD, ZU_RAST_ADD | ZU_RAST_ALPHA_SOURCE1}) {
                std::vector<unsigned char> reference =
                    DrawScaled(scaling, slant, flags, zu::kRastReference);
                for (int level = zu::kRastSse2; level <= zu::kRastTopLevel; ++level) {
                    zu::RastSetLevelCap(static_cast<zu::RastLevel>(level));
                    if (zu::RastLevelInUse() != level)
                        break;
                    EXPECT_EQ(reference,
                              DrawScaled(scaling, slant, flags, static_cast<zu::RastLevel>(level)))
                        << "scaling " << scaling << " slant " << slant << " flags " << flags
                        << " level " << level;
                }
            }
}

}  // namespace
