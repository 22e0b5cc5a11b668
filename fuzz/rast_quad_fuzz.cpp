// ZuRastQuad on fuzzed images, formats, strides, corners and flags, for every
// rasterizer variant the processor has. Each image is a heap block of its
// exact size with guard bytes before and after it, and each destination row's
// padding is guard too. Besides memory errors (AddressSanitizer sees any
// access past a block) it checks what a call promises:
// - the guard bytes and both sources are as before;
// - a refused call leaves the destination as it was;
// - every variant gives the bytes of the scalar reference.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "ZuSdk.h"
#include "fuzz_support.h"
#include "raster/rast_level.h"

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "rast_quad_fuzz: %s\n", what);
    std::abort();
}

const size_t kGuard = 16;
const unsigned char kGuardByte = 0xC3;

const PixelFormat kFormats[] = {Pxf555,    Pxf565,    PxfBgr24,  PxfBgra32, PxfRgba32,
                                PxfArgb32, PxfBgra64, PxfRgba64, PxfArgb64};

// One image: its pixels in a block of guard, rows (each with padding) and
// guard.
struct Image {
    uint32_t w = 0, h = 0;
    PixelFormat format = PxfBgra32;
    int32_t stride = 0;
    size_t rowBytes = 0;
    std::vector<unsigned char> block;
    bool none = false;

    unsigned char *Lowest() { return none ? nullptr : block.data() + kGuard; }
    size_t RowStart(uint32_t r) const
    {
        const size_t a = static_cast<size_t>(stride < 0 ? -static_cast<int64_t>(stride) : stride);
        return kGuard + (stride < 0 ? h - 1 - r : r) * a;
    }
    // Makes every byte but the pixels inaccessible, or accessible again.
    void Guard(bool on) const
    {
        const std::vector<bool> px = Pixels();
        for (size_t i = 0; i < px.size();) {
            size_t j = i;
            while (j < px.size() && px[j] == px[i])
                ++j;
            if (!px[i]) {
                if (on)
                    ASAN_POISON_MEMORY_REGION(block.data() + i, j - i);
                else
                    ASAN_UNPOISON_MEMORY_REGION(block.data() + i, j - i);
            }
            i = j;
        }
    }
    // Marks the bytes of the pixels themselves.
    std::vector<bool> Pixels() const
    {
        std::vector<bool> in(block.size(), false);
        if (none || w == 0 || h == 0)
            return in;
        for (uint32_t r = 0; r < h; ++r)
            for (size_t i = 0; i < rowBytes; ++i)
                in[RowStart(r) + i] = true;
        return in;
    }
};

void MakeImage(FuzzedDataProvider &in, Image *img, bool pattern)
{
    if (pattern) {
        img->w = 1u << in.ConsumeIntegralInRange(0, 6);
        img->h = 1u << in.ConsumeIntegralInRange(0, 6);
        if (in.ConsumeIntegralInRange(0, 15) == 0)
            img->w = in.ConsumeIntegralInRange(0, 9);  // refused unless a power of two
    } else {
        img->w = in.ConsumeIntegralInRange(0, 48);
        img->h = in.ConsumeIntegralInRange(0, 48);
    }
    img->format = in.ConsumeIntegralInRange(0, 15) == 0 ? in.ConsumeIntegral<uint32_t>()
                                                       : in.PickValueInArray(kFormats);
    if (in.ConsumeBool())
        img->format |= in.ConsumeIntegralInRange(0, 3) << 18;  // bits the layout ignores
    const int bytes = ZuPxfImMM1(img->format, nullptr);
    img->rowBytes = static_cast<size_t>(img->w) * (bytes ? bytes : 4);
    const size_t a = img->rowBytes + in.ConsumeIntegralInRange(0, 9);
    img->stride = static_cast<int32_t>(a);
    if (!pattern && in.ConsumeIntegralInRange(0, 15) == 0 && img->h > 1)
        img->stride = 0;  // a source whose rows are one
    if (in.ConsumeBool())
        img->stride = -img->stride;
    const size_t span = img->h == 0 ? 0 : (img->h - 1) * static_cast<size_t>(img->stride < 0 ? -img->stride : img->stride) + img->rowBytes;
    img->block.assign(2 * kGuard + span, kGuardByte);
    std::vector<bool> px = img->Pixels();
    for (size_t i = 0; i < img->block.size(); ++i)
        if (px[i])
            img->block[i] = in.ConsumeIntegral<uint8_t>();
    img->none = in.ConsumeIntegralInRange(0, 7) == 0;
}

// Corners near the usual range, or any bit patterns, or none.
bool MakeQuad(FuzzedDataProvider &in, float q[8], float scale)
{
    const int kind = in.ConsumeIntegralInRange(0, 5);
    if (kind == 0)
        return false;
    if (kind == 1) {
        // An upright rectangle, the commonest call, on whole or half units.
        const int range = 2 * static_cast<int>(scale) + 8;
        float v[4];
        for (float &f : v)
            f = static_cast<float>(in.ConsumeIntegralInRange(-8, range)) / 2;
        const float r[8] = {v[0], v[1], v[2], v[1], v[0], v[3], v[2], v[3]};
        std::memcpy(q, r, sizeof r);
        return true;
    }
    for (int i = 0; i < 8; ++i) {
        if (kind == 5 || in.ConsumeIntegralInRange(0, 31) == 0) {
            uint32_t bits = in.ConsumeIntegral<uint32_t>();
            std::memcpy(&q[i], &bits, sizeof bits);
        } else {
            q[i] = in.ConsumeFloatingPointInRange(-0.5f * scale, 1.5f * scale);
        }
    }
    return true;
}

struct Call {
    Image dst, src1, src2;
    float dq[8], q1[8], q2[8];
    bool hasDq, hasQ1, hasQ2;
    uint32_t flags;
};

int Draw(Call &c)
{
    for (const Image *img : {&c.dst, &c.src1, &c.src2})
        img->Guard(true);
    const int result = ZuRastQuad(c.dst.w, c.dst.h, c.dst.format, c.dst.Lowest(), c.dst.stride,
                      c.hasDq ? c.dq : nullptr, c.src1.w, c.src1.h, c.src1.format,
                      c.src1.Lowest(), c.src1.stride, c.hasQ1 ? c.q1 : nullptr, c.src2.w,
                      c.src2.h, c.src2.format, c.src2.Lowest(), c.src2.stride,
                      c.hasQ2 ? c.q2 : nullptr, c.flags);
    for (const Image *img : {&c.dst, &c.src1, &c.src2})
        img->Guard(false);
    return result;
}

std::vector<zu::RastLevel> gLevels;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zufuzz::AttachLibraryOnce();
    for (int l = 0; l < 8; ++l) {
        const zu::RastLevel level = static_cast<zu::RastLevel>(l);
        zu::RastSetLevelCap(level);
        if (zu::RastLevelInUse() != level)
            break;
        gLevels.push_back(level);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    Call original;
    MakeImage(in, &original.dst, false);
    original.dst.none = original.dst.none && in.ConsumeBool();
    MakeImage(in, &original.src1, false);
    MakeImage(in, &original.src2, true);
    original.hasDq = MakeQuad(in, original.dq, static_cast<float>(original.dst.w));
    original.hasQ1 = MakeQuad(in, original.q1, 1.0f);
    if (original.hasDq && original.src1.w && original.src1.h && in.ConsumeBool()) {
        // Source pixels one to one onto the destination corners, shifted by
        // whole pixels: the fast path, when the corners form a rectangle.
        const float shift[2] = {static_cast<float>(in.ConsumeIntegralInRange(-4, 4)),
                                static_cast<float>(in.ConsumeIntegralInRange(-4, 4))};
        const float size[2] = {static_cast<float>(original.src1.w),
                               static_cast<float>(original.src1.h)};
        for (int i = 0; i < 8; ++i)
            original.q1[i] = (original.dq[i] + shift[i & 1]) / size[i & 1];
        original.hasQ1 = true;
    }
    original.hasQ2 = MakeQuad(in, original.q2, in.ConsumeBool() ? 1.0f : 40.0f);
    original.flags = in.ConsumeIntegral<uint32_t>();

    std::vector<unsigned char> reference;
    for (size_t v = 0; v < gLevels.size(); ++v) {
        zu::RastSetLevelCap(gLevels[v]);
        Call c = original;
        const int result = Draw(c);
        if (result != 0 && result != 1)
            Fail("a result other than 0 or 1");
        if (c.src1.block != original.src1.block || c.src2.block != original.src2.block)
            Fail("a source was written");
        const std::vector<bool> px = c.dst.Pixels();
        for (size_t i = 0; i < px.size(); ++i)
            if (!px[i] && c.dst.block[i] != original.dst.block[i])
                Fail("a byte outside the destination's pixels was written");
        if (result == 0 && c.dst.block != original.dst.block)
            Fail("a refused call changed the destination");
        if (v == 0)
            reference = c.dst.block;
        else if (c.dst.block != reference)
            Fail("a variant differs from the scalar reference");
    }
    zu::RastSetLevelCap(gLevels.back());
    return 0;
}
