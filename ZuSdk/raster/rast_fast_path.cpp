// The one-to-one fast path: source 1 is copied pixel for pixel, shifted by a
// whole number of pixels, without filtering; source 2 is sampled as usual.
#include <cmath>
#include <cstring>

#include "diag/trace.h"
#include "raster/rast_composite.h"
#include "raster/rast_quad.h"
#include "raster/rast_rows.h"
#include "raster/rast_run.h"
#include "raster/sampler.h"
#include "raster/sampler_math.h"

namespace zu {
namespace {

inline bool Near(float a, float b) { return std::fabs(RoundF(a - b)) < 0.0001f; }

}  // namespace

bool RastAxisRange(float lo, float hi, float s, int64_t size, int64_t srcSize,
               int64_t *first, int64_t *end, int64_t *srcFirst)
{
    int64_t f = TruncSat(RoundF(lo + 0.5f));
    int64_t e = TruncSat(RoundF(hi + 0.5f));
    if (f < 0)
        f = 0;
    if (e > size)
        e = size;
    if (f >= e)
        return false;
    float offset = RoundF(s - lo);
    float firstCentre = RoundF(RoundF(static_cast<float>(f)) + 0.5f);
    float lastCentre = RoundF(RoundF(static_cast<float>(e)) - 0.5f);
    int64_t sf = FloorSat(RoundF(RoundF(firstCentre + offset) - 0.5f));
    int64_t sl = CeilSat(RoundF(RoundF(lastCentre + offset) - 0.5f));
    if (sf < 0) {
        f -= sf;
        sf = 0;
    }
    if (sl >= srcSize)
        e -= sl - srcSize + 1;
    // Whatever the rounding above did, never read past the source's end.
    if (e - f > srcSize - sf)
        e = f + (srcSize - sf);
    *first = f;
    *end = e;
    *srcFirst = sf;
    return f < e;
}

bool RastFastPathApplies(const RastQuadGeometry &q)
{
    const CornerAttributes *a = q.attr;
    return Near(q.x[0], q.x[2]) && Near(q.x[1], q.x[3]) && Near(q.y[0], q.y[1]) &&
           Near(q.y[2], q.y[3]) && Near(a[0].a[kAttrU1], a[2].a[kAttrU1]) &&
           Near(a[1].a[kAttrU1], a[3].a[kAttrU1]) && Near(a[0].a[kAttrV1], a[1].a[kAttrV1]) &&
           Near(a[2].a[kAttrV1], a[3].a[kAttrV1]) &&
           Near(RoundF(a[1].a[kAttrU1] - a[0].a[kAttrU1]), RoundF(q.x[1] - q.x[0])) &&
           Near(RoundF(a[2].a[kAttrV1] - a[0].a[kAttrV1]), RoundF(q.y[2] - q.y[0])) &&
           Near(std::fmod(q.x[0], 1.0f), std::fmod(a[0].a[kAttrU1], 1.0f)) &&
           Near(std::fmod(q.y[0], 1.0f), std::fmod(a[0].a[kAttrV1], 1.0f));
}

int RastDrawFast(const RastCall &call)
{
    const RastQuadGeometry &q = call.quad;
    const RastImage &dst = call.dst;
    const RastImage &src1 = call.src1;
    const RastImage &src2 = call.src2;

    // Top row: corners 0 and 1 unless corner 0 lies below corner 2; left
    // corner: 0 or 2 unless corner 0 lies right of corner 1.
    int top = q.y[0] > q.y[2] ? 2 : 0;
    int bottom = 2 - top;
    int swap = q.x[0] > q.x[1] ? 1 : 0;
    int tl = top + swap, tr = top + 1 - swap, bl = bottom + swap, br = bottom + 1 - swap;
    const CornerAttributes &atl = q.attr[tl], &atr = q.attr[tr];
    const CornerAttributes &abl = q.attr[bl], &abr = q.attr[br];

    int64_t row0, rowEnd, srcRow, col0, colEnd, srcCol;
    if (!RastAxisRange(q.y[tl], q.y[bl], atl.a[kAttrV1], dst.height, src1.height, &row0, &rowEnd,
                   &srcRow))
        return 1;
    if (!RastAxisRange(q.x[tl], q.x[tr], atl.a[kAttrU1], dst.width, src1.width, &col0, &colEnd,
                   &srcCol))
        return 1;

    // Source-2 positions along the left and right edges: every row's from the
    // corners in double precision, rounded once, so that no error piles up
    // down the image and a frame drawn in row bands gives the bytes of one
    // call.
    double height = static_cast<double>(q.y[bl]) - q.y[tl];
    if (!(height > 0.001))
        height = 0.001;
    const double dlu = (static_cast<double>(abl.a[kAttrU2]) - atl.a[kAttrU2]) / height;
    const double dlv = (static_cast<double>(abl.a[kAttrV2]) - atl.a[kAttrV2]) / height;
    const double dru = (static_cast<double>(abr.a[kAttrU2]) - atr.a[kAttrU2]) / height;
    const double drv = (static_cast<double>(abr.a[kAttrV2]) - atr.a[kAttrV2]) / height;
    double rowWidth = static_cast<double>(q.x[tr]) - q.x[tl];
    if (!(rowWidth > 0.001))
        rowWidth = 0.001;
    const double colOffset = static_cast<double>(col0) + 0.5 - q.x[tl];

    int64_t count = colEnd - col0;
    unsigned char *dstRow = dst.pixels + static_cast<ptrdiff_t>(row0) * dst.stride +
                            static_cast<ptrdiff_t>(col0) * dst.bytes;
    const unsigned char *srcRowPtr = src1.pixels + static_cast<ptrdiff_t>(srcRow) * src1.stride +
                                     static_cast<ptrdiff_t>(srcCol) * src1.bytes;
    const bool direct = count <= 0x7FFFFFFF && src1.format == PxfBgra32 &&
                        dst.format == PxfBgra32;
    int byteCopy = -1;          // unknown yet for byteCopyFor
    WidePixel byteCopyFor = {{0, 0, 0, 0}};
    RastRunBuffers buf;
    for (int64_t row = row0; row < rowEnd; ++row, dstRow += dst.stride,
                 srcRowPtr += src1.stride) {
        const double dy = static_cast<double>(row) + 0.5 - q.y[tl];
        const double lu = atl.a[kAttrU2] + dlu * dy, lv = atl.a[kAttrV2] + dlv * dy;
        const double ru = atr.a[kAttrU2] + dru * dy, rv = atr.a[kAttrV2] + drv * dy;
        const double su = (ru - lu) / rowWidth, sv = (rv - lv) / rowWidth;
        GridSampler g2;
        NextSample next2 = GridSamplerSetup(
            &g2, RoundF(static_cast<float>(lu + su * colOffset)), RoundF(static_cast<float>(su)),
            src2.width - 1, RoundF(static_cast<float>(lv + sv * colOffset)),
            RoundF(static_cast<float>(sv)), src2.height - 1, src2.stride, src2.pixels,
            *src2.layout, src2.width, src2.height);
        if (TraceCheck(ZU_ERR_FAILED, kSrcZuRast, kRastFastSamplerLine, next2 ? 0 : 1))
            return 0;
        g2.pairs = call.pairs2;
        const unsigned char *s = srcRowPtr;
        unsigned char *d = dstRow;
        // A source 2 that stands still (a missing one, or a one-pixel
        // pattern) gives one sample for the whole row; 32-bit BGRA on both
        // sides then goes straight from memory to memory.
        if (direct && g2.variant == kGridNearest && g2.du == 0 && g2.dv == 0) {
            WidePixel constant;
            GridSampleRunReference(&g2, &constant, 1);
            if (byteCopy < 0 || std::memcmp(&constant, &byteCopyFor, sizeof constant) != 0) {
                byteCopy = RastIsByteCopy(call.comp, constant) ? 1 : 0;
                byteCopyFor = constant;
            }
            bool done = byteCopy ? RastByteCopyBgra32(s, d, static_cast<int>(count))
                                 : RastCompositeBgra32Constant(call.comp, s, constant, d,
                                                               static_cast<int>(count));
            if (done)
                continue;
        }
        int64_t fused = 0;
        if (direct) {
            // A repeating pattern sampled bilinearly: straight from memory to
            // memory, the samples kept in registers.
            fused = RastCompositeFusedBgra32(call.comp, s, nullptr, &g2, d,
                                             static_cast<int>(count));
        }
        if (fused == 0 && count <= 0x7FFFFFFF) {
            // The same for a pattern sampled nearest or along u only, into
            // 32-bit and 64-bit destinations.
            fused = RastCompositePattern(call.comp, src1.format, s, nullptr, &g2, dst.format,
                                         d, static_cast<int>(count));
        }
        s += src1.bytes * fused;
        d += dst.bytes * fused;
        for (int64_t done = fused; done < count;) {
            int n = count - done < kRastRun ? static_cast<int>(count - done) : kRastRun;
            GridSampleRun(&g2, buf.s2, n);
            if (direct && RastCompositeBgra32Row(call.comp, s, buf.s2, d, n)) {
                s += 4 * n;
                d += 4 * n;
            } else {
                s = RastLoadRun(src1, s, buf.s1, n);
                d = RastCompositeRun(call.comp, dst, buf.s1, buf.s2, d, n);
            }
            done += n;
        }
    }
    return 1;
}

}  // namespace zu
