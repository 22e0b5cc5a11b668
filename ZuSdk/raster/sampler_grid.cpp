// The grid sampler: 16.16 fixed-point walk over the source grid reading one,
// two or four pixels per sample. This is the reference arithmetic; faster
// variants must give the same bytes.
#include "raster/sampler.h"

#include <cstdlib>

#include "raster/rast_kernels.h"

#include "raster/sampler_grid_taps.h"
#include "raster/sampler_math.h"

namespace zu {
namespace {

inline WidePixel GridTap(const GridSampler *s, int k)
{
    WidePixel w;
    s->load(GridTapAddress(s, k), &w);
    return w;
}

inline void Advance(GridSampler *s, int taps) { GridAdvance(s, taps); }

// Linear blend of two taps with the fraction acc: the halved pixels weighted
// by 0x7FFF - f and f, 15-bit products, scaled back by 4.
inline void Linear(const WidePixel &p0, const WidePixel &p1, uint16_t acc, WidePixel *out)
{
    uint32_t f = acc >> 1;
    uint32_t g = 0x7FFFu - f;
    for (int l = 0; l < 4; ++l) {
        uint32_t a = ((g * (p0.lane[l] >> 1u)) >> 16) << 2;
        uint32_t b = ((f * (p1.lane[l] >> 1u)) >> 16) << 2;
        uint32_t r = a + b;
        out->lane[l] = static_cast<uint16_t>(r > 0xFFFFu ? 0xFFFFu : r);
    }
}

void NextNearest(void *record, WidePixel *out)
{
    GridSampler *s = static_cast<GridSampler *>(record);
    Advance(s, 1);
    *out = GridTap(s, 0);
}

void NextLinearU(void *record, WidePixel *out)
{
    GridSampler *s = static_cast<GridSampler *>(record);
    Advance(s, 2);
    s->fracU = static_cast<uint16_t>(s->fracU + s->fracStepU);
    Linear(GridTap(s, 0), GridTap(s, 1), s->fracU, out);
}

void NextLinearV(void *record, WidePixel *out)
{
    GridSampler *s = static_cast<GridSampler *>(record);
    Advance(s, 2);
    s->fracV = static_cast<uint16_t>(s->fracV + s->fracStepV);
    Linear(GridTap(s, 0), GridTap(s, 1), s->fracV, out);
}

void NextBilinear(void *record, WidePixel *out)
{
    GridSampler *s = static_cast<GridSampler *>(record);
    Advance(s, 4);
    s->fracU = static_cast<uint16_t>(s->fracU + s->fracStepU);
    s->fracV = static_cast<uint16_t>(s->fracV + s->fracStepV);
    WidePixel t0 = GridTap(s, 0), t1 = GridTap(s, 1), t2 = GridTap(s, 2), t3 = GridTap(s, 3);
    uint32_t fu = s->fracU >> 1, gu = 0x7FFFu - fu;
    uint32_t fv = s->fracV >> 1, gv = 0x7FFFu - fv;
    for (int l = 0; l < 4; ++l) {
        uint32_t top = ((gu * (t0.lane[l] >> 1u)) >> 16) + ((fu * (t1.lane[l] >> 1u)) >> 16);
        uint32_t bottom = ((gu * (t3.lane[l] >> 1u)) >> 16) + ((fu * (t2.lane[l] >> 1u)) >> 16);
        uint32_t r = (((top * gv) >> 16) << 3) + (((bottom * fv) >> 16) << 3);
        out->lane[l] = static_cast<uint16_t>(r > 0xFFFFu ? 0xFFFFu : r);
    }
}

}  // namespace

GridPairTable::~GridPairTable() { std::free(heap); }

bool GridPairTableBuild(GridPairTable *table, const unsigned char *pixels, uint32_t width,
                        uint32_t height, int32_t bytes, int32_t stride, PixelLoadRoutine load,
                        uint64_t worth)
{
    if (width == 0 || height == 0 || width > kPairTableMax / height)
        return false;
    const uint32_t count = width * height;
    const int shift = height == 1 ? 1 : 2;
    const uint32_t localCount = kPairTableLocal << (2 - shift);
    if (count <= localCount) {
        table->entries = table->local[0];
    } else {
        if (count > worth)
            return false;
        // Aligned to 32 bytes by hand: the C run-times differ in what they
        // offer for it.
        std::free(table->heap);
        table->heap = std::malloc((static_cast<size_t>(count) << shift) * sizeof(WidePixel) + 31);
        if (!table->heap)
            return false;
        const uintptr_t at = (reinterpret_cast<uintptr_t>(table->heap) + 31) & ~uintptr_t(31);
        table->entries = reinterpret_cast<WidePixel *>(at);
    }
    table->width = width;
    table->height = height;
    table->entryShift = shift;
    const size_t size = size_t(1) << shift;   // WidePixels per entry
    for (uint32_t r = 0; r < height; ++r) {
        const unsigned char *at = pixels + static_cast<ptrdiff_t>(r) * stride;
        WidePixel *own = table->entries + (static_cast<size_t>(r) * width << shift);
        WidePixel *up = table->entries + (static_cast<size_t>(r == 0 ? height - 1 : r - 1) * width << shift);
        for (uint32_t c = 0; c < width; ++c, at += bytes) {
            WidePixel p;
            load(at, &p);
            for (int l = 0; l < 4; ++l)
                p.lane[l] = static_cast<uint16_t>(p.lane[l] >> 1);
            // p is the first pixel of its own entry and the second of the
            // one to its left; in blocks also the lower row of the two above
            // those.
            const uint32_t left = c == 0 ? width - 1 : c - 1;
            own[c * size] = p;
            own[left * size + 1] = p;
            if (shift == 2) {
                up[c * size + 2] = p;
                up[left * size + 3] = p;
            }
        }
    }
    return true;
}

void GridSampleRunReference(GridSampler *s, WidePixel *out, int n)
{
    NextSample next = s->variant == kGridBilinear ? NextBilinear
                      : s->variant == kGridLinearU ? NextLinearU
                      : s->variant == kGridLinearV ? NextLinearV
                                                   : NextNearest;
    for (int i = 0; i < n; ++i)
        next(s, &out[i]);
}

void GridRunStill(GridSampler *s, WidePixel *out, int n)
{
    GridSampleRunReference(s, out, 1);
    for (int i = 1; i < n; ++i)
        out[i] = out[0];
}

NextSample GridSamplerSetup(GridSampler *s, float u, float du, uint32_t uMask,
                            float v, float dv, uint32_t vMask, int32_t stride,
                            const void *pixels, const PixelLayout &layout,
                            uint32_t width, uint32_t height)
{
    s->format = layout.code;
    s->load = layout.load;
    s->uMask = uMask;
    s->vMask = vMask;
    s->uLast = width ? static_cast<int64_t>(width) - 1 : 0;
    s->vLast = height ? static_cast<int64_t>(height) - 1 : 0;
    s->bytes = layout.bytes;
    s->stride = stride;
    s->pixels = static_cast<const unsigned char *>(pixels);
    s->pairs = nullptr;

    // Start one step before the first sample and half a pixel back, so that
    // pixel centres land on whole numbers.
    int64_t duFixed = TruncSat(du * 65536.0f);
    int64_t dvFixed = TruncSat(dv * 65536.0f);
    float u0 = RoundF(u - du);
    float v0 = RoundF(v - dv);
    int64_t us = TruncSat(u0 * 65536.0f) - 0x8000;
    int64_t vs = TruncSat(v0 * 65536.0f) - 0x8000;
    s->du = static_cast<uint64_t>(duFixed);
    s->dv = static_cast<uint64_t>(dvFixed);
    uint64_t uu = static_cast<uint64_t>(us);
    uint64_t vv = static_cast<uint64_t>(vs);

    bool uFrac = ((us | duFixed) & 0xFFFF) != 0;
    bool vFrac = ((vs | dvFixed) & 0xFFFF) != 0;
    s->fracU = static_cast<uint16_t>(us);
    s->fracStepU = static_cast<uint16_t>(duFixed);
    s->fracV = static_cast<uint16_t>(vs);
    s->fracStepV = static_cast<uint16_t>(dvFixed);
    for (int k = 0; k < 4; ++k)
        s->tapU[k] = s->tapV[k] = 0;

    // Adding 0xFFFF reaches the next pixel whenever the position has a
    // fraction and stays on the same pixel (whose weight is then 0) when it
    // has none; adding 0x8000 to an axis without fraction keeps its index.
    if (uFrac && vFrac) {
        s->tapU[0] = uu;          s->tapV[0] = vv;
        s->tapU[1] = uu + 0xFFFF; s->tapV[1] = vv;
        s->tapU[2] = uu + 0xFFFF; s->tapV[2] = vv + 0xFFFF;
        s->tapU[3] = uu;          s->tapV[3] = vv + 0xFFFF;
        s->variant = kGridBilinear;
        return NextBilinear;
    }
    if (uFrac) {
        s->tapU[0] = uu;          s->tapV[0] = vv + 0x8000;
        s->tapU[1] = uu + 0xFFFF; s->tapV[1] = vv + 0x8000;
        s->variant = kGridLinearU;
        return NextLinearU;
    }
    if (vFrac) {
        s->tapU[0] = uu + 0x8000; s->tapV[0] = vv;
        s->tapU[1] = uu + 0x8000; s->tapV[1] = vv + 0xFFFF;
        s->variant = kGridLinearV;
        return NextLinearV;
    }
    s->tapU[0] = uu;
    s->tapV[0] = vv;
    s->variant = kGridNearest;
    return NextNearest;
}

}  // namespace zu
