// Seeded random multi-view composites: ZuRastViews must give, byte for byte
// (padding and the bytes around the destination included), what one
// ZuRastQuad call per view gives through the scalar reference, at every
// rasterizer level, through its row loops and through its one-call-per-view
// route alike. Cases are what the interlacing job draws and what lies around
// it: views one to one (shifted by whole pixels), scaled or missing; masks
// of one or more rows whose windows are narrow, wide or noise, sampled
// nearest or linearly, sloping down the picture or not; 64-bit destinations
// and others; add and the other blends; more views than one row loop takes.
// A CRC of every destination is summed and printed, so builds can be
// compared.
//   ZU_VIEWS_CASE=n   run only case n;  ZU_VIEWS_CASES=n  number of cases
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "raster/pixel_format.h"
#include "raster/rast_level.h"
#include "raster/rast_views.h"

namespace {

// x rounded to single precision where the compiler would keep it wider
// (x87): every build draws the same cases.
float S(float x)
{
    volatile float rounded = x;
    return rounded;
}

struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    uint32_t Next()
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
    bool OneIn(uint32_t n) { return Below(n) == 0; }
    float Between(float lo, float hi)
    {
        return S(lo + S(static_cast<float>(Below(4096)) * S(S(hi - lo) / 4096.0f)));
    }
};

uint32_t Crc32(uint32_t crc, const unsigned char *p, size_t n)
{
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

int BytesOf(PixelFormat f) { return zu::FindPixelLayout(f)->bytes; }

struct Image {
    unsigned w = 0, h = 0;
    PixelFormat format = PxfRgba32;
    int stride = 0;
    std::vector<unsigned char> buf;   // rows with padding, 16 canary bytes either side
    const unsigned char *Pixels() const { return buf.data() + 16; }
    unsigned char *Pixels() { return buf.data() + 16; }
};

void MakeImage(Rng &rng, Image *img, unsigned w, unsigned h, PixelFormat f)
{
    img->w = w;
    img->h = h;
    img->format = f;
    img->stride = static_cast<int>(w) * BytesOf(f) + (rng.OneIn(3) ? 4 * rng.Below(4) : 0);
    img->buf.resize(32 + static_cast<size_t>(img->stride) * h);
    for (unsigned char &b : img->buf)
        b = static_cast<unsigned char>(rng.Next());
}

struct Case {
    Image dst, mask;
    std::vector<Image> views;
    std::vector<float> quads, maskQuads;   // 8 per view
    std::vector<ZuRastView> list;
    float corners[8];
    bool hasCorners = false;
    unsigned flags = ZU_RAST_ADD;
};

void MakeCase(uint32_t number, Case *c)
{
    Rng rng(number);
    const unsigned w = 1 + rng.Below(rng.OneIn(4) ? 300 : 40), h = 1 + rng.Below(12);
    const PixelFormat wide[] = {PxfRgba64, PxfBgra64, PxfArgb64};
    const PixelFormat any[] = {PxfBgra32, PxfRgba32, PxfBgr24, Pxf565, PxfRgba64};
    MakeImage(rng, &c->dst, w, h, rng.OneIn(6) ? any[rng.Below(5)] : wide[rng.Below(3)]);
    if (rng.OneIn(8))
        c->flags = rng.Below(4) << 24 | rng.Below(4) << 28;
    else if (rng.OneIn(4))
        c->flags = ZU_RAST_ADD | rng.Below(4) << 28;
    // Band-like corners: the picture moved up by a whole number of rows.
    unsigned tall = h;
    if (rng.OneIn(2)) {
        tall = h + 7;
        const float up = -static_cast<float>(rng.Below(5));
        const float fw = static_cast<float>(w), down = static_cast<float>(h) + 7.0f + up;
        const float q[8] = {0, up, fw, up, 0, down, fw, down};
        std::copy(q, q + 8, c->corners);
        c->hasCorners = true;
    }

    // The mask: a window of colour lanes (one lane's run shifted from the
    // next), or noise, or all zero.
    const unsigned mw = 1u << rng.Below(rng.OneIn(3) ? 11 : 9);
    const unsigned mh = rng.OneIn(4) ? 1u << rng.Below(3) : 1;
    const PixelFormat maskFormats[] = {PxfBgr24, Pxf555, PxfBgra32, PxfRgba64};
    MakeImage(rng, &c->mask, mw, mh, maskFormats[rng.Below(4)]);
    const unsigned kind = rng.Below(4);
    const unsigned run = 1 + rng.Below(mw), bytes = BytesOf(c->mask.format);
    for (unsigned r = 0; r < mh; ++r) {
        unsigned char *row = c->mask.Pixels() + static_cast<size_t>(r) * c->mask.stride;
        for (unsigned x = 0; x < mw; ++x) {
            const bool inside = kind == 0 ? x < run : kind == 1 ? (x + mw - r) % mw < run / 4 + 1
                                                    : kind == 2;
            for (unsigned b = 0; b < bytes; ++b)
                if (!inside && kind != 2)
                    row[x * bytes + b] = 0;
        }
    }

    const unsigned n = rng.OneIn(10) ? 60 + rng.Below(10) : 1 + rng.Below(12);
    c->views.resize(n);
    c->quads.resize(8 * n);
    c->maskQuads.resize(8 * n);
    // u across the picture in mask widths (now and then from right to
    // left), its slope down the picture, and v.
    const float sweep = rng.Between(0.0f, rng.OneIn(2) ? 3.0f : S(0.05f * w));
    const float across = rng.OneIn(4) ? -sweep : sweep;
    const float slope = rng.OneIn(3) ? 0.0f : S(rng.Between(-0.4f, 0.4f) * h);
    // v mostly on a row's centre, as the tool's windows lie (else the mask
    // is sampled bilinearly).
    const float v0 = rng.OneIn(4) ? rng.Between(-1.0f, 2.0f)
                                  : S(S(static_cast<float>(rng.Below(mh)) + 0.5f) / mh);
    const float dv = rng.OneIn(6) ? rng.Between(-1.0f, 1.0f) : 0.0f;
    const float u0 = rng.Between(-2.0f, 2.0f);
    // Half the cases map every view one to one, as the tool's views do, so
    // that many views meet in the row loops.
    const bool oneToOne = rng.OneIn(2);
    // A quarter of the cases scale every view alike, as a quilt's tiles
    // are: one size, each view a tile of it (now and then at the image's
    // edge, where the rows' ends are cut at other pixels).
    const bool quilt = !oneToOne && rng.OneIn(2);
    const unsigned quiltW = quilt ? 1 + rng.Below(w + 8) : 0;
    const unsigned quiltH = quilt ? 1 + rng.Below(tall + 4) : 0;
    const float tileW = !quilt || rng.OneIn(3) ? 1.0f : S(rng.Between(0.2f, 0.9f));
    const float tileH = !quilt || rng.OneIn(3) ? 1.0f : S(rng.Between(0.2f, 0.9f));
    // Half of those walk the mask with a period of a few pixels, as the
    // sample displays do, so that the row loops take pixels a period apart
    // together.
    const float sweepQuilt =
        quilt && rng.OneIn(2)
            ? S(S(static_cast<float>(w) * static_cast<float>(1 + rng.Below(3))) /
                static_cast<float>(2 + rng.Below(10)))
            : across;
    for (unsigned k = 0; k < n; ++k) {
        Image &v = c->views[k];
        const unsigned kind1 = quilt ? (rng.OneIn(12) ? 1 : 0)
                                     : oneToOne ? 2 + rng.Below(8) : rng.Below(10);
        const PixelFormat f = rng.OneIn(5) ? any[rng.Below(5)] : PxfRgba32;
        if (quilt)
            MakeImage(rng, &v, quiltW, quiltH, f);
        else
            MakeImage(rng, &v, kind1 == 0 ? 1 + rng.Below(2 * w) : w, kind1 == 0 ? h + 3 : tall,
                      f);
        float *q = &c->quads[8 * k];
        const float fx = S(static_cast<float>(rng.Below(3)) / v.w), fx1 = S(1.0f + fx);
        const float tx = quilt ? S(rng.Between(0.0f, S(1.0f - tileW))) : 0.0f;
        const float ty = quilt ? S(rng.Between(0.0f, S(1.0f - tileH))) : 0.0f;
        const float q1[8] = {fx, 0, fx1, 0, fx, 1, fx1, 1};
        const float qt[8] = {tx, ty, S(tx + tileW), ty, tx, S(ty + tileH), S(tx + tileW),
                             S(ty + tileH)};
        std::copy(quilt ? qt : q1, (quilt ? qt : q1) + 8, q);
        float *m = &c->maskQuads[8 * k];
        const float shift =
            S(S(static_cast<float>(k) / n) + (rng.OneIn(4) ? rng.Between(0, 0.01f) : 0));
        const float left = S(u0 + shift), right = S(left + sweepQuilt), down = S(v0 + dv);
        const float mq[8] = {left, v0, right, v0, S(left + slope), down, S(right + slope), down};
        std::copy(mq, mq + 8, m);
        const bool missing = kind1 == 1;
        c->list.push_back(ZuRastView{missing ? 0u : v.w, v.h, v.format, v.Pixels(), v.stride,
                                     kind1 >= 8 ? nullptr : q, m});
    }
}

std::vector<unsigned char> OneCallEach(const Case &c)
{
    Image d = c.dst;
    zu::RastSetLevelCap(zu::kRastReference);
    for (const ZuRastView &v : c.list)
        ZuRastQuad(d.w, d.h, d.format, d.Pixels(), d.stride, c.hasCorners ? c.corners : nullptr,
                   v.width, v.height, v.format, v.pixels, v.stride, v.quad, c.mask.w, c.mask.h,
                   c.mask.format, c.mask.Pixels(), c.mask.stride, v.maskQuad, c.flags);
    zu::RastSetLevelCap(zu::kRastTopLevel);
    return d.buf;
}

std::vector<unsigned char> Together(const Case &c)
{
    Image d = c.dst;
    EXPECT_EQ(1, ZuRastViews(d.w, d.h, d.format, d.Pixels(), d.stride,
                             c.hasCorners ? c.corners : nullptr,
                             static_cast<unsigned>(c.list.size()), c.list.data(), c.mask.w,
                             c.mask.h, c.mask.format, c.mask.Pixels(), c.mask.stride, c.flags));
    return d.buf;
}

uint32_t Env(const char *name, uint32_t fallback)
{
    const char *v = std::getenv(name);
    return v && *v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : fallback;
}

TEST(RastViews, RandomCompositesEqualOneCallPerViewAtEveryLevel)
{
    const bool one = Env("ZU_VIEWS_CASE", 0xFFFFFFFFu) != 0xFFFFFFFFu;
    const uint32_t first = one ? Env("ZU_VIEWS_CASE", 0) : 0;
    const uint32_t count = one ? 1 : Env("ZU_VIEWS_CASES", 600);
    std::vector<zu::RastLevel> levels;
    for (int l = 0; l <= zu::kRastTopLevel; ++l) {
        zu::RastSetLevelCap(static_cast<zu::RastLevel>(l));
        if (zu::RastLevelInUse() == l)
            levels.push_back(static_cast<zu::RastLevel>(l));
    }
    uint32_t crcSum = 0;
    int failures = 0;
    for (uint32_t number = first; number - first < count && failures < 5; ++number) {
        Case c;
        MakeCase(number, &c);
        const std::vector<unsigned char> want = OneCallEach(c);
        const uint32_t crc = Crc32(0, want.data(), want.size());
        crcSum = Crc32(crcSum, reinterpret_cast<const unsigned char *>(&crc), 4);
        for (zu::RastLevel level : levels) {
            for (bool rows : {true, false}) {
                zu::RastSetLevelCap(level);
                zu::RastViewsAlwaysTogether(rows);
                const std::vector<unsigned char> got = Together(c);
                zu::RastViewsAlwaysTogether(false);
                if (got != want) {
                    size_t i = 0;
                    while (got[i] == want[i])
                        ++i;
                    ADD_FAILURE() << "case " << number << ", level " << level
                                  << (rows ? ", row loops" : ", either route")
                                  << ": first differing byte " << i << " of " << got.size()
                                  << " (" << c.list.size() << " views)";
                    ++failures;
                }
            }
        }
    }
    zu::RastSetLevelCap(zu::kRastTopLevel);
    std::printf("[ RastViews ] cases %u to %u, CRC sum %08X\n", first, first + count - 1, crcSum);
}

// Refusals come before any pixel is touched, also for a fault in a later
// view; no views draws nothing.
TEST(RastViews, RefusesBeforeTouchingAnyPixel)
{
    std::vector<unsigned char> dst(4 * 4 * 8, 0x5A), view(4 * 4 * 4, 0xC3);
    const unsigned char mask[4 * 3] = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x40, 0x20, 0, 0, 0};
    const ZuRastView good = {4, 4, PxfRgba32, view.data(), 16, nullptr, nullptr};
    ZuRastView bad = good;
    bad.format = 0x08400000u;
    const ZuRastView pair[2] = {good, bad};
    struct {
        const char *what;
        unsigned count;
        const ZuRastView *views;
        unsigned maskWidth;
        int result;
    } cases[] = {
        {"a later view's format", 2, pair, 4, 4},
        {"a mask not a power of two wide", 1, &good, 3, 6},
        {"views missing", 1, nullptr, 4, 7},
        {"too many views", 65537, pair, 4, 7},
        {"no views", 0, nullptr, 4, 0},
    };
    for (const auto &c : cases) {
        std::vector<unsigned char> d = dst;
        ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
        const int ok = ZuRastViews(4, 4, PxfRgba64, d.data(), 32, nullptr, c.count, c.views,
                                   c.maskWidth, 1, PxfBgr24, mask, 12, ZU_RAST_ADD);
        EXPECT_EQ(c.result == 0 ? 1 : 0, ok) << c.what;
        EXPECT_EQ(dst, d) << c.what;
        char text[2000] = {};
        ZuTraceGet(text, sizeof text);
        if (c.result != 0)
            EXPECT_NE(std::string::npos,
                      std::string(text).find("AT 0708: check " + std::to_string(c.result) +
                                             " failed"))
                << c.what << ": " << text;
        else
            EXPECT_EQ(0u, ZuTraceGet(nullptr, 0)) << c.what;
    }
}

}  // namespace
