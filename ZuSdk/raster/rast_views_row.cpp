// The reference loop of a ZuRastViews row: pixel by pixel, the views that
// reach it in view order through the reference compositing arithmetic.
#include "raster/rast_composite.h"
#include "raster/rast_views.h"

namespace zu {

void RastViewsRowReference(const RastViewsRow &row)
{
    const uint64_t lastView = uint64_t(1) << (row.views - 1);
    uint64_t t = row.start;
    unsigned char *d = row.dst;
    for (int i = 0; i < row.count; ++i, t += row.step) {
        WidePixel px;
        row.dstLayout->load(d, &px);
        const uint64_t bits = row.reach[static_cast<uint32_t>(t >> 16) & row.mask];
        for (uint64_t b = bits; b != 0; b &= b - 1) {
            const RastViewsLane &v = row.lanes[RastViewsLowest(b)];
            const uint64_t tk = t + v.delta;
            const uint32_t col = static_cast<uint32_t>(tk >> 16) & row.mask;
            const WidePixel s2 = v.linear ? RastViewsLinear(v.pairs + 2 * col,
                                                            static_cast<uint16_t>(tk))
                                          : v.texels[col];
            WidePixel s1;
            v.load(v.src + static_cast<ptrdiff_t>(i) * v.bytes, &s1);
            px = RastComposite(row.comp, s1, s2, px);
        }
        // A view left out adds nothing but clears each colour lane's lowest
        // bit, as every view added does before it adds an even amount: the
        // bit survives only a saturated sum of the last view.
        if ((bits & lastView) == 0) {
            for (int l = 0; l < 3; ++l)
                px.lane[l] = static_cast<uint16_t>(px.lane[l] & ~1u);
            px.lane[3] = 0;
        }
        d = row.dstLayout->store(d, px);
    }
}

}  // namespace zu
