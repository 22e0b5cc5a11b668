// Compositing a run of samples into destination pixels.
#include "raster/rast_composite.h"

namespace zu {

unsigned char *RastCompositeRun(const RastCompositor &c, const RastImage &dst,
                                const WidePixel *s1, const WidePixel *s2,
                                unsigned char *cursor, int count)
{
    WidePixel d = {{0, 0, 0, 0}};
    for (int i = 0; i < count; ++i) {
        if (c.blend != kBlendReplace)
            dst.load(cursor, &d);
        cursor = dst.store(cursor, RastComposite(c, s1[i], s2[i], d));
    }
    return cursor;
}

}  // namespace zu
