// The general path: any quadrilateral, filled row by row from the span table
// as the convex hull of its corners, with source 1 filtered (grid or box
// sampler) and clipped to its pixel centres.
#include <cmath>

#include "diag/trace.h"
#include "raster/rast_composite.h"
#include "raster/rast_general_rows.h"
#include "raster/rast_quad.h"
#include "raster/rast_rows.h"
#include "raster/rast_run.h"
#include "raster/rast_span_table.h"
#include "raster/sampler.h"
#include "raster/sampler_box_rows.h"
#include "raster/sampler_grid_rows.h"
#include "raster/sampler_math.h"

namespace zu {
namespace {

// The comparison order settles what a NaN does: a NaN value yields the bound, but a NaN bound
// comes straight back. That is why RastClipToSource tests its limits for NaN before handing them
// to these two.
inline float AtLeast(float v, float lo) { return v > lo ? v : lo; }  // NaN gives lo
inline float AtMost(float v, float hi) { return v < hi ? v : hi; }   // NaN gives hi

}  // namespace

// Measures how many source-1 pixels pass per destination pixel along each edge, then gives each
// corner half the larger rate of its two edges. An edge 100 pixels long whose U1 changes by 300
// has a spread of 3, so its corners get a half-width of at least 1.5 and the answer is true. The
// half-widths are written even when the answer is false.
bool RastSetBoxHalfWidths(RastQuadGeometry *q)
{
    // The outline runs 0, 1, 3, 2, so an edge joins neighbouring corners and not a diagonal.
    // kCornerEdges holds indices into this table, so the two change together.
    static const int kEdge[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    // Edges meeting at corners 0, 1, 2, 3.
    static const int kCornerEdges[4][2] = {{3, 0}, {0, 1}, {2, 3}, {1, 2}};
    float spreadU[4], spreadV[4];
    for (int e = 0; e < 4; ++e) {
        int a = kEdge[e][0], b = kEdge[e][1];
        float dx = RoundF(q->x[b] - q->x[a]);
        float dy = RoundF(q->y[b] - q->y[a]);
        // Corners that coincide would make the length 0; the floor of 1 keeps the divisions below
        // defined.
        float len = AtLeast(RoundF(std::sqrt(RoundF(RoundF(dx * dx) + RoundF(dy * dy)))), 1.0f);
        spreadU[e] = RoundF(std::fabs(RoundF(q->attr[b].a[kAttrU1] - q->attr[a].a[kAttrU1])) / len);
        spreadV[e] = RoundF(std::fabs(RoundF(q->attr[b].a[kAttrV1] - q->attr[a].a[kAttrV1])) / len);
    }
    bool box = false;
    for (int c = 0; c < 4; ++c) {
        int e0 = kCornerEdges[c][0], e1 = kCornerEdges[c][1];
        // A spread below 1 means the source is enlarged; the floor keeps the box at least one
        // source pixel wide.
        float hu = 0.5f * AtLeast(AtLeast(spreadU[e0], spreadU[e1]), 1.0f);
        float hv = 0.5f * AtLeast(AtLeast(spreadV[e0], spreadV[e1]), 1.0f);
        q->attr[c].a[kAttrHu] = hu;
        q->attr[c].a[kAttrHv] = hv;
        // 0.6 corresponds to a spread of 1.2, so a slight reduction stays with the grid sampler.
        // One corner over the limit switches the whole quadrilateral.
        if (hu > 0.6f || hv > 0.6f)
            box = true;
    }
    return box;
}

// Narrows *xl and *xr to the x positions whose source coordinate, running linearly from left at lx
// to right at rx, lies within the pixel centres. With lx 0, rx 100, left 0, right 50 and size 20,
// scale is 2 and the limits become 1 and 39.
bool RastClipToSource(float lx, float rx, float left, float right, float size, float *xl, float *xr)
{
    float d = RoundF(right - left);
    float lo = 0.5f, hi = RoundF(size - 0.5f);
    // A non-finite source position leaves the row without a defined mapping:
    // draw nothing rather than let a NaN limit widen the span.
    if (d != d)
        return false;
    // A coordinate that hardly changes along the row would make the division below explode, so it
    // is handled as a constant after this block.
    if (d > 0.00001f || d < -0.00001f) {
        float scale = RoundF(RoundF(rx - lx) / d);
        float xLo = RoundF(lx + RoundF(RoundF(lo - left) * scale));
        float xHi = RoundF(lx + RoundF(RoundF(hi - left) * scale));
        // Huge coordinates can overflow to infinity, and infinity times zero gives NaN even though
        // d passed the test above.
        if (xLo != xLo || xHi != xHi)
            return false;
        // In a mirrored row the low source limit falls on the right, so the limits trade places.
        if (d < 0.0f) {
            float t = xLo;
            xLo = xHi;
            xHi = t;
        }
        *xl = AtLeast(*xl, xLo);
        *xr = AtMost(*xr, xHi);
        // True does not promise a non-empty span: the limits may have crossed, which RastRowPixels
        // finds when it compares whole pixels.
        return true;
    }
    return !(right < lo || right > hi);
}

namespace {

// The most destination pixels a row of the span table can cover: what the
// row caches are sized for.
uint32_t WidestSpan(const SpanTable &table, uint32_t width)
{
    // Reads row 0 without a test, so the table must not be empty. RastDrawGeneral asks only once
    // row0 lies below rowEnd, which takes at least two table rows.
    float lo = table.row[0].xMin, hi = table.row[0].xMax;
    for (int i = 1; i < table.count; ++i) {
        lo = AtMost(lo, table.row[i].xMin);
        hi = AtLeast(hi, table.row[i].xMax);
    }
    // Rounds outwards, so the caches may be a little too large but not too small: 2.3 to 7.6 gives
    // 8 - 2 + 1 = 7, while six pixel centres lie inside.
    const int64_t span = CeilSat(hi) - FloorSat(lo) + 1;
    return span < 0 ? 0 : (span > width ? width : static_cast<uint32_t>(span));
}

// Sets up the samplers at pixel first of a row with edges e. Returns the
// result number of a failed set-up (1: source 1, 2: source 2), or 0.
uint32_t RowSamplersSetup(const RastCall &call, const RastRowEdges &e, int64_t first,
                          RastRowSamplers *s)
{
    const RastImage &src1 = call.src1;
    const RastImage &src2 = call.src2;
    const float firstCentre = RoundF(RoundF(static_cast<float>(first)) + 0.5f);
    // The floor of 0.001 keeps the width above zero where the two edges meet.
    const CornerAttributes step = RastAttrStep(e.la, e.ra, AtLeast(RoundF(e.rx - e.lx), 0.001f));
    // Sampling starts at the pixel's centre and not at the edge: with lx 2.3 and first 2, the
    // attributes are taken 0.2 pixels in.
    const CornerAttributes at = RastAttrAt(e.la, step, RoundF(firstCentre - e.lx));
    NextSample next1;
    if (s->box) {
        next1 = BoxSamplerSetup(&s->box1, at.a[kAttrU1], step.a[kAttrU1], at.a[kAttrHu],
                                step.a[kAttrHu], static_cast<int32_t>(src1.width - 1),
                                at.a[kAttrV1], step.a[kAttrV1], at.a[kAttrHv], step.a[kAttrHv],
                                static_cast<int32_t>(src1.height - 1), src1.stride, src1.pixels,
                                *src1.layout);
        s->box1.alphaUnused = call.comp.forceAlpha1;
    } else {
        // Source 1 does not repeat, hence kNoWrap on both axes; source 2 below gets its size less
        // one as masks.
        next1 = GridSamplerSetup(&s->grid1, at.a[kAttrU1], step.a[kAttrU1], kNoWrap,
                                 at.a[kAttrV1], step.a[kAttrV1], kNoWrap, src1.stride,
                                 src1.pixels, *src1.layout, src1.width, src1.height);
    }
    const NextSample next2 = GridSamplerSetup(&s->grid2, at.a[kAttrU2], step.a[kAttrU2],
                                              src2.width - 1, at.a[kAttrV2], step.a[kAttrV2],
                                              src2.height - 1, src2.stride, src2.pixels,
                                              *src2.layout, src2.width, src2.height);
    s->grid2.pairs = call.pairs2;
    return !next1 ? 1 : (!next2 ? 2 : 0);
}

}  // namespace

// count pixels of a row from d on, in runs of kRastRun: source 1 sampled,
// then source 2 sampled and composited in one loop where a fused loop takes
// the run, through the general loops where it does not.
void RastGeneralRowDraw(const RastCall &call, RastRowSamplers *s, RastRowCaches *caches,
                        RastRunBuffers *buf, unsigned char *d, int64_t count)
{
    const RastImage &dst = call.dst;
    const bool direct = dst.format == PxfBgra32;
    for (int64_t done = 0; done < count;) {
        int n = count - done < kRastRun ? static_cast<int>(count - done) : kRastRun;
        // The run's index within the row. Rows that start at the same pixel therefore use the same
        // slot for the same columns, and since only the last run is short the division is exact.
        const int slot = static_cast<int>(done / kRastRun);
        if (s->box)
            BoxSampleRunRows(&s->box1, &caches->box, slot, buf->s1, n);
        else
            GridSampleRunRows(&s->grid1, &caches->grid, slot, buf->s1, n);
        // Source 1 already lies in buf->s1, so the byte pointer is null. The result is the number
        // of pixels finished, which may be less than n.
        int fused = direct ? RastCompositeFusedBgra32(call.comp, nullptr, buf->s1, &s->grid2, d, n)
                           : 0;
        // A pattern sampled nearest or along u only: the same for 32-bit
        // and 64-bit destinations.
        if (fused == 0)
            fused = RastCompositePattern(call.comp, call.src1.format, nullptr, buf->s1, &s->grid2,
                                         dst.format, d, n);
        d += dst.bytes * fused;
        // The rest continues from where the fused loop left grid2, so that loop must have advanced
        // it by exactly the pixels it reports; the sample buffers are offset by the same number.
        if (fused < n) {
            GridSampleRun(&s->grid2, buf->s2 + fused, n - fused);
            d = RastCompositeRun(call.comp, dst, buf->s1 + fused, buf->s2 + fused, d, n - fused);
        }
        done += n;
    }
}


bool RastRowPixels(const RastRowEdges &e, uint32_t width, uint32_t srcWidth, uint32_t srcHeight,
                   int64_t *first, int64_t *count)
{
    const float w = RoundF(static_cast<float>(width));
    const float w1 = RoundF(static_cast<float>(srcWidth));
    const float h1 = RoundF(static_cast<float>(srcHeight));
    float xl = AtLeast(e.lx, 0.0f);
    float xr = AtMost(e.rx, w);
    // Both axes have to be clipped, because in a rotated source U1 and V1 both change along the
    // row; each call narrows what the one before left.
    if (!RastClipToSource(e.lx, e.rx, e.la.a[kAttrU1], e.ra.a[kAttrU1], w1, &xl, &xr))
        return false;
    if (!RastClipToSource(e.lx, e.rx, e.la.a[kAttrV1], e.ra.a[kAttrV1], h1, &xl, &xr))
        return false;
    // Pixel i is drawn when its centre i + 0.5 lies between the limits, both included: 2.3 to 7.6
    // gives pixels 2 to 7.
    int64_t lo = CeilSat(RoundF(xl - 0.5f));
    int64_t hi = FloorSat(RoundF(xr - 0.5f));
    if (lo < 0)
        lo = 0;
    // A width beyond 2^24 may not be exact as a float, so the integer clamp is what keeps the span
    // inside the row.
    if (hi > static_cast<int64_t>(width) - 1)
        hi = static_cast<int64_t>(width) - 1;
    if (hi < lo)
        return false;
    *first = lo;
    *count = hi - lo + 1;
    return true;
}

namespace {

SpanTable TableOf(const RastQuadGeometry &q)
{
    SpanTable table;
    table.count = 0;
    static const int kOrder[4] = {0, 1, 3, 2};
    for (int c : kOrder)
        SpanTableInsert(&table, q.x[c], q.y[c], q.attr[c]);
    SpanTableComplete(&table);
    return table;
}

// Works on a copy, since the call's quadrilateral is const. The half-widths must be in place
// before TableOf carries the attributes into the span table.
RastQuadGeometry WithBox(const RastQuadGeometry &q, bool *box)
{
    RastQuadGeometry r = q;
    *box = RastSetBoxHalfWidths(&r);
    return r;
}

}  // namespace

// Members are initialised in the order the class declares them, and this relies on it: box gets
// its default false before WithBox writes the real value, then q_ feeds table_ and table_ feeds
// edges_. Declaring box after q_ would wipe the choice. The call is held by reference and must
// outlive this object.
RastGeneralRows::RastGeneralRows(const RastCall &call)
    : call_(call), q_(WithBox(call.quad, &box)), table_(TableOf(q_)), edges_(table_)
{
    row0 = rowEnd = 0;
    if (table_.count < 2)
        return;
    const SpanRow *t = table_.row;
    const int last = table_.count - 1;
    // A row is drawn when its centre lies below the top edge and not below the bottom one. Two
    // shapes meeting at y 2.5 share no row: the upper ends with row 2, the lower starts at row 3.
    row0 = TruncSat(RoundF(t[0].y + 0.5f));
    rowEnd = TruncSat(RoundF(t[last].y + 0.5f));
    if (row0 < 0)
        row0 = 0;
    if (rowEnd > static_cast<int64_t>(call.dst.height))
        rowEnd = call.dst.height;
    // A shape wholly below a destination of height 100, say from 120 to 130, has row0 120 and
    // rowEnd 100; making them equal marks it as empty.
    if (rowEnd < row0)
        rowEnd = row0;
}

uint32_t RastGeneralRows::Widest() const { return WidestSpan(table_, call_.dst.width); }

bool RastGeneralRows::Row(int64_t row, int64_t *first, int64_t *count, RastRowSamplers *s,
                          uint32_t *failed)
{
    *failed = 0;
    const float yc = RoundF(RoundF(static_cast<float>(row)) + 0.5f);
    // Comes before any early return, so the edge walk also sees the rows that draw nothing.
    const RastRowEdges e = edges_.At(yc);
    if (!RastRowPixels(e, call_.dst.width, call_.src1.width, call_.src1.height, first, count))
        return false;
    s->box = box;
    *failed = RowSamplersSetup(call_, e, *first, s);
    return *failed == 0;
}

// Returns 1 when the call is finished, also when there was nothing to draw, and 0 when a sampler
// set-up fails; rows drawn before the failure stay in the destination.
int RastDrawGeneral(const RastCall &call)
{
    const RastImage &dst = call.dst;
    RastGeneralRows rows(call);
    if (rows.row0 >= rows.rowEnd)
        return 1;
    unsigned char *dstRow = dst.pixels + static_cast<ptrdiff_t>(rows.row0) * dst.stride;
    RastRunBuffers buf;
    // Lives across the row loop, so that rows kept for one destination row can serve the next.
    RastRowCaches caches(rows.Widest());
    for (int64_t row = rows.row0; row < rows.rowEnd; ++row, dstRow += dst.stride) {
        int64_t first = 0, count = 0;
        RastRowSamplers samplers;
        uint32_t failed = 0;
        if (!rows.Row(row, &first, &count, &samplers, &failed)) {
            // For a row that is merely empty failed is 0, and the loop goes on to the next row.
            if (TraceCheck(ZU_ERR_FAILED, kSrcZuRast, kRastGeneralSamplerLine, failed))
                return 0;
            continue;
        }
        RastGeneralRowDraw(call, &samplers, &caches, &buf,
                           dstRow + static_cast<ptrdiff_t>(first) * dst.bytes, count);
    }
    return 1;
}

}  // namespace zu
