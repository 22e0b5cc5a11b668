// Building and completing the general path's span table. Every float step
// is rounded to single precision on its own (RoundF).
#include "raster/rast_span_table.h"

#include "raster/sampler_math.h"

namespace zu {

void SpanTableInsert(SpanTable *t, float x, float y, const CornerAttributes &attr)
{
    const float below = RoundF(y - 0.001f), above = RoundF(y + 0.001f);
    int k = 0;
    while (k < t->count && !(t->row[k].y >= below))
        ++k;
    if (k < t->count && !(t->row[k].y > above)) {
        SpanRow &r = t->row[k];
        if (x < r.xMin) {
            r.xMin = x;
            r.atMin = attr;
        } else if (x > r.xMax) {
            r.xMax = x;
            r.atMax = attr;
        }
        return;
    }
    if (t->count >= 4)
        return;  // four corners make at most four rows
    for (int i = t->count; i > k; --i)
        t->row[i] = t->row[i - 1];
    SpanRow &r = t->row[k];
    r.y = y;
    r.xMin = r.xMax = x;
    r.atMin = r.atMax = attr;
    ++t->count;
}

void SpanTableComplete(SpanTable *t)
{
    for (int k = 1; k < t->count - 1; ++k) {
        SpanRow &m = t->row[k];
        for (int i = 0; i < k; ++i) {
            for (int j = k + 1; j < t->count; ++j) {
                const SpanRow &a = t->row[i];
                const SpanRow &b = t->row[j];
                float t01 = RoundF(RoundF(m.y - a.y) / RoundF(b.y - a.y));
                float s01 = RoundF(1.0f - t01);
                // Both sides are checked: a corner inside the hull can leave
                // a middle row short on the left and on the right.
                float xl = RoundF(RoundF(t01 * b.xMin) + RoundF(s01 * a.xMin));
                if (xl < m.xMin) {
                    m.xMin = xl;
                    m.atMin = AttrLerp(a.atMin, b.atMin, t01);
                }
                float xr = RoundF(RoundF(t01 * b.xMax) + RoundF(s01 * a.xMax));
                if (xr > m.xMax) {
                    m.xMax = xr;
                    m.atMax = AttrLerp(a.atMax, b.atMax, t01);
                }
            }
        }
    }
}

}  // namespace zu
