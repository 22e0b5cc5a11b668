// The box sampler: averages every source pixel inside a box around the sample
// position with inverse-square-distance weights, clamped to the image. Used
// where a quadrilateral shrinks its source.
#include "raster/sampler.h"

#include "raster/sampler_box_steps.h"
#include "raster/sampler_math.h"

namespace zu {
namespace {

void NextBox(void *record, WidePixel *out)
{
    BoxSampler *s = static_cast<BoxSampler *>(record);
    BoxBounds b = BoxBoundsAt(*s);

    // Each operation rounds to single precision on its own (no fused or
    // extended intermediates), in this order: tap weights row by row and,
    // within a row, column by column.
    const PixelLoadRoutine load = s->layout->load;
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float weights = 0.0f;
    for (int64_t y = b.y0; y <= b.y1; ++y) {
        const unsigned char *p = s->pixels + static_cast<ptrdiff_t>(y) * s->stride +
                                 static_cast<ptrdiff_t>(b.x0) * s->bytes;
        const float dy2 = BoxRowDistance2(y, s->v);
        for (int64_t x = b.x0; x <= b.x1; ++x) {
            WidePixel w;
            p = load(p, &w);
            const float weight = BoxTapWeight(x, s->u, dy2);
            for (int l = 0; l < 4; ++l)
                sum[l] = RoundF(sum[l] + RoundF(weight * static_cast<float>(w.lane[l])));
            weights = RoundF(weights + weight);
        }
    }
    float factor = weights > 0.0f ? RoundF(1.0f / weights) : 1.0f;
    for (int l = 0; l < 4; ++l) {
        // Rounding of the sums can push a full lane a little past 0xFFFF.
        int64_t lane = ClampI64(TruncSat(RoundF(sum[l] * factor)), 0, 0xFFFF);
        out->lane[l] = static_cast<uint16_t>(lane);
    }
    BoxAdvance(s);
}

}  // namespace

void BoxSampleRunReference(BoxSampler *s, WidePixel *out, int n)
{
    for (int i = 0; i < n; ++i)
        NextBox(s, &out[i]);
}

NextSample BoxSamplerSetup(BoxSampler *s, float u, float du, float hu,
                           float dhu, int32_t maxX, float v, float dv,
                           float hv, float dhv, int32_t maxY, int32_t stride,
                           const void *pixels, const PixelLayout &layout)
{
    s->layout = &layout;
    s->du = du;
    s->dv = dv;
    s->u = u;
    s->v = v;
    s->dhu = dhu;
    s->dhv = dhv;
    s->hu = hu;
    s->hv = hv;
    s->bytes = layout.bytes;
    s->stride = stride;
    s->pixels = static_cast<const unsigned char *>(pixels);
    s->maxX = maxX < 0 ? 0 : maxX;
    s->maxY = maxY < 0 ? 0 : maxY;
    s->alphaUnused = false;
    return NextBox;
}

}  // namespace zu
