// The reference loop of a ZuRastViews row: pixel by pixel, every view in
// view order through the reference compositing arithmetic, exactly as one
// ZuRastQuad call per view adds them.
#include "raster/rast_composite.h"
#include "raster/rast_views.h"

namespace zu {

void RastViewsRowReference(const RastViewsRow &row)
{
    unsigned char *d = row.dst;
    for (int i = 0; i < row.count; ++i) {
        WidePixel px;
        row.dstLayout->load(d, &px);
        for (int k = 0; k < row.views; ++k) {
            const RastViewsLane &v = row.lanes[k];
            const WidePixel s2 =
                RastViewsMaskSample(v, row.mask, v.start + static_cast<uint64_t>(i) * v.step);
            WidePixel s1;
            v.load(v.src + static_cast<ptrdiff_t>(i) * v.bytes, &s1);
            px = RastComposite(row.comp, s1, s2, px);
        }
        d = row.dstLayout->store(d, px);
    }
}

}  // namespace zu
