// ZuRastQuad: argument checks, the white source, both paths' row and column
// rules, source clipping, blend modes and strides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "raster/pixel_format.h"

namespace {

void ResetTrace() { ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr); }

std::string TraceText()
{
    char text[2000];
    ZuTraceGet(text, sizeof text);
    return text;
}

// A tightly packed image of any format, filled with a byte.
struct Image {
    unsigned w, h;
    PixelFormat format;
    int bytes;
    std::vector<unsigned char> mem;
    Image(unsigned w_, unsigned h_, PixelFormat f, unsigned char fill = 0)
        : w(w_), h(h_), format(f), bytes(zu::FindPixelLayout(f) ? zu::FindPixelLayout(f)->bytes : 4),
          mem(static_cast<size_t>(w_) * h_ * bytes, fill) {}
    int stride() const { return static_cast<int>(w) * bytes; }
    unsigned char *px(unsigned x, unsigned y) { return &mem[(static_cast<size_t>(y) * w + x) * bytes]; }
    WidePixel load(unsigned x, unsigned y)
    {
        WidePixel p;
        zu::FindPixelLayout(format)->load(px(x, y), &p);
        return p;
    }
    void store(unsigned x, unsigned y, WidePixel p) { zu::FindPixelLayout(format)->store(px(x, y), p); }
};

// Source 1 only (source 2 left out) into dst.
int Draw(Image &dst, const float *quad, Image *src, const float *quad1, unsigned flags = 0)
{
    return ZuRastQuad(dst.w, dst.h, dst.format, dst.mem.data(), dst.stride(), quad,
                      src ? src->w : 0, src ? src->h : 0, src ? src->format : 0,
                      src ? src->mem.data() : nullptr, src ? src->stride() : 0, quad1,
                      0, 0, 0, nullptr, 0, nullptr, flags);
}

// Which pixels differ from the fill byte, as rows of '#' and '.'.
std::string Drawn(Image &img, unsigned char fill)
{
    std::string s;
    for (unsigned y = 0; y < img.h; ++y) {
        for (unsigned x = 0; x < img.w; ++x) {
            bool touched = false;
            for (int b = 0; b < img.bytes; ++b)
                touched |= img.px(x, y)[b] != fill;
            s += touched ? '#' : '.';
        }
        s += '\n';
    }
    return s;
}

std::string Rect(unsigned w, unsigned h, unsigned x0, unsigned x1, unsigned y0, unsigned y1)
{
    std::string s;
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x)
            s += (x >= x0 && x <= x1 && y >= y0 && y <= y1) ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(RastQuad, ArgumentChecksAtLine707)
{
    unsigned char dst[64] = {0}, src[64] = {0};
    struct Case {
        const char *what;
        unsigned w, h;
        PixelFormat f;
        void *p;
        PixelFormat f1, f2;
        unsigned w2, h2;
        int check;
    } cases[] = {
        {"width 0", 0, 4, PxfBgra32, dst, PxfBgra32, PxfBgra32, 2, 2, 1},
        {"height 0", 4, 0, PxfBgra32, dst, PxfBgra32, PxfBgra32, 2, 2, 1},
        {"null pixels", 4, 4, PxfBgra32, nullptr, PxfBgra32, PxfBgra32, 2, 2, 1},
        {"destination format", 4, 4, 0x08400000u, dst, PxfBgra32, PxfBgra32, 2, 2, 2},
        {"source 1 format", 4, 4, PxfBgra32, dst, 0x10300000u, PxfBgra32, 2, 2, 4},
        {"source 2 format", 4, 4, PxfBgra32, dst, PxfBgra32, 0x05200000u, 2, 2, 5},
        {"width2 6", 4, 4, PxfBgra32, dst, PxfBgra32, PxfBgra32, 6, 2, 6},
        {"height2 3", 4, 4, PxfBgra32, dst, PxfBgra32, PxfBgra32, 2, 3, 6},
    };
    for (const Case &c : cases) {
        ResetTrace();
        EXPECT_EQ(0, ZuRastQuad(c.w, c.h, c.f, c.p, 16, nullptr, 2, 2, c.f1, src, 8, nullptr,
                                c.w2, c.h2, c.f2, src, 8, nullptr, 0))
            << c.what;
        EXPECT_EQ(ZU_ERR_ARGUMENT, ZuTraceGet(nullptr, 0)) << c.what;
        std::string text = TraceText();
        EXPECT_NE(text.find("ZuRast"), std::string::npos) << text;
        EXPECT_NE(text.find("AT 0707: check " + std::to_string(c.check) + " failed"),
                  std::string::npos) << c.what << "\n" << text;
        for (unsigned char b : dst)
            ASSERT_EQ(b, 0) << c.what;
    }
    // A missing source 2 (width 0) counts as a 1 x 1 white image, so its
    // format and sizes are not checked.
    ResetTrace();
    EXPECT_EQ(1, ZuRastQuad(4, 4, PxfBgra32, dst, 16, nullptr, 0, 0, 0, nullptr, 0, nullptr,
                            0, 7, 0x12345678u, src, 8, nullptr, 0));
    EXPECT_EQ(0u, ZuTraceGet(nullptr, 0));
}

TEST(RastQuad, BothSourcesMissingGiveFullColourAndNoAlpha)
{
    // 0xFFF8 per colour lane: the maximum of 5-, 6- and 8-bit channels,
    // kept as it is by the 16-bit layouts.
    struct Case { PixelFormat f; bool wide, alpha; } cases[] = {
        {Pxf555, false, true},     {Pxf565, false, false},   {PxfBgr24, false, false},
        {PxfBgra32, false, true},  {PxfRgba32, false, true}, {PxfArgb32, false, true},
        {PxfBgra64, true, true},   {PxfRgba64, true, true},  {PxfArgb64, true, true},
    };
    for (const Case &c : cases) {
        Image dst(5, 3, c.f, 0x55);
        ASSERT_EQ(1, Draw(dst, nullptr, nullptr, nullptr)) << std::hex << c.f;
        for (unsigned y = 0; y < dst.h; ++y)
            for (unsigned x = 0; x < dst.w; ++x) {
                WidePixel p = dst.load(x, y);
                uint16_t colour = c.wide ? 0xFFF8 : 0xFFFF;
                for (int l = 0; l < 3; ++l)
                    EXPECT_EQ(p.lane[l], colour) << std::hex << c.f;
                EXPECT_EQ(p.lane[3], c.alpha ? 0 : 0xFFFF) << std::hex << c.f;
            }
    }
}

TEST(RastQuad, OneToOneCopyRoundsTheUpperHalfUp)
{
    Image src(100, 100, PxfBgra32);
    for (unsigned y = 0; y < 100; ++y)
        for (unsigned x = 0; x < 100; ++x) {
            unsigned char *p = src.px(x, y);
            unsigned v = (y * 100 + x) % 256;
            p[0] = static_cast<unsigned char>(v);
            p[1] = static_cast<unsigned char>(255 - v);
            p[2] = static_cast<unsigned char>(x);
            p[3] = 0xFF;
        }
    const float quad[8] = {10, 10, 110, 10, 10, 110, 110, 110};
    for (PixelFormat f : {PxfBgra32, PxfBgr24}) {
        Image dst(200, 200, f, 0x33);
        ASSERT_EQ(1, Draw(dst, quad, &src, nullptr));
        auto expect = [](unsigned v) { return (v >= 134 && v <= 254) ? v + 1 : v; };
        for (unsigned y = 0; y < 200; ++y)
            for (unsigned x = 0; x < 200; ++x) {
                unsigned char *d = dst.px(x, y);
                bool inside = x >= 10 && x < 110 && y >= 10 && y < 110;
                for (int b = 0; b < dst.bytes; ++b) {
                    unsigned want = 0x33;
                    if (inside)
                        want = b == 3 ? 0 : expect(src.px(x - 10, y - 10)[b]);
                    ASSERT_EQ(d[b], want) << x << "," << y << " byte " << b;
                }
            }
    }
}

TEST(RastQuad, HalfPixelOffsetFiltersAndClipsToSourceCentres)
{
    // Stripes alternate 0 and 255 across the shift: a one-to-one copy would
    // keep them, the half-pixel shift averages neighbours. The first column
    // (row) drawn lies before the source's first pixel centre and the last
    // after its last. Shifted across and shifted down.
    struct Case {
        const char *label;
        bool down;
        float quad[8];
        std::string drawn;
    } cases[] = {
        {"across", false, {10.5f, 10, 110.5f, 10, 10.5f, 110, 110.5f, 110}, Rect(200, 200, 11, 109, 10, 109)},
        {"down", true, {10, 10.5f, 110, 10.5f, 10, 110.5f, 110, 110.5f}, Rect(200, 200, 10, 109, 11, 109)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Image src(100, 100, PxfBgra32);
        for (unsigned y = 0; y < 100; ++y)
            for (unsigned x = 0; x < 100; ++x)
                std::memset(src.px(x, y), ((c.down ? y : x) & 1) ? 255 : 0, 4);
        Image dst(200, 200, PxfBgra32, 0x33);
        ASSERT_EQ(1, Draw(dst, c.quad, &src, nullptr));
        EXPECT_EQ(Drawn(dst, 0x33), c.drawn);
        for (unsigned i = 11; i < 110; ++i) {
            unsigned v = (c.down ? dst.px(50, i) : dst.px(i, 50))[0];
            EXPECT_GE(v, 126u) << i;
            EXPECT_LE(v, 129u) << i;
        }
    }
}

TEST(RastQuad, RowAndColumnRulesOnBothPaths)
{
    const float quad[8] = {2.5f, 2.5f, 7.5f, 2.5f, 2.5f, 7.5f, 7.5f, 7.5f};
    // General path (source 1 missing): top edge on a row centre excludes
    // the row, bottom edge includes it, both side edges include theirs.
    Image general(10, 10, PxfBgra32, 0);
    ASSERT_EQ(1, Draw(general, quad, nullptr, nullptr));
    EXPECT_EQ(Drawn(general, 0), Rect(10, 10, 2, 7, 3, 7));
    // Fast path: a white source mapped one to one (u = x - 2); the first
    // column is found like the first row.
    Image white(10, 10, PxfBgra32, 0xFF);
    const float quad1[8] = {0.05f, 0.05f, 0.55f, 0.05f, 0.05f, 0.55f, 0.55f, 0.55f};
    Image fast(10, 10, PxfBgra32, 0);
    ASSERT_EQ(1, Draw(fast, quad, &white, quad1));
    EXPECT_EQ(Drawn(fast, 0), Rect(10, 10, 3, 7, 3, 7));
}

TEST(RastQuad, UpscaleLeavesTheBorderOutsideSourceCentresUntouched)
{
    Image src(10, 10, PxfBgra32, 0xC0);
    const float quad[8] = {0, 0, 20, 0, 0, 20, 20, 20};
    Image dst(20, 20, PxfBgra32, 0x11);
    ASSERT_EQ(1, Draw(dst, quad, &src, nullptr));
    EXPECT_EQ(Drawn(dst, 0x11), Rect(20, 20, 1, 18, 1, 18));
}

TEST(RastQuad, DownscaleAveragesThroughTheBox)
{
    // 2:1 along both axes: each destination pixel averages a 2 x 2 block of
    // a checkerboard, which lands near half intensity everywhere.
    Image src(16, 16, PxfBgra32);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x)
            std::memset(src.px(x, y), ((x ^ y) & 1) ? 255 : 0, 4);
    Image dst(8, 8, PxfBgra32, 0x11);
    ASSERT_EQ(1, Draw(dst, nullptr, &src, nullptr));
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x) {
            EXPECT_GE(dst.px(x, y)[0], 96) << x << "," << y;
            EXPECT_LE(dst.px(x, y)[0], 160) << x << "," << y;
        }
}

TEST(RastQuad, BlendModes)
{
    // Random-looking source with alpha, destination with content.
    Image src(6, 6, PxfBgra64), base(6, 6, PxfBgra64);
    for (size_t i = 0; i < src.mem.size(); ++i) {
        src.mem[i] = static_cast<unsigned char>(i * 37 + 11);
        base.mem[i] = static_cast<unsigned char>(i * 91 + 5);
    }
    // Blend without an alpha source is replace.
    Image replaced = base, blended = base;
    ASSERT_EQ(1, Draw(replaced, nullptr, &src, nullptr));
    ASSERT_EQ(1, Draw(blended, nullptr, &src, nullptr, ZU_RAST_BLEND));
    EXPECT_EQ(replaced.mem, blended.mem);
    Image blended3 = base;
    ASSERT_EQ(1, Draw(blended3, nullptr, &src, nullptr, 0x03000000u));
    EXPECT_EQ(replaced.mem, blended3.mem);

    // Source alpha 0: the destination comes back, 0xFFFF as 0xFFFC (0xFF in
    // 8-bit layouts), with alpha 0.
    Image clear(4, 4, PxfBgra64);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            clear.store(x, y, {{0x8000, 0x1234, 0xFFFF, 0}});
    for (PixelFormat f : {PxfBgra64, PxfBgra32}) {
        Image dst(4, 4, f);
        for (unsigned y = 0; y < 4; ++y)
            for (unsigned x = 0; x < 4; ++x)
                dst.store(x, y, {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}});
        ASSERT_EQ(1, Draw(dst, nullptr, &clear, nullptr, ZU_RAST_BLEND | ZU_RAST_ALPHA_SOURCE1));
        WidePixel p = dst.load(2, 1);
        uint16_t full = f == PxfBgra64 ? 0xFFFC : 0xFFFF;
        EXPECT_EQ(p.lane[0], full);
        EXPECT_EQ(p.lane[2], full);
        EXPECT_EQ(p.lane[3], 0);
    }

    // Add saturates; what the destination held stays where the product is 0.
    Image pattern(2, 1, PxfBgra32);
    std::memset(pattern.px(0, 0), 0xFF, 4);
    Image dst(8, 1, PxfBgra32, 0x40);
    const float quad2[8] = {0, 0, 4, 0, 0, 1, 4, 1};
    ASSERT_EQ(1, ZuRastQuad(8, 1, PxfBgra32, dst.mem.data(), 32, nullptr, 0, 0, 0, nullptr, 0,
                            nullptr, 2, 1, PxfBgra32, pattern.mem.data(), 8, quad2, ZU_RAST_ADD));
    for (unsigned x = 0; x < 8; ++x) {
        unsigned char want = (x & 1) ? 0x40 : 0xFF;
        EXPECT_EQ(dst.px(x, 0)[0], want) << x;
        EXPECT_EQ(dst.px(x, 0)[2], want) << x;
        EXPECT_EQ(dst.px(x, 0)[3], 0) << x;
    }
}

TEST(RastQuad, AlphaSources)
{
    // Source 1 carries alpha 0x8000, source 2 alpha 0x4000; each AlphaSource
    // value scales the colour by the alphas it names. A 1 x 1 source covers
    // a 1 x 1 destination's only pixel centre.
    Image s1(1, 1, PxfBgra64), s2(1, 1, PxfBgra64);
    s1.store(0, 0, {{0xFFFF, 0xFFFF, 0xFFFF, 0x8000}});
    s2.store(0, 0, {{0xFFFF, 0xFFFF, 0xFFFF, 0x4000}});
    struct Case { unsigned flags; unsigned lo, hi; } cases[] = {
        {0, 0xFFF0, 0xFFF8},
        {ZU_RAST_ALPHA_SOURCE1, 0x7FE0, 0x8000},
        {ZU_RAST_ALPHA_SOURCE2, 0x3FE0, 0x4000},
        {ZU_RAST_ALPHA_BOTH, 0x1FE0, 0x2000},
    };
    for (const Case &c : cases) {
        Image dst(1, 1, PxfBgra64);
        ASSERT_EQ(1, ZuRastQuad(1, 1, PxfBgra64, dst.mem.data(), 8, nullptr, 1, 1, PxfBgra64,
                                s1.mem.data(), 8, nullptr, 1, 1, PxfBgra64, s2.mem.data(), 8,
                                nullptr, c.flags));
        WidePixel p = dst.load(0, 0);
        EXPECT_GE(p.lane[1], c.lo) << std::hex << c.flags;
        EXPECT_LE(p.lane[1], c.hi) << std::hex << c.flags;
    }
}

TEST(RastQuad, NegativeStridesStoreRowZeroLast)
{
    // The same composite into and from bottom-up images gives the top-down
    // result with the rows in reverse order in memory.
    const unsigned w = 7, h = 5;
    Image src(w, h, PxfBgr24), srcUp(w, h, PxfBgr24);
    for (size_t i = 0; i < src.mem.size(); ++i)
        src.mem[i] = static_cast<unsigned char>(i * 29 + 3);
    auto flip = [](Image &from, Image &to) {
        for (unsigned y = 0; y < from.h; ++y)
            std::memcpy(to.px(0, from.h - 1 - y), from.px(0, y), static_cast<size_t>(from.stride()));
    };
    flip(src, srcUp);
    const float quads[][8] = {
        {0, 0, 7, 0, 0, 5, 7, 5},                  // fast path
        {0.3f, -1, 8, 0.5f, -0.5f, 4, 6.5f, 6.1f}, // general path
    };
    for (const auto &quad : quads) {
        Image down(w, h, PxfBgr24, 0x22), up(w, h, PxfBgr24, 0x22), upFlipped(w, h, PxfBgr24);
        ASSERT_EQ(1, ZuRastQuad(w, h, PxfBgr24, down.mem.data(), down.stride(), quad, w, h,
                                PxfBgr24, src.mem.data(), src.stride(), nullptr, 0, 0, 0,
                                nullptr, 0, nullptr, 0));
        ASSERT_EQ(1, ZuRastQuad(w, h, PxfBgr24, up.mem.data(), -up.stride(), quad, w, h,
                                PxfBgr24, srcUp.mem.data(), -srcUp.stride(), nullptr, 0, 0, 0,
                                nullptr, 0, nullptr, 0));
        flip(up, upFlipped);
        EXPECT_EQ(down.mem, upFlipped.mem);
        EXPECT_NE(down.mem, Image(w, h, PxfBgr24, 0x22).mem);
    }
}

// Whether the pixel centre (x, y) lies inside the convex hull of the corners
// by more than margin (1), outside by more than margin (-1), or near its
// outline (0).
int HullSide(const float *q, float x, float y, float margin)
{
    float px[4], py[4];
    for (int i = 0; i < 4; ++i)
        px[i] = q[2 * i], py[i] = q[2 * i + 1];
    // Every edge of the hull is a line through two corners with all others
    // on one side of it.
    float nearest = 1e30f;
    bool inside = true;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            if (i == j)
                continue;
            float ex = px[j] - px[i], ey = py[j] - py[i];
            float len = std::sqrt(ex * ex + ey * ey);
            if (len == 0)
                continue;
            bool edge = true;
            for (int k = 0; k < 4; ++k)
                if (k != i && k != j && (ex * (py[k] - py[i]) - ey * (px[k] - px[i])) / len < -1e-4f)
                    edge = false;
            if (!edge)
                continue;
            float d = (ex * (y - py[i]) - ey * (x - px[i])) / len;
            if (d < 0)
                inside = false;
            nearest = std::fmin(nearest, std::fabs(d));
        }
    if (nearest <= margin)
        return 0;
    return inside ? 1 : -1;
}

TEST(RastQuad, CrossedAndConcaveCornerOrdersFillTheConvexHull)
{
    const float quads[][8] = {
        {1, 1, 9, 9, 9, 1, 1, 9},          // bow tie of a square
        {10, 1, 1, 10, 19, 10, 10, 19},    // diamond, edges crossing
        {10, 0, 10, 8, 0, 18, 19, 18},     // one corner inside the triangle of the others
        {2, 3, 17, 1, 15, 16, 4, 12},      // crossed slanted quadrilateral
    };
    for (const auto &q : quads) {
        Image dst(20, 20, PxfBgra32, 0);
        ASSERT_EQ(1, Draw(dst, q, nullptr, nullptr));
        for (unsigned y = 0; y < 20; ++y)
            for (unsigned x = 0; x < 20; ++x) {
                int side = HullSide(q, x + 0.5f, y + 0.5f, 0.01f);
                bool drawn = dst.px(x, y)[0] != 0;
                if (side != 0) {
                    EXPECT_EQ(drawn, side > 0) << "quad " << (&q - quads) << " pixel " << x << "," << y;
                }
            }
    }
}

TEST(RastQuad, NothingToDrawSucceeds)
{
    const float quads[][8] = {
        {-20, -20, -10, -20, -20, -10, -10, -10},  // outside
        {0, 5, 10, 5.0005f, 0, 5, 10, 5},          // no height
        {5, 5, 5, 5, 5, 5, 5, 5},                  // a point
    };
    for (const auto &q : quads) {
        Image dst(10, 10, PxfBgra32, 0x77);
        ResetTrace();
        EXPECT_EQ(1, Draw(dst, q, nullptr, nullptr));
        EXPECT_EQ(Drawn(dst, 0x77), Rect(10, 10, 1, 0, 1, 0));
        EXPECT_EQ(0u, ZuTraceGet(nullptr, 0));
    }
}

}  // namespace
