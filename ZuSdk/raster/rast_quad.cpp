// ZuRastQuad: argument checks, the built-in white source, corner set-up and
// the choice between the one-to-one fast path and the general path.
#include "raster/rast_quad.h"

#include <cmath>

#include "diag/trace.h"
#include "platform/fpu_precision.h"
#include "raster/pixel_format.h"
#include "raster/sampler_math.h"

namespace zu {
namespace {

// Opaque white, 1 x 1 PxfBgra32, standing in for a missing source.
const unsigned char kWhitePixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
const float kWhiteQuad[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
const float kUnitQuad[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

void ReplaceMissing(RastSource *s)
{
    if (s->width != 0 && s->height != 0 && s->pixels != nullptr)
        return;
    s->width = 1;
    s->height = 1;
    s->format = PxfBgra32;
    s->pixels = kWhitePixel;
    s->stride = 4;
    s->quad = kWhiteQuad;
}

bool IsPowerOfTwo(uint32_t n) { return n == (n & (0u - n)); }

// Row r of an image starts at pixels + r * stride; a negative stride means
// row 0 is stored last.
unsigned char *RowZero(const void *pixels, uint32_t height, int32_t stride)
{
    unsigned char *p = static_cast<unsigned char *>(const_cast<void *>(pixels));
    if (stride < 0 && height > 1)
        p -= static_cast<ptrdiff_t>(static_cast<int64_t>(height - 1) * stride);
    return p;
}

void SetImage(RastImage *img, uint32_t width, uint32_t height, const PixelLayout *layout,
              const void *pixels, int32_t stride)
{
    img->width = width;
    img->height = height;
    img->bytes = layout->bytes;
    img->stride = stride;
    img->pixels = RowZero(pixels, height, stride);
    img->format = layout->code;
    img->layout = layout;
    img->load = layout->load;
    img->store = layout->store;
}

// The destination pixels inside the corners' bounding box, at most the
// image's: as many as the call can draw.
uint64_t PixelsCovered(const RastQuadGeometry &g, uint32_t width, uint32_t height)
{
    float x0 = g.x[0], x1 = g.x[0], y0 = g.y[0], y1 = g.y[0];
    for (int i = 1; i < 4; ++i) {
        x0 = std::fmin(x0, g.x[i]);
        x1 = std::fmax(x1, g.x[i]);
        y0 = std::fmin(y0, g.y[i]);
        y1 = std::fmax(y1, g.y[i]);
    }
    // fmin and fmax drop NaN corners; the clamps keep infinities inside.
    const double w = std::fmin(std::fmax(static_cast<double>(x1) - x0, 0.0), width);
    const double h = std::fmin(std::fmax(static_cast<double>(y1) - y0, 0.0), height);
    return static_cast<uint64_t>(w * h);
}

}  // namespace

uint32_t RastCallSetup(RastCall *call, uint32_t width, uint32_t height, PixelFormat format,
                       void *pixels, int32_t stride, const float *quad, RastSource s1,
                       RastSource s2, uint32_t flags)
{
    ReplaceMissing(&s1);
    ReplaceMissing(&s2);

    RastQuadGeometry &g = call->quad;
    const float *dq = quad;
    const float *q1 = s1.quad ? s1.quad : kUnitQuad;
    const float *q2 = s2.quad ? s2.quad : kUnitQuad;
    const float fw = RoundF(static_cast<float>(width)), fh = RoundF(static_cast<float>(height));
    const float fw1 = RoundF(static_cast<float>(s1.width));
    const float fh1 = RoundF(static_cast<float>(s1.height));
    const float fw2 = RoundF(static_cast<float>(s2.width));
    const float fh2 = RoundF(static_cast<float>(s2.height));
    for (int i = 0; i < 4; ++i) {
        if (dq) {
            g.x[i] = dq[2 * i];
            g.y[i] = dq[2 * i + 1];
        } else {
            g.x[i] = (i & 1) ? fw : 0.0f;
            g.y[i] = (i & 2) ? fh : 0.0f;
        }
        CornerAttributes &a = g.attr[i];
        a.a[kAttrU1] = RoundF(q1[2 * i] * fw1);
        a.a[kAttrV1] = RoundF(q1[2 * i + 1] * fh1);
        a.a[kAttrU2] = RoundF(q2[2 * i] * fw2);
        a.a[kAttrV2] = RoundF(q2[2 * i + 1] * fh2);
        a.a[kAttrHu] = 0.0f;
        a.a[kAttrHv] = 0.0f;
    }

    const PixelLayout *dl = FindPixelLayout(format);
    const PixelLayout *l1 = FindPixelLayout(s1.format);
    const PixelLayout *l2 = FindPixelLayout(s2.format);
    if (width == 0 || height == 0 || pixels == nullptr)
        return 1;
    if (dl == nullptr || dl->store == nullptr)
        return 2;
    if (dl->load == nullptr)
        return 3;
    if (l1 == nullptr || l1->load == nullptr)
        return 4;
    if (l2 == nullptr || l2->load == nullptr)
        return 5;
    if (!IsPowerOfTwo(s2.width) || !IsPowerOfTwo(s2.height))
        return 6;

    SetImage(&call->dst, width, height, dl, pixels, stride);
    SetImage(&call->src1, s1.width, s1.height, l1, s1.pixels, s1.stride);
    SetImage(&call->src2, s2.width, s2.height, l2, s2.pixels, s2.stride);
    call->pairs2 = nullptr;

    uint32_t alphaSource = (flags >> 28) & 3u;
    uint32_t blend = (flags >> 24) & 3u;
    call->comp.blend = blend == 0 ? kBlendReplace : (blend == 1 ? kBlendAdd : kBlendBlend);
    call->comp.forceAlpha1 = (alphaSource & 1u) == 0;
    call->comp.forceAlpha2 = (alphaSource & 2u) == 0;
    return 0;
}

bool RastPairsBuild(RastCall *call, GridPairTable *pairs)
{
    const RastImage &s2 = call->src2;
    call->pairs2 = GridPairTableBuild(pairs, s2.pixels, s2.width, s2.height, s2.bytes,
                                      s2.stride, s2.load,
                                      PixelsCovered(call->quad, call->dst.width,
                                                    call->dst.height))
                       ? pairs
                       : nullptr;
    return call->pairs2 != nullptr;
}

int RastDraw(const RastCall &call)
{
    if (RastFastPathApplies(call.quad))
        return RastDrawFast(call);
    return RastDrawGeneral(call);
}

}  // namespace zu

using namespace zu;

extern "C" ZUAPI int ZUCALL ZuRastQuad(
    unsigned int width, unsigned int height, PixelFormat format, void *pixels, int stride,
    const float *quad, unsigned int width1, unsigned int height1, PixelFormat format1,
    const void *pixels1, int stride1, const float *quad1, unsigned int width2,
    unsigned int height2, PixelFormat format2, const void *pixels2, int stride2,
    const float *quad2, unsigned int flags)
{
    // The set-up is defined in single precision (the row edges in double):
    // every float step below and in the drawing paths is rounded on its own
    // (RoundF), and the x87 unit, where it does the arithmetic, rounds
    // doubles to 53 bits for the call, so every build gives the same bytes.
    ScopedX87Double precision;
    const RastSource s1 = {width1, height1, format1, pixels1, stride1, quad1};
    const RastSource s2 = {width2, height2, format2, pixels2, stride2, quad2};
    RastCall call;
    const uint32_t failed =
        RastCallSetup(&call, width, height, format, pixels, stride, quad, s1, s2, flags);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuRast, kRastArgumentLine, failed))
        return 0;
    // A pattern is turned into ready-made pixel blocks once per call: a
    // small one always, a larger one when the call draws enough pixels.
    GridPairTable pairs;
    RastPairsBuild(&call, &pairs);
    return RastDraw(call);
}
