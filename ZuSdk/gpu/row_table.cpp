// The row table: ZuRastQuad's set-up of one picture-sized quadrilateral per
// view, evaluated row by row without drawing.
#include "gpu/row_table.h"

#include <cstring>

#include "platform/fpu_precision.h"
#include "raster/pixel_format.h"
#include "raster/rast_rows.h"
#include "raster/rast_span_table.h"
#include "raster/sampler.h"

namespace zu {
namespace {

// Works out, for a picture covered by one rectangle per view window, where each row starts
// sampling the view and the mask and by how much it steps, and stores this as integer texels.
// RowTableFill tests window 0's geometry once and hands all windows to FillFast or to FillGeneral.
// Both turn corners into row starts and steps, write the row's view texels for window 0 alone, and
// write one mask walk per window. A last pass copies walks between neighbouring windows, so it has
// to run after the fill. The caller's table needs height * RowTableTexels(windows) * 4 integers.
const float kUnitQuad[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

// Copies the bit pattern, so no value is converted; the shader turns it back with intBitsToFloat.
inline int32_t Bits(float f)
{
    int32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Keeps the low 32 bits of each value. Going through uint32_t makes the reduction modulo 2^32 well
// defined for negative and large inputs: -65536 is stored as 0xFFFF0000, and the shader's unsigned
// addition wraps the same way.
inline void Put(int32_t *texel, int64_t a, int64_t b, int64_t c, int64_t d)
{
    texel[0] = static_cast<int32_t>(static_cast<uint32_t>(a));
    texel[1] = static_cast<int32_t>(static_cast<uint32_t>(b));
    texel[2] = static_cast<int32_t>(static_cast<uint32_t>(c));
    texel[3] = static_cast<int32_t>(static_cast<uint32_t>(d));
}

// A grid walk whose first sample is at column first, stored for the shader:
// start moved back to column 0 so that column x's tap is start + step (x + 1).
void PutWalk(int32_t *texel, const GridSampler &g, int64_t first, bool withV)
{
    // Unsigned 64-bit arithmetic, so moving back past zero wraps instead of overflowing. The
    // shader adds step * (x + 1), so column first reads tapU[0] + du: with first 10 and du 65536,
    // that is tapU[0] - 655360 + 720896.
    uint64_t u = g.tapU[0] - g.du * static_cast<uint64_t>(first);
    uint64_t v = g.tapV[0] - g.dv * static_cast<uint64_t>(first);
    if (withV)
        Put(texel, static_cast<int64_t>(u), static_cast<int64_t>(v), static_cast<int64_t>(g.du),
            static_cast<int64_t>(g.dv));
    else
        Put(texel, static_cast<int64_t>(u), static_cast<int64_t>(g.du), 0, 0);
}

// The geometry ZuRastQuad makes for view window k: the picture's corners,
// the view's source corners, the mask corners.
RastQuadGeometry Geometry(const RowTableInput &in, const float *sourceQuad, const float *maskQuad)
{
    // Corner i has its right side in bit 0 and its bottom in bit 1: 0 top left, 1 top right, 2
    // bottom left, 3 bottom right. sourceQuad and maskQuad must list their pairs in the same
    // order.
    RastQuadGeometry g;
    const float fw = RoundF(static_cast<float>(in.width)), fh = RoundF(static_cast<float>(in.height));
    const float fw1 = RoundF(static_cast<float>(in.viewWidth));
    const float fh1 = RoundF(static_cast<float>(in.viewHeight));
    const float fw2 = RoundF(static_cast<float>(in.maskWidth));
    const float fh2 = RoundF(static_cast<float>(in.maskRows));
    for (int i = 0; i < 4; ++i) {
        g.x[i] = (i & 1) ? fw : 0.0f;
        g.y[i] = (i & 2) ? fh : 0.0f;
        CornerAttributes &a = g.attr[i];
        // Fractions become texel positions here: 0.25 of a view 800 texels wide is 200.
        a.a[kAttrU1] = RoundF(sourceQuad[2 * i] * fw1);
        a.a[kAttrV1] = RoundF(sourceQuad[2 * i + 1] * fh1);
        a.a[kAttrU2] = RoundF(maskQuad[2 * i] * fw2);
        a.a[kAttrV2] = RoundF(maskQuad[2 * i + 1] * fh2);
        // The box half-widths start at zero; FillGeneral passes the geometry to
        // RastSetBoxHalfWidths before it interpolates them.
        a.a[kAttrHu] = 0.0f;
        a.a[kAttrHv] = 0.0f;
    }
    return g;
}

// What both fills hand to GridSamplerSetup. dummy takes the place of the pixel data, because the
// fills use only the taps and steps of the resulting sampler.
struct Walks {
    const PixelLayout *view;
    const PixelLayout *mask;
    unsigned char dummy[16];
};

// The one-to-one path: the view copied pixel for pixel, the mask walked.
void FillFast(const RowTableInput &in, const Walks &w, const float *sourceQuad, int32_t *table)
{
    const uint32_t texels = RowTableTexels(in.windows);
    for (uint32_t k = 0; k < in.windows; ++k) {
        RastQuadGeometry q = Geometry(in, sourceQuad, in.maskQuads[k]);
        const CornerAttributes &atl = q.attr[0], &atr = q.attr[1];
        const CornerAttributes &abl = q.attr[2], &abr = q.attr[3];
        int64_t row0 = 0, rowEnd = 0, srcRow = 0, col0 = 0, colEnd = 0, srcCol = 0;
        // Yields half-open row and column ranges of the picture with the source pixel each begins
        // at. If the row test fails the column test is skipped, the ranges stay as they are and
        // any is false, so no row counts as drawn.
        bool any = RastAxisRange(q.y[0], q.y[2], atl.a[kAttrV1], in.height, in.viewHeight, &row0,
                                 &rowEnd, &srcRow) &&
                   RastAxisRange(q.x[0], q.x[1], atl.a[kAttrU1], in.width, in.viewWidth, &col0,
                                 &colEnd, &srcCol);
        double height = static_cast<double>(q.y[2]) - q.y[0];
        // Written as a negated comparison so that a NaN height is replaced as well as a zero or
        // tiny one, before the divisions below.
        if (!(height > 0.001))
            height = 0.001;
        // Change of the mask position per picture row, down the left edge (dlu, dlv) and down the
        // right edge (dru, drv).
        const double dlu = (static_cast<double>(abl.a[kAttrU2]) - atl.a[kAttrU2]) / height;
        const double dlv = (static_cast<double>(abl.a[kAttrV2]) - atl.a[kAttrV2]) / height;
        const double dru = (static_cast<double>(abr.a[kAttrU2]) - atr.a[kAttrU2]) / height;
        const double drv = (static_cast<double>(abr.a[kAttrV2]) - atr.a[kAttrV2]) / height;
        double rowWidth = static_cast<double>(q.x[1]) - q.x[0];
        if (!(rowWidth > 0.001))
            rowWidth = 0.001;
        // Distance from the left edge to the centre of the first drawn column: 0.5 when both are
        // at 0.
        const double colOffset = static_cast<double>(col0) + 0.5 - q.x[0];
        for (uint32_t row = 0; row < in.height; ++row) {
            int32_t *t = table + static_cast<size_t>(row) * texels * 4;
            const bool drawn = any && row >= row0 && row < rowEnd;
            // The view's corners are the same for every window, so window 0 writes the row's
            // shared texels and the others add only their mask walks.
            if (k == 0) {
                // An undrawn row gets the range 1 to 0, which no column satisfies. colEnd is one
                // past the end, while the table stores the last column itself.
                Put(t + 4 * kRowInfo, drawn ? col0 : 1, drawn ? colEnd - 1 : 0, kRowFilterGrid, 0);
                // Whole source pixels, one per column: a nearest walk.
                int64_t sr = srcRow + (static_cast<int64_t>(row) - row0);
                // The extra -1 cancels the shader's x + 1. With srcCol and col0 both 0, column 5
                // reads -65536 + 6 * 65536 = 5 * 65536, which is source pixel 5. The row does not
                // change along the walk, so its step is 0.
                Put(t + 4 * kRowGrid, (srcCol - col0 - 1) * 65536, sr * 65536, 65536, 0);
                Put(t + 4 * kRowBoxAt, 0, 0, 0, 0);
                Put(t + 4 * kRowBoxSize, 0, 0, 0, 0);
            }
            const double dy = static_cast<double>(row) + 0.5 - q.y[0];
            const double lu = atl.a[kAttrU2] + dlu * dy, lv = atl.a[kAttrV2] + dlv * dy;
            const double ru = atr.a[kAttrU2] + dru * dy, rv = atr.a[kAttrV2] + drv * dy;
            // Left and right mask positions are interpolated to this row's centre first; their
            // difference over the width is the step per column. All of it stays in double and is
            // rounded to float only on entry to the sampler.
            const double su = (ru - lu) / rowWidth, sv = (rv - lv) / rowWidth;
            GridSampler g2;
            GridSamplerSetup(&g2, RoundF(static_cast<float>(lu + su * colOffset)),
                             RoundF(static_cast<float>(su)), in.maskWidth - 1,
                             RoundF(static_cast<float>(lv + sv * colOffset)),
                             RoundF(static_cast<float>(sv)), in.maskRows - 1, 0, w.dummy,
                             *w.mask, in.maskWidth, in.maskRows);
            // Only u is kept, since the shader reads the mask lanes from a texture one row high.
            // The last two integers are zero until RowTableFill puts the next window's walk there.
            PutWalk(t + 4 * (kRowWindows + k), g2, col0, false);
        }
    }
}

// A NaN fails the comparison, so AtLeast then returns lo and AtMost returns hi.
inline float AtLeast(float v, float lo) { return v > lo ? v : lo; }
inline float AtMost(float v, float hi) { return v < hi ? v : hi; }

// The general path: the view filtered (grid or box), clipped to its pixel
// centres, the mask walked.
void FillGeneral(const RowTableInput &in, const Walks &w, const float *sourceQuad, int32_t *table)
{
    const uint32_t texels = RowTableTexels(in.windows);
    const float fw = RoundF(static_cast<float>(in.width));
    const float w1 = RoundF(static_cast<float>(in.viewWidth));
    const float h1 = RoundF(static_cast<float>(in.viewHeight));
    for (uint32_t k = 0; k < in.windows; ++k) {
        RastQuadGeometry q = Geometry(in, sourceQuad, in.maskQuads[k]);
        // Has to come before the corners enter the span table, because the half-widths are
        // interpolated along the edges with the other attributes.
        const bool box = RastSetBoxHalfWidths(&q);
        SpanTable span;
        span.count = 0;
        // Goes round the outline: top left, top right, bottom right, bottom left. In plain index
        // order two of the edges would be diagonals.
        static const int kOrder[4] = {0, 1, 3, 2};
        for (int c : kOrder)
            SpanTableInsert(&span, q.x[c], q.y[c], q.attr[c]);
        SpanTableComplete(&span);
        const SpanRow *t = span.row;
        const int last = span.count - 1;
        int a = 0, b = 0;
        bool onSegment = false;
        bool columnsDone = false;
        for (uint32_t row = 0; row < in.height; ++row) {
            int32_t *out = table + static_cast<size_t>(row) * texels * 4;
            // Starts the row as empty, so each continue below leaves a row that draws nothing. The
            // grid and box texels are not written for such a row; the shader gives black outside
            // the column range whatever they hold.
            if (k == 0)
                Put(out + 4 * kRowInfo, 1, 0, box ? kRowFilterBox : kRowFilterGrid, 0);
            Put(out + 4 * (kRowWindows + k), 0, 0, 0, 0);
            if (span.count < 2)
                continue;
            // Rows are sampled at their centres: row 0 at 0.5.
            float yc = RoundF(RoundF(static_cast<float>(row)) + 0.5f);
            if (yc < t[0].y || yc > t[last].y)
                continue;
            // Finds the pair of span rows a and b around yc. Rows come in increasing order, so the
            // search resumes from the last pair and never goes back. A rectangle with span rows at
            // 0 and 600 keeps a = 0 and b = 1 all the way down.
            if (!onSegment || yc > t[b].y) {
                if (onSegment)
                    a = b;
                b = a + 1;
                while (b < last && t[b].y < yc) {
                    a = b;
                    ++b;
                }
                // Keeps the pair inside the table by falling back to its last segment.
                if (b > last)
                    b = last, a = last - 1;
                onSegment = true;
            }
            double len = static_cast<double>(t[b].y) - t[a].y;
            if (!(len > 0.001))
                len = 0.001;
            const double dy = static_cast<double>(yc) - t[a].y;
            // Edge positions and all six attributes are taken at the same dy, so position, view,
            // mask and half-widths stay in step on each side.
            const float lx = RastEdgeAt(t[a].xMin, t[b].xMin, len, dy);
            const float rx = RastEdgeAt(t[a].xMax, t[b].xMax, len, dy);
            CornerAttributes la, ra;
            for (int i = 0; i < 6; ++i) {
                la.a[i] = RastEdgeAt(t[a].atMin.a[i], t[b].atMin.a[i], len, dy);
                ra.a[i] = RastEdgeAt(t[a].atMax.a[i], t[b].atMax.a[i], len, dy);
            }
            // Narrowed in turn by the picture's sides, by the view's width and by its height. Both
            // clip calls work on the same xl and xr, and either one can end the row.
            float xl = AtLeast(lx, 0.0f);
            float xr = AtMost(rx, fw);
            if (!RastClipToSource(lx, rx, la.a[kAttrU1], ra.a[kAttrU1], w1, &xl, &xr))
                continue;
            if (!RastClipToSource(lx, rx, la.a[kAttrV1], ra.a[kAttrV1], h1, &xl, &xr))
                continue;
            // Keeps the columns whose centres lie from xl to xr: for 0 to 800, the ceiling of -0.5
            // is 0 and the floor of 799.5 is 799.
            int64_t first = CeilSat(RoundF(xl - 0.5f));
            int64_t lastPixel = FloorSat(RoundF(xr - 0.5f));
            if (first < 0)
                first = 0;
            if (lastPixel > static_cast<int64_t>(in.width) - 1)
                lastPixel = static_cast<int64_t>(in.width) - 1;
            if (lastPixel < first)
                continue;
            // Attributes are taken at the centre of the first column drawn, not at the edge. If u
            // runs from 0.5 to 399.5 over 800 columns, the step is 0.49875 and column 0 starts at
            // 0.749375.
            float firstCentre = RoundF(RoundF(static_cast<float>(first)) + 0.5f);
            CornerAttributes step = RastAttrStep(la, ra, AtLeast(RoundF(rx - lx), 0.001f));
            CornerAttributes at = RastAttrAt(la, step, RoundF(firstCentre - lx));
            if (k == 0) {
                // The filter takes bit 0 of the third integer, and first is or'ed in above it
                // further down. For the box filter with first 3 this gives 1 | 6 = 7, and the
                // shader gets 3 back with a shift by one. A filter value above 1 would collide
                // with the column.
                Put(out + 4 * kRowInfo, first, lastPixel, box ? kRowFilterBox : kRowFilterGrid, 0);
                GridSampler g1;
                // The view is set up with kNoWrap, unlike the mask below, which is given its width
                // and rows less one.
                GridSamplerSetup(&g1, at.a[kAttrU1], step.a[kAttrU1], kNoWrap, at.a[kAttrV1],
                                 step.a[kAttrV1], kNoWrap, 0, w.dummy, *w.view, in.viewWidth,
                                 in.viewHeight);
                PutWalk(out + 4 * kRowGrid, g1, first, true);
                // Unlike the grid walk, these starts belong to column first and are not moved back
                // to column 0, which is why the shader needs first to count its steps.
                Put(out + 4 * kRowBoxAt, Bits(at.a[kAttrU1]), Bits(step.a[kAttrU1]),
                    Bits(at.a[kAttrV1]), Bits(step.a[kAttrV1]));
                Put(out + 4 * kRowBoxSize, Bits(at.a[kAttrHu]), Bits(step.a[kAttrHu]),
                    Bits(at.a[kAttrHv]), Bits(step.a[kAttrHv]));
                // The box walk starts at the first column drawn.
                out[4 * kRowInfo + 2] |= static_cast<int32_t>(first) << 1;
                // Filled once, from the first row that draws anything. Entries outside first to
                // lastPixel keep what the caller put there.
                if (box && !columnsDone && in.columns != nullptr) {
                    float u = at.a[kAttrU1], hu = at.a[kAttrHu];
                    for (int64_t x = first; x <= lastPixel; ++x) {
                        in.columns[2 * x] = u;
                        in.columns[2 * x + 1] = hu;
                        // Rounded after each addition, so the error builds up along the row.
                        // Computing u + n * step instead could give other last bits, and so other
                        // pixels at the box's edges.
                        u = RoundF(u + step.a[kAttrU1]);
                        hu = RoundF(hu + step.a[kAttrHu]);
                    }
                    columnsDone = true;
                }
            }
            GridSampler g2;
            // Done for every window, using this window's own attributes at column first; the
            // mask's v goes into the set-up but is not stored.
            GridSamplerSetup(&g2, at.a[kAttrU2], step.a[kAttrU2], in.maskWidth - 1, at.a[kAttrV2],
                             step.a[kAttrV2], in.maskRows - 1, 0, w.dummy, *w.mask, in.maskWidth,
                             in.maskRows);
            PutWalk(out + 4 * (kRowWindows + k), g2, first, false);
        }
    }
}

}  // namespace

// Needs at least one window, since window 0's mask corners are read unconditionally, non-zero view
// sizes, which are divided by, and a mask format that FindPixelLayout knows, because the fills
// dereference its layout.
int RowTableFill(const RowTableInput &in, int32_t *table)
{
    // Held until the function returns, so the geometry, the path test and both fills compute under
    // the same precision setting.
    ScopedX87Double precision;
    Walks w = {FindPixelLayout(PxfRgba32), FindPixelLayout(in.maskFormat), {}};
    // A view of the picture's size is read one to one; any other is scaled
    // with its outermost pixel centres on the picture's edges.
    const bool scaled = in.viewWidth != in.width || in.viewHeight != in.height;
    // Half a texel as a fraction. For a view 400 wide, x0 is 0.00125, so the corners land on texel
    // positions 0.5 and 399.5, the centres of the outermost pixels.
    const float x0 = 0.5f / in.viewWidth, x1 = 1.0f - x0;
    const float y0 = 0.5f / in.viewHeight, y1 = 1.0f - y0;
    const float inset[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    // The caller's corners win over both defaults, even when the view has the picture's size.
    const float *source = in.sourceQuad != nullptr ? in.sourceQuad : scaled ? inset : kUnitQuad;
    // One window is enough to choose the path: windows differ only in their mask corners.
    RastQuadGeometry probe = Geometry(in, source, in.maskQuads[0]);
    int read = kRowReadWhole;
    if (RastFastPathApplies(probe)) {
        FillFast(in, w, source, table);
    } else {
        // Works on a copy because the call writes the half-widths. The result is only reported
        // here; FillGeneral makes the same call again for each window.
        RastQuadGeometry boxed = probe;
        read = RastSetBoxHalfWidths(&boxed) ? kRowReadBox : kRowReadGrid;
        FillGeneral(in, w, source, table);
    }
    // Each window's texel also carries the next window's walk, and the row's
    // first texel window 0's start, so that the shader reads two windows a
    // fetch and finds its windows without a fetch of its own.
    const uint32_t texels = RowTableTexels(in.windows);
    for (uint32_t row = 0; row < in.height; ++row) {
        int32_t *t = table + static_cast<size_t>(row) * texels * 4;
        int32_t *windows = t + 4 * kRowWindows;
        for (uint32_t k = 0; k < in.windows; ++k) {
            // The modulo makes the last window carry window 0, and a single window carry itself.
            // Only integers 0 and 1 are read and only 2 and 3 written, so the order of the loop
            // does not matter.
            const int32_t *next = windows + 4 * ((k + 1) % in.windows);
            windows[4 * k + 2] = next[0];
            windows[4 * k + 3] = next[1];
        }
        // The fills leave this integer at zero. It must be copied after them, as the shader starts
        // its search for windows from it.
        t[4 * kRowInfo + 3] = windows[0];
    }
    return read;
}

}  // namespace zu
