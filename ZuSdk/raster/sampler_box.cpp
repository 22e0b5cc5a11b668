// The box sampler: averages every source pixel inside a box around the sample
// position with inverse-square-distance weights, clamped to the image. Used
// where a quadrilateral shrinks its source.
#include "raster/sampler.h"

#include "raster/sampler_math.h"

namespace zu {
namespace {

void NextBox(void *record, WidePixel *out)
{
    BoxSampler *s = static_cast<BoxSampler *>(record);
    int64_t x0 = ClampI64(TruncSat(s->u - s->hu), 0, s->maxX);
    int64_t x1 = ClampI64(TruncSat(s->u + s->hu), 0, s->maxX);
    int64_t y0 = ClampI64(TruncSat(s->v - s->hv), 0, s->maxY);
    int64_t y1 = ClampI64(TruncSat(s->v + s->hv), 0, s->maxY);

    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float weights = 0.0f;
    for (int64_t y = y0; y <= y1; ++y) {
        const unsigned char *p = s->pixels + static_cast<ptrdiff_t>(y) * s->stride +
                                 static_cast<ptrdiff_t>(x0) * s->bytes;
        float dy = static_cast<float>(y) + 0.5f - s->v;
        for (int64_t x = x0; x <= x1; ++x) {
            WidePixel w;
            p = s->load(p, &w);
            float dx = static_cast<float>(x) + 0.5f - s->u;
            float d2 = dx * dx + dy * dy;
            float weight = 1.0f / (d2 > 0.25f ? d2 : 0.25f);
            for (int l = 0; l < 4; ++l)
                sum[l] += weight * static_cast<float>(w.lane[l]);
            weights += weight;
        }
    }
    float factor = weights > 0.0f ? 1.0f / weights : 1.0f;
    for (int l = 0; l < 4; ++l) {
        // Rounding of the sums can push a full lane a little past 0xFFFF.
        int64_t lane = ClampI64(TruncSat(sum[l] * factor), 0, 0xFFFF);
        out->lane[l] = static_cast<uint16_t>(lane);
    }
    s->u += s->du;
    s->v += s->dv;
    s->hu += s->dhu;
    s->hv += s->dhv;
}

}  // namespace

void BoxSampleRunReference(BoxSampler *s, WidePixel *out, int n)
{
    for (int i = 0; i < n; ++i)
        NextBox(s, &out[i]);
}

NextSample BoxSamplerSetup(BoxSampler *s, float u, float du, float hu,
                           float dhu, int32_t maxX, int32_t bytes, float v,
                           float dv, float hv, float dhv, int32_t maxY,
                           int32_t stride, const void *pixels,
                           PixelLoadRoutine load)
{
    s->load = load;
    s->du = du;
    s->dv = dv;
    s->u = u;
    s->v = v;
    s->dhu = dhu;
    s->dhv = dhv;
    s->hu = hu;
    s->hv = hv;
    s->bytes = bytes;
    s->stride = stride;
    s->pixels = static_cast<const unsigned char *>(pixels);
    s->maxX = maxX < 0 ? 0 : maxX;
    s->maxY = maxY < 0 ? 0 : maxY;
    return NextBox;
}

}  // namespace zu
