// Seeded random composites through ZuRastQuad. Every case is fully
// determined by its number: formats (all nine layouts), sizes, strides of
// both signs, unaligned pointers, quadrilaterals (ordinary, degenerate,
// huge, NaN, infinite, inverted, crossed), sources (none, white, images) and
// flags (alpha sources, blend modes, stray bits). The quadrilaterals decide
// the filters: one-to-one copies, grid sampling with and without wrapping,
// and the box filter.
//
// Each image lies between canary bytes, and the padding at the end of every
// row is canary too; after a call every canary and both sources must be as
// before, so any write outside the images as width, height, stride and
// pointer define them fails the case. Under AddressSanitizer the canaries
// are also poisoned during the call, so reads outside the images fail too.
// Pixels whose centres lie outside the bounding box of the destination
// corners must stay untouched when all corners are finite.
//
// Every case runs once per rasterizer variant the processor has; each must
// give the bytes of the scalar reference. A CRC of
// every destination is summed and printed, so two builds can be compared.
//
// Environment:
//   ZU_RAST_CASE=n    run only case n and print what it draws;
//   ZU_RAST_CASES=n   number of cases (default 3000);
//   ZU_RAST_FIRST=n   number of the first case (default 0);
//   ZU_RAST_CRCS=1    print every case's destination CRC (to find the first
//                     case in which two builds differ).
// A failure names its case number; rerun it alone with ZU_RAST_CASE.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "raster/pixel_format.h"
#include "raster/rast_level.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZU_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZU_TEST_ASAN 1
#endif
#ifdef ZU_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The rasterizer variants to cross-check: the scalar reference (level 0)
// first, then every faster level that this build and processor have. Levels
// are contiguous, so the first level that a cap cannot reach ends the list.
struct Variant {
    std::string name;
    zu::RastLevel level;
};

std::vector<Variant> AvailableVariants()
{
    static const char *const kNames[] = {"reference", "sse2", "avx2"};
    std::vector<Variant> out;
    for (int l = 0; l < 8; ++l) {
        zu::RastLevel level = static_cast<zu::RastLevel>(l);
        zu::RastSetLevelCap(level);
        if (zu::RastLevelInUse() != level)
            break;
        out.push_back({l < 3 ? kNames[l] : "level " + std::to_string(l), level});
    }
    // The best level again, as the library chooses by default.
    zu::RastSetLevelCap(out.back().level);
    return out;
}

uint64_t SplitMix(uint64_t *s)
{
    uint64_t z = (*s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// x rounded to single precision where the compiler would keep it wider
// (x87): cases built from several steps come out the same on every build.
float Single(float x)
{
    volatile float rounded = x;
    return rounded;
}

struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed ^ 0x5A17D0C0FFEEull) {}
    uint32_t Next() { return static_cast<uint32_t>(SplitMix(&s) >> 32); }
    uint32_t Below(uint32_t n) { return Next() % n; }
    bool OneIn(uint32_t n) { return Below(n) == 0; }
    float Uniform(float lo, float hi)
    {
        lo = Single(lo);
        hi = Single(hi);
        return Single(lo + Single(Single(hi - lo) * static_cast<float>(Next() >> 8)) / 16777216.0f);
    }
};

uint32_t Crc32(uint32_t crc, const unsigned char *p, size_t n)
{
    static uint32_t table[256];
    if (table[1] == 0) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

const PixelFormat kFormats[] = {Pxf555, Pxf565, PxfBgr24, PxfBgra32,
                                PxfRgba32, PxfArgb32, PxfBgra64, PxfRgba64, PxfArgb64};

const size_t kGuard = 24;  // canary bytes before and after every image

// One image as a caller passes it, inside a buffer whose other bytes are
// canaries: kGuard bytes, up to 7 bytes of misalignment, the rows with their
// padding, kGuard bytes.
struct Image {
    uint32_t w = 0, h = 0;
    PixelFormat format = PxfBgra32;
    int bytes = 4;
    int32_t stride = 0;
    size_t offset = 0;  // of the lowest address in buf
    size_t span = 0;    // bytes from the lowest address to the end of the last row
    bool none = false;  // passed as missing (null pointer)
    std::vector<unsigned char> buf;

    unsigned char *Low() { return none ? nullptr : buf.data() + offset; }
    // Offset in buf of row r's first byte.
    size_t RowStart(uint32_t r) const
    {
        size_t a = static_cast<size_t>(stride < 0 ? -static_cast<int64_t>(stride) : stride);
        return offset + (stride < 0 ? (h - 1 - r) : r) * a;
    }
    size_t RowBytes() const { return static_cast<size_t>(w) * bytes; }
    // Marks for every byte of buf whether it belongs to a pixel.
    std::vector<bool> PixelBytes() const
    {
        std::vector<bool> in(buf.size(), false);
        if (none)
            return in;
        for (uint32_t r = 0; r < h; ++r)
            for (size_t i = 0; i < RowBytes(); ++i)
                in[RowStart(r) + i] = true;
        return in;
    }
};

void MakeImage(Rng &rng, Image *img, uint32_t w, uint32_t h, PixelFormat format, bool white,
               bool zeroStrideAllowed)
{
    img->w = w;
    img->h = h;
    img->format = format;
    img->bytes = zu::FindPixelLayout(format) ? zu::FindPixelLayout(format)->bytes : 4;
    size_t row = img->RowBytes();
    size_t pad = rng.OneIn(3) ? 0 : (rng.OneIn(4) ? rng.Below(70) : rng.Below(9));
    size_t a = row + pad;
    if (zeroStrideAllowed && h > 1 && rng.OneIn(40))
        a = 0;  // every row is the same memory
    img->stride = static_cast<int32_t>(a);
    if (rng.OneIn(2))
        img->stride = -img->stride;
    img->span = h == 0 ? 0 : (h - 1) * a + row;
    img->offset = kGuard + rng.Below(8);
    img->buf.resize(img->offset + img->span + kGuard);
    for (size_t i = 0; i < img->buf.size(); ++i)
        img->buf[i] = static_cast<unsigned char>(0xA5 ^ (i * 29));
    std::vector<bool> in = img->PixelBytes();
    for (size_t i = 0; i < img->buf.size(); ++i)
        if (in[i])
            img->buf[i] = white ? 0xFF : static_cast<unsigned char>(rng.Next());
}

// The case being drawn, named in AddressSanitizer's report, which ends the
// process.
uint32_t gCurrentCase;
#ifdef ZU_TEST_ASAN
void ReportCase(const char *)
{
    std::fprintf(stderr, "while drawing case %u (replay with ZU_RAST_CASE=%u)\n", gCurrentCase,
                 gCurrentCase);
}
#endif

// Makes the canaries inaccessible for the length of a call under
// AddressSanitizer; does nothing otherwise.
class Poison {
public:
    explicit Poison(Image *img) : img_(img)
    {
#ifdef ZU_TEST_ASAN
        Apply(true);
#endif
    }
    ~Poison()
    {
#ifdef ZU_TEST_ASAN
        Apply(false);
#endif
    }

private:
#ifdef ZU_TEST_ASAN
    void Apply(bool on)
    {
        std::vector<bool> in = img_->PixelBytes();
        size_t i = 0, n = in.size();
        while (i < n) {
            size_t j = i;
            while (j < n && in[j] == in[i])
                ++j;
            if (!in[i]) {
                if (on)
                    ASAN_POISON_MEMORY_REGION(img_->buf.data() + i, j - i);
                else
                    ASAN_UNPOISON_MEMORY_REGION(img_->buf.data() + i, j - i);
            }
            i = j;
        }
    }
#endif
    Image *img_;
};

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kHostile[] = {kNan, kInf, -kInf, 1e30f, -1e30f, 3.4e38f, -3.4e38f, 3e9f, -3e9f,
                          65536.5f, -65536.5f, 8388609.0f, -0.0f, 1e-30f};

float Hostile(Rng &rng) { return kHostile[rng.Below(sizeof kHostile / sizeof kHostile[0])]; }

// An upright rectangle as corners 0..3 (top left, top right, bottom left,
// bottom right).
void Rect(float *q, float x0, float y0, float x1, float y1)
{
    const float r[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    std::memcpy(q, r, sizeof r);
}

// An upright rectangle whose four sides are drawn in turn (x0, y0, x1, y1),
// each uniformly from its range: the draws are sequenced, so a case number
// gives the same case on every compiler.
struct Range {
    float lo, hi;
};
void RandomRect(Rng &rng, float *q, Range x0, Range y0, Range x1, Range y1)
{
    float left = rng.Uniform(x0.lo, x0.hi);
    float top = rng.Uniform(y0.lo, y0.hi);
    float right = rng.Uniform(x1.lo, x1.hi);
    float bottom = rng.Uniform(y1.lo, y1.hi);
    Rect(q, left, top, right, bottom);
}

struct Case {
    uint32_t number;
    Image dst, src1, src2;
    float dq[8], q1[8], q2[8];
    bool hasDq = false, hasQ1 = false, hasQ2 = false;
    const char *dqKind = "null";
    const char *q1Kind = "null";
    const char *q2Kind = "null";
    const char *src1Kind = "image";
    const char *src2Kind = "image";
    uint32_t flags = 0;
    int expect = 1;  // ZuRastQuad's result for the arguments
};

void MakeDestinationQuad(Rng &rng, Case *c, bool copy)
{
    float W = static_cast<float>(c->dst.w), H = static_cast<float>(c->dst.h);
    float *q = c->dq;
    c->hasDq = true;
    switch (copy ? rng.Below(2) : rng.Below(10)) {
    case 0:
        c->hasDq = false;
        c->dqKind = "null";
        break;
    case 1: {
        float x0 = static_cast<float>(static_cast<int>(rng.Below(c->dst.w + 8)) - 6);
        float y0 = static_cast<float>(static_cast<int>(rng.Below(c->dst.h + 8)) - 6);
        float w = static_cast<float>(1 + rng.Below(c->dst.w + 8));
        float h = static_cast<float>(1 + rng.Below(c->dst.h + 8));
        Rect(q, x0, y0, x0 + w, y0 + h);
        c->dqKind = "whole-pixel rectangle";
        break;
    }
    case 2: {
        float x0 = rng.Uniform(-4, W), y0 = rng.Uniform(-4, H);
        // Edges on pixel centres and boundaries now and then.
        if (rng.OneIn(3))
            x0 = std::floor(x0) + 0.5f;
        if (rng.OneIn(3))
            y0 = std::floor(y0) + 0.5f;
        float w = rng.Uniform(0, W + 4);
        float h = rng.Uniform(0, H + 4);
        Rect(q, x0, y0, x0 + w, y0 + h);
        c->dqKind = "rectangle";
        break;
    }
    case 3:
        for (int i = 0; i < 8; ++i)
            q[i] = rng.Uniform(-0.5f, 1.5f) * ((i & 1) ? H : W);
        c->dqKind = "random corners";
        break;
    case 4: {
        // A parallelogram: rotated, sheared, or mirrored.
        float cx = rng.Uniform(0, W), cy = rng.Uniform(0, H);
        float ax = rng.Uniform(-W, W), ay = rng.Uniform(-H, H) * 0.5f;
        float bx = rng.Uniform(-W, W) * 0.5f, by = rng.Uniform(-H, H);
        const float r[8] = {cx, cy, cx + ax, cy + ay, cx + bx, cy + by, Single(cx + ax) + bx,
                            Single(cy + ay) + by};
        std::memcpy(q, r, sizeof r);
        c->dqKind = "parallelogram";
        break;
    }
    case 5: {
        float y = rng.Uniform(-1, H + 1);
        for (int i = 0; i < 4; ++i) {
            q[2 * i] = rng.Uniform(-1, W + 1);
            q[2 * i + 1] = y + rng.Uniform(-0.0004f, 0.0004f);
        }
        if (rng.OneIn(2))
            for (int i = 1; i < 4; ++i) {
                q[2 * i] = q[0];
                q[2 * i + 1] = q[1];
            }
        c->dqKind = "degenerate";
        break;
    }
    case 6:
        RandomRect(rng, q, {-2, W}, {-2, H}, {-2, W + 2}, {-2, H + 2});
        for (int k = 1 + rng.Below(3); k > 0; --k)
            q[rng.Below(8)] = rng.OneIn(2) ? Hostile(rng) : rng.Uniform(-1e7f, 1e7f);
        c->dqKind = "hostile";
        break;
    case 7:
        RandomRect(rng, q, {-3, W + 1}, {-2, H}, {-3, W}, {-2, H + 2});
        if (rng.OneIn(2)) {
            std::swap(q[1], q[5]);
            std::swap(q[3], q[7]);
        }
        c->dqKind = "inverted";
        break;
    case 8:
        RandomRect(rng, q, {-2, W}, {-2, H}, {0, W + 2}, {0, H + 2});
        std::swap(q[4], q[6]);
        std::swap(q[5], q[7]);
        c->dqKind = "bow tie";
        break;
    default:
        // Larger than the destination, so every row and column clips.
        RandomRect(rng, q, {-3 * W, 0}, {-3 * H, 0}, {W, 4 * W}, {H, 4 * H});
        c->dqKind = "covering";
        break;
    }
}

void MakeSource1Quad(Rng &rng, Case *c, bool copy)
{
    float w1 = static_cast<float>(c->src1.w), h1 = static_cast<float>(c->src1.h);
    float *q = c->q1;
    c->hasQ1 = true;
    switch (copy ? 1 : rng.Below(6)) {
    case 0:
        c->hasQ1 = false;
        c->q1Kind = "null";
        break;
    case 1: {
        // Corners that map source pixels one to one onto the destination
        // corners, shifted mostly by whole pixels: the one-to-one copy when
        // the destination quadrilateral is an upright rectangle.
        float d[8];
        if (c->hasDq)
            std::memcpy(d, c->dq, sizeof d);
        else
            Rect(d, 0, 0, static_cast<float>(c->dst.w), static_cast<float>(c->dst.h));
        float ox = static_cast<float>(static_cast<int>(rng.Below(9)) - 4);
        float oy = static_cast<float>(static_cast<int>(rng.Below(9)) - 4);
        // Now and then a fraction across or down: no longer one to one.
        if (rng.OneIn(4))
            ox += static_cast<float>(1 + rng.Below(3)) * 0.25f;
        if (rng.OneIn(4))
            oy += static_cast<float>(1 + rng.Below(3)) * 0.25f;
        for (int i = 0; i < 4; ++i) {
            q[2 * i] = Single(d[2 * i] + ox) / w1;
            q[2 * i + 1] = Single(d[2 * i + 1] + oy) / h1;
        }
        c->q1Kind = "one to one";
        break;
    }
    case 2:
        for (int i = 0; i < 8; ++i)
            q[i] = rng.Uniform(-0.3f, 1.3f);
        c->q1Kind = "random fractions";
        break;
    case 3: {
        // Magnified or shrunk, possibly mirrored.
        float u0 = rng.Uniform(-0.2f, 0.8f), v0 = rng.Uniform(-0.2f, 0.8f);
        float su = rng.Uniform(-1.2f, 1.2f);
        su *= rng.OneIn(3) ? 4.0f : 1.0f;
        float sv = rng.Uniform(-1.2f, 1.2f);
        sv *= rng.OneIn(3) ? 4.0f : 1.0f;
        Rect(q, u0, v0, u0 + su, v0 + sv);
        c->q1Kind = "scaled";
        break;
    }
    case 4: {
        // Half a pixel off one to one: bilinear between neighbours.
        Rect(q, 0.5f / w1, 0.5f / h1, 1.0f + Single(0.5f / w1), 1.0f + Single(0.5f / h1));
        if (rng.OneIn(2))
            Rect(q, 0.25f / w1, 0, 1.0f + Single(0.25f / w1), 1.0f);
        c->q1Kind = "sub-pixel offset";
        break;
    }
    default:
        Rect(q, 0, 0, 1, 1);
        for (int k = 1 + rng.Below(2); k > 0; --k)
            q[rng.Below(8)] = rng.OneIn(2) ? Hostile(rng) : rng.Uniform(-3e4f, 3e4f);
        c->q1Kind = "hostile";
        break;
    }
}

void MakeSource2Quad(Rng &rng, Case *c)
{
    float *q = c->q2;
    c->hasQ2 = true;
    switch (rng.Below(5)) {
    case 0:
        c->hasQ2 = false;
        c->q2Kind = "null";
        break;
    case 1:
        for (int i = 0; i < 8; ++i)
            q[i] = rng.Uniform(-3, 3);
        c->q2Kind = "random repeats";
        break;
    case 2: {
        // A slanted, repeating mask: u advances along x and with y.
        float periods = rng.Uniform(0.5f, static_cast<float>(c->dst.w) / 3.0f);
        float slant = Single(rng.Uniform(-0.4f, 0.4f) * static_cast<float>(c->dst.h) / 4.0f);
        float v0 = rng.Uniform(0, 1), dv = rng.Uniform(-0.3f, 0.3f);
        const float r[8] = {0, v0, periods, v0, slant, v0 + dv, periods + slant, v0 + dv};
        std::memcpy(q, r, sizeof r);
        c->q2Kind = "slanted mask";
        break;
    }
    case 3:
        for (int i = 0; i < 8; ++i)
            q[i] = rng.Uniform(-1e4f, 1e4f);
        c->q2Kind = "far repeats";
        break;
    default:
        Rect(q, 0, 0, 1, 1);
        q[rng.Below(8)] = Hostile(rng);
        c->q2Kind = "hostile";
        break;
    }
}

uint32_t Side(Rng &rng, uint32_t small, uint32_t large)
{
    return 1 + (rng.OneIn(6) ? rng.Below(large) : rng.Below(small));
}

// 32-bit BGRA has the direct SIMD loops, so it comes up half the time.
PixelFormat RandomFormat(Rng &rng)
{
    PixelFormat f = rng.OneIn(2) ? PxfBgra32 : kFormats[rng.Below(9)];
    if (rng.OneIn(4))
        f |= rng.Below(4) << 18;  // bottom-up and coverage bits change nothing
    return f;
}

void MakeCase(uint32_t number, Case *c)
{
    Rng rng(number);
    c->number = number;

    uint32_t w = Side(rng, 40, 170), h = Side(rng, 40, 120);
    // A fifth of the cases are one-to-one copies, the commonest call, mostly
    // between 32-bit BGRA images and with a constant second source, which
    // have loops of their own.
    const bool copy = rng.OneIn(5);
    auto format = [&] { return copy && !rng.OneIn(4) ? PxfBgra32 : RandomFormat(rng); };
    MakeImage(rng, &c->dst, w, h, format(), false, false);

    // Source 1: missing (in one of its three ways), white, or an image. The
    // box filter's cost grows with the source, so big sources go with small
    // destinations.
    uint32_t kind1 = copy ? 2 : rng.Below(8);
    uint32_t w1 = Side(rng, 40, 200), h1 = Side(rng, 40, 200);
    while (static_cast<uint64_t>(w1) * h1 * w * h > (4u << 20)) {
        w1 = (w1 + 1) / 2;
        h1 = (h1 + 1) / 2;
    }
    MakeImage(rng, &c->src1, w1, h1, format(), kind1 == 1, true);
    if (kind1 == 0) {
        switch (rng.Below(3)) {
        case 0:
            c->src1Kind = "none (null pointer)";
            c->src1.none = true;
            break;
        case 1:
            c->src1Kind = "none (zero width)";
            c->src1.w = 0;
            break;
        default:
            c->src1Kind = "none (zero height)";
            c->src1.h = 0;
            break;
        }
    } else if (kind1 == 1) {
        c->src1Kind = "white";
    }

    uint32_t kind2 = rng.Below(6);
    uint32_t w2 = 1u << rng.Below(rng.OneIn(8) ? 8 : 6), h2 = 1u << rng.Below(rng.OneIn(8) ? 8 : 6);
    if (copy && rng.OneIn(2))
        w2 = h2 = 1;  // a constant second source
    MakeImage(rng, &c->src2, w2, h2, RandomFormat(rng), kind2 == 1, true);
    if (kind2 == 0) {
        c->src2Kind = "none (null pointer)";
        c->src2.none = true;
    } else if (kind2 == 1) {
        c->src2Kind = "white";
    }

    c->flags = rng.Below(4) << 28;
    c->flags |= rng.Below(4) << 24;
    if (rng.OneIn(4))
        c->flags |= rng.Next() & 0xCCFFFFFFu;  // bits the call ignores

    MakeDestinationQuad(rng, c, copy);
    MakeSource1Quad(rng, c, copy);
    MakeSource2Quad(rng, c);

    // Now and then arguments that must be refused before any pixel is touched.
    if (rng.OneIn(40)) {
        switch (rng.Below(3)) {
        case 0:
            c->dst.format = 0x08400000u;
            break;
        case 1:
            if (rng.OneIn(2))
                c->dst.w = 0;
            else
                c->dst.h = 0;
            break;
        default:
            MakeImage(rng, &c->src2, 6, c->src2.h, c->src2.format, false, false);
            c->src2.none = false;
            c->src2Kind = "image not a power of two wide";
            break;
        }
        c->expect = 0;
    }
}

void PrintQuad(const char *name, const char *kind, bool has, const float *q)
{
    std::printf("  %s: %s", name, kind);
    if (has)
        for (int i = 0; i < 4; ++i)
            std::printf(" (%.9g, %.9g)", q[2 * i], q[2 * i + 1]);
    std::printf("\n");
}

void PrintImage(const char *name, const char *kind, const Image &img)
{
    std::printf("  %s: %s, %u x %u, format 0x%08X, stride %d, lowest address at +%u%s\n", name,
                kind, img.w, img.h, img.format, img.stride, static_cast<unsigned>(img.offset & 7),
                img.none ? ", passed as null" : "");
}

void Describe(const Case &c)
{
    std::printf("case %u: flags 0x%08X, expected result %d\n", c.number, c.flags, c.expect);
    PrintImage("destination", "image", c.dst);
    PrintQuad("destination corners", c.dqKind, c.hasDq, c.dq);
    PrintImage("source 1", c.src1Kind, c.src1);
    PrintQuad("source 1 corners", c.q1Kind, c.hasQ1, c.q1);
    PrintImage("source 2", c.src2Kind, c.src2);
    PrintQuad("source 2 corners", c.q2Kind, c.hasQ2, c.q2);
}

// The destination's pixel bytes row by row, row 0 first.
std::vector<unsigned char> PixelsOf(const Image &img)
{
    std::vector<unsigned char> out;
    for (uint32_t r = 0; r < img.h; ++r)
        out.insert(out.end(), img.buf.begin() + img.RowStart(r),
                   img.buf.begin() + img.RowStart(r) + img.RowBytes());
    return out;
}

// Bounding box of the destination corners, when they are all finite and
// small enough for a pixel-centre comparison to mean something.
bool Bounds(const Case &c, float *x0, float *y0, float *x1, float *y1)
{
    if (!c.hasDq) {
        *x0 = 0;
        *y0 = 0;
        *x1 = static_cast<float>(c.dst.w);
        *y1 = static_cast<float>(c.dst.h);
        return true;
    }
    *x0 = *y0 = kInf;
    *x1 = *y1 = -kInf;
    for (int i = 0; i < 4; ++i) {
        float x = c.dq[2 * i], y = c.dq[2 * i + 1];
        if (!(std::fabs(x) < 1e6f) || !(std::fabs(y) < 1e6f))
            return false;
        *x0 = std::min(*x0, x);
        *x1 = std::max(*x1, x);
        *y0 = std::min(*y0, y);
        *y1 = std::max(*y1, y);
    }
    return true;
}

// Runs one case with the current variant; returns "" or what went wrong,
// and the destination's pixel bytes.
std::string RunCase(const Case &original, std::vector<unsigned char> *pixels)
{
    Case c = original;
    int result;
    {
        Poison p0(&c.dst), p1(&c.src1), p2(&c.src2);
        result = ZuRastQuad(c.dst.w, c.dst.h, c.dst.format, c.dst.Low(), c.dst.stride,
                            c.hasDq ? c.dq : nullptr, c.src1.w, c.src1.h, c.src1.format,
                            c.src1.Low(), c.src1.stride, c.hasQ1 ? c.q1 : nullptr, c.src2.w,
                            c.src2.h, c.src2.format, c.src2.Low(), c.src2.stride,
                            c.hasQ2 ? c.q2 : nullptr, c.flags);
    }
    char text[200];
    if (result != c.expect) {
        std::snprintf(text, sizeof text, "returned %d, expected %d", result, c.expect);
        return text;
    }
    if (c.src1.buf != original.src1.buf)
        return "source 1 was written";
    if (c.src2.buf != original.src2.buf)
        return "source 2 was written";
    std::vector<bool> in = c.dst.PixelBytes();
    for (size_t i = 0; i < in.size(); ++i)
        if (!in[i] && c.dst.buf[i] != original.dst.buf[i]) {
            std::snprintf(text, sizeof text, "canary byte %d from the lowest address was written",
                          static_cast<int>(i) - static_cast<int>(c.dst.offset));
            return text;
        }
    if (result == 0 && c.dst.buf != original.dst.buf)
        return "a refused call changed the destination";

    float x0, y0, x1, y1;
    if (Bounds(c, &x0, &y0, &x1, &y1)) {
        for (uint32_t y = 0; y < c.dst.h; ++y) {
            size_t row = c.dst.RowStart(y);
            for (uint32_t x = 0; x < c.dst.w; ++x) {
                size_t at = row + static_cast<size_t>(x) * c.dst.bytes;
                if (std::memcmp(&c.dst.buf[at], &original.dst.buf[at], c.dst.bytes) == 0)
                    continue;
                float cx = x + 0.5f, cy = y + 0.5f;
                if (cx < x0 - 0.01f || cx > x1 + 0.01f || cy < y0 - 0.01f || cy > y1 + 0.01f) {
                    std::snprintf(text, sizeof text,
                                  "pixel (%u, %u) outside the destination corners was written", x, y);
                    return text;
                }
            }
        }
    }
    *pixels = PixelsOf(c.dst);
    return "";
}

uint32_t EnvNumber(const char *name, uint32_t fallback)
{
    const char *v = std::getenv(name);
    if (v == nullptr || *v == 0)
        return fallback;
    return static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
}

uint32_t CrcOfImage(uint32_t crc, const Image &img)
{
    const uint32_t words[] = {img.w, img.h, img.format, static_cast<uint32_t>(img.stride),
                              static_cast<uint32_t>(img.offset), img.none ? 1u : 0u};
    crc = Crc32(crc, reinterpret_cast<const unsigned char *>(words), sizeof words);
    return Crc32(crc, img.buf.data(), img.buf.size());
}

// A case number stands for the same case on every build and compiler, so
// cases can be replayed and CRC sums compared across builds. If the case
// drawing is changed on purpose, this figure changes with it.
TEST(RastRandom, CaseNumbersDrawTheSameCasesOnEveryBuild)
{
    uint32_t crc = 0;
    for (uint32_t n = 0; n < 3000; ++n) {
        Case c;
        MakeCase(n, &c);
        crc = CrcOfImage(crc, c.dst);
        crc = CrcOfImage(crc, c.src1);
        crc = CrcOfImage(crc, c.src2);
        const uint32_t words[] = {c.flags, static_cast<uint32_t>(c.expect), c.hasDq ? 1u : 0u,
                                  c.hasQ1 ? 1u : 0u, c.hasQ2 ? 1u : 0u};
        crc = Crc32(crc, reinterpret_cast<const unsigned char *>(words), sizeof words);
        for (const float *q : {c.hasDq ? c.dq : nullptr, c.hasQ1 ? c.q1 : nullptr,
                               c.hasQ2 ? c.q2 : nullptr})
            if (q != nullptr)
                crc = Crc32(crc, reinterpret_cast<const unsigned char *>(q), 8 * sizeof(float));
    }
    EXPECT_EQ(crc, 0xFE7F4308u) << std::hex << crc;
}

TEST(RastRandom, CompositesStayInsideTheImagesAndAgreeAcrossVariants)
{
    bool replay = std::getenv("ZU_RAST_CASE") != nullptr && *std::getenv("ZU_RAST_CASE") != 0;
    uint32_t first = replay ? EnvNumber("ZU_RAST_CASE", 0) : EnvNumber("ZU_RAST_FIRST", 0);
    uint32_t count = replay ? 1 : EnvNumber("ZU_RAST_CASES", 3000);

#ifdef ZU_TEST_ASAN
    __asan_set_error_report_callback(ReportCase);
#endif
    const bool listCrcs = EnvNumber("ZU_RAST_CRCS", 0) != 0;
    const std::vector<Variant> variants = AvailableVariants();
    uint32_t crcSum = 0;
    int failures = 0;
    for (uint32_t n = first; n - first < count && failures < 10; ++n) {
        Case c;
        MakeCase(n, &c);
        gCurrentCase = n;
        if (replay)
            Describe(c);
        std::vector<unsigned char> reference;
        for (size_t v = 0; v < variants.size(); ++v) {
            zu::RastSetLevelCap(variants[v].level);
            std::vector<unsigned char> pixels;
            std::string failure = RunCase(c, &pixels);
            if (!failure.empty()) {
                ADD_FAILURE() << "case " << n << ", variant " << variants[v].name << ": "
                              << failure;
                ++failures;
                break;
            }
            if (v == 0) {
                reference = pixels;
                uint32_t crc = Crc32(0, pixels.data(), pixels.size());
                unsigned char word[4] = {static_cast<unsigned char>(crc), static_cast<unsigned char>(crc >> 8),
                                         static_cast<unsigned char>(crc >> 16), static_cast<unsigned char>(crc >> 24)};
                crcSum = Crc32(crcSum, word, 4);
                if (replay || listCrcs)
                    std::printf("  case %u destination CRC %08X\n", n, crc);
            } else if (pixels != reference) {
                size_t i = 0;
                while (pixels[i] == reference[i])
                    ++i;
                size_t rowBytes = c.dst.RowBytes();
                ADD_FAILURE() << "case " << n << ": variant " << variants[v].name
                              << " differs from " << variants[0].name << " at pixel ("
                              << (i % rowBytes) / c.dst.bytes << ", " << i / rowBytes << ")";
                ++failures;
                break;
            }
        }
    }
    zu::RastSetLevelCap(variants.back().level);
    std::string names;
    for (const Variant &v : variants)
        names += std::string(names.empty() ? "" : ", ") + v.name;
    std::printf("[ RastRandom ] cases %u to %u, variants %s, CRC sum %08X\n", first,
                first + count - 1, names.c_str(), crcSum);
}


#if defined(__i386__) && !defined(__SSE2_MATH__)
unsigned short X87Control()
{
    unsigned short cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}

void SetX87Control(unsigned short cw) { __asm__ __volatile__("fldcw %0" : : "m"(cw)); }
#endif

// Where the x87 unit does the arithmetic, a host may have set its precision
// control to 24 or 64 bits (some graphics libraries do); the composites must
// come out as with any other setting, and the host's setting must survive
// the call.
TEST(RastRandom, TheHostsX87PrecisionChangesNoByte)
{
#if defined(__i386__) && !defined(__SSE2_MATH__)
    const unsigned short original = X87Control();
    const unsigned short kPrecision[] = {0x0000, 0x0200, 0x0300};  // 24, 53, 64 bits
    const char *const kNames[] = {"24", "53", "64"};
    int failures = 0;
    for (uint32_t n = 0; n < 1500 && failures < 5; ++n) {
        Case c;
        MakeCase(n, &c);
        gCurrentCase = n;
        std::vector<unsigned char> first;
        for (int p = 0; p < 3; ++p) {
            const unsigned short cw = static_cast<unsigned short>((original & ~0x0300) | kPrecision[p]);
            std::vector<unsigned char> pixels;
            SetX87Control(cw);
            std::string failure = RunCase(c, &pixels);
            const unsigned short after = X87Control();
            SetX87Control(original);
            ASSERT_EQ(after, cw) << "case " << n << " left the x87 control word changed";
            ASSERT_EQ(failure, "") << "case " << n;
            if (p == 0) {
                first = pixels;
            } else if (pixels != first) {
                ADD_FAILURE() << "case " << n << ": precision " << kNames[p]
                              << " bits draws other bytes than 24 bits";
                ++failures;
            }
        }
    }
#else
    GTEST_SKIP() << "this build does its float arithmetic in SSE registers";
#endif
}

}  // namespace
