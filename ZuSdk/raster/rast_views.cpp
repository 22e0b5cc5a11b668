// ZuRastViews: argument checks, then row by row either every view through
// the row loop that adds each view only where its window reaches, or, where
// a row's views do not walk one mask row each, each view's own one-to-one
// row; calls whose views do not map one to one, or that the row loop would
// only slow down, draw the views one after the other.
#include "raster/rast_views.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "diag/trace.h"
#include "platform/fpu_precision.h"
#include "raster/rast_general_rows.h"
#include "raster/rast_kernels.h"
#include "raster/pixel_format_routines.h"
#include "raster/rast_level.h"
#include "raster/sampler.h"
#include "raster/sampler_grid_taps.h"

namespace zu {
namespace {

constexpr unsigned kRastViewsCountMax = 65536;

// The fewest views the row loop takes unless tests ask for it.
constexpr unsigned kFewestTogether = 6;

bool gAlwaysTogether = false;

bool IsWide(PixelFormat f) { return f == PxfBgra64 || f == PxfRgba64 || f == PxfArgb64; }

// True when the vector row loops add a view of this format.
bool VectorFormat(PixelFormat f) { return f == PxfBgra32 || f == PxfRgba32; }

// Memory the rows share: per mask texel its load and its halved pair, per
// mask row the running count of texels other than 0 in a colour lane, per
// view its plan and row state, and the row loops' sum buffer.
class ViewsTables {
public:
    ViewsTables() = default;
    ViewsTables(const ViewsTables &) = delete;
    ViewsTables &operator=(const ViewsTables &) = delete;
    ~ViewsTables() { std::free(memory_); }

    bool Make(const RastImage &mask, unsigned views)
    {
        const size_t texels = static_cast<size_t>(mask.width) * mask.height;
        if (texels > kPairTableMax)
            return false;
        const size_t counts = (2 * static_cast<size_t>(mask.width) + 1) * mask.height;
        const size_t bytes = kRastViewsChunk * sizeof(WidePixel) +
                             texels * 3 * sizeof(WidePixel) + counts * sizeof(uint32_t) +
                             views * (sizeof(RastFastPlan) + sizeof(RastViewsLane)) + 64;
        memory_ = std::malloc(bytes);
        if (!memory_)
            return false;
        unsigned char *at = static_cast<unsigned char *>(memory_);
        at += (64 - reinterpret_cast<uintptr_t>(at) % 64) % 64;
        sum = reinterpret_cast<WidePixel *>(at);
        texels_ = sum + kRastViewsChunk;
        pairs_ = texels_ + texels;
        plans = reinterpret_cast<RastFastPlan *>(pairs_ + 2 * texels);
        lanes = reinterpret_cast<RastViewsLane *>(plans + views);
        nonZero_ = reinterpret_cast<uint32_t *>(lanes + views);
        width_ = mask.width;
        for (uint32_t r = 0; r < mask.height; ++r) {
            const unsigned char *p = mask.pixels + static_cast<ptrdiff_t>(r) * mask.stride;
            WidePixel *row = texels_ + static_cast<size_t>(r) * width_;
            for (uint32_t c = 0; c < width_; ++c, p += mask.bytes)
                mask.load(p, &row[c]);
            WidePixel *pair = pairs_ + 2 * static_cast<size_t>(r) * width_;
            uint32_t *count = nonZero_ + static_cast<size_t>(r) * (2 * width_ + 1);
            count[0] = 0;
            for (uint32_t c = 0; c < width_; ++c) {
                for (int k = 0; k < 2; ++k) {
                    const WidePixel &t = row[(c + k) & (width_ - 1)];
                    for (int l = 0; l < 4; ++l)
                        pair[2 * c + k].lane[l] = static_cast<uint16_t>(t.lane[l] >> 1);
                }
                const WidePixel &t = row[c];
                count[c + 1] = count[c] + ((t.lane[0] | t.lane[1] | t.lane[2]) != 0 ? 1 : 0);
            }
            for (uint32_t c = 0; c < width_; ++c)
                count[width_ + c + 1] = count[width_ + c] + (count[c + 1] - count[c]);
        }
        return true;
    }

    const WidePixel *Texels(uint32_t row) const { return texels_ + static_cast<size_t>(row) * width_; }
    const WidePixel *Pairs(uint32_t row) const { return pairs_ + 2 * static_cast<size_t>(row) * width_; }
    const uint32_t *NonZero(uint32_t row) const
    {
        return nonZero_ + static_cast<size_t>(row) * (2 * width_ + 1);
    }

    WidePixel *sum = nullptr;
    RastFastPlan *plans = nullptr;
    RastViewsLane *lanes = nullptr;

private:
    void *memory_ = nullptr;
    WidePixel *texels_ = nullptr, *pairs_ = nullptr;
    uint32_t *nonZero_ = nullptr;
    uint32_t width_ = 0;
};

// Draws every call after the other.
int DrawEach(const RastCall *calls, unsigned count)
{
    for (unsigned k = 0; k < count; ++k)
        if (!RastDraw(calls[k]))
            return 0;
    return 1;
}

// The columns past a block's lowest first tap that its taps may read, at
// the step step; more than mask when every block must take the view.
uint32_t BlockSpan(uint64_t step, uint32_t mask)
{
    const int64_t s = static_cast<int64_t>(step);
    const uint64_t size = s < 0 ? 0 - step : step;
    if (size >> 16 > mask)
        return mask + 1;
    const uint64_t span = ((0xFFFF + (kRastViewsBlock - 1) * size) >> 16) + 1;
    return span > mask ? mask + 1 : static_cast<uint32_t>(span);
}

// Sets up row row's lanes; false when a view's mask is not sampled along
// one mask row (*failed after a failed sampler set-up).
bool RowLanes(const RastCall *calls, unsigned count, ViewsTables *t, int64_t row, bool *failed)
{
    for (unsigned k = 0; k < count; ++k) {
        GridSampler g;
        if (!RastFastRowSampler(calls[k], t->plans[k], row, &g)) {
            *failed = true;
            return false;
        }
        if ((g.variant != kGridNearest && g.variant != kGridLinearU) || g.dv != 0)
            return false;
        const uint32_t maskRow =
            static_cast<uint32_t>(GridIndex(g.tapV[0] + g.dv, g.vMask, g.vLast));
        RastViewsLane &lane = t->lanes[k];
        const RastImage &src = calls[k].src1;
        lane.src = RastFastRowSource(calls[k], t->plans[k], row);
        lane.format = src.format;
        lane.load = src.load;
        lane.bytes = src.bytes;
        lane.stride = src.stride;
        lane.linear = g.variant == kGridLinearU ? 1 : 0;
        lane.start = g.tapU[0] + g.du;
        lane.step = g.du;
        lane.pairs = t->Pairs(maskRow);
        lane.texels = t->Texels(maskRow);
        lane.nonZero = t->NonZero(maskRow);
        lane.span = BlockSpan(g.du, g.uMask);
    }
    return true;
}

// How far (16.16, signed) a position at the step step moves over period
// pixels, wrapped to the width of the mask.
int64_t Drift(uint64_t step, int period, uint32_t mask)
{
    const uint64_t wrap = static_cast<uint64_t>(mask + 1) << 16;
    const uint64_t d = (step * static_cast<uint64_t>(period)) & (wrap - 1);
    return d >= wrap / 2 ? static_cast<int64_t>(d) - static_cast<int64_t>(wrap)
                         : static_cast<int64_t>(d);
}

// The row's period: the fewest pixels after which view 0's mask position
// comes back to within a quarter texel (else the one that comes closest,
// if a chunk's pixels a period apart span at most a quarter of the mask),
// and every lane's drift over it; 0 when none pays.
int RowPeriod(RastViewsLane *lanes, unsigned count, uint32_t mask)
{
    int best = 0;
    uint64_t bestSize = ~uint64_t(0);
    for (int p = 2; p <= kRastViewsPeriodMax && 4 * p <= kRastViewsChunk; ++p) {
        const int64_t d = Drift(lanes[0].step, p, mask);
        const uint64_t size = d < 0 ? static_cast<uint64_t>(-d) : static_cast<uint64_t>(d);
        if (size < bestSize) {
            best = p;
            bestSize = size;
        }
        if (3 * size <= 0x4000)
            break;
    }
    for (unsigned k = 0; k < count && best > 0; ++k) {
        RastViewsLane &lane = lanes[k];
        lane.drift = Drift(lane.step, best, mask);
        const uint64_t size = lane.drift < 0 ? static_cast<uint64_t>(-lane.drift)
                                             : static_cast<uint64_t>(lane.drift);
        const uint64_t span = ((0xFFFF + (kRastViewsChunk / best) * size) >> 16) + 1;
        if (span > (mask + 1) / 4)
            best = 0;
    }
    return best;
}

// Row row of every view; false after recording a failed sampler set-up.
bool DrawRow(const RastCall *calls, unsigned count, ViewsTables *t, int64_t row,
             RastFastRowState *state)
{
    bool failed = false;
    if (!RowLanes(calls, count, t, row, &failed)) {
        if (failed)
            return false;
        for (unsigned k = 0; k < count; ++k)
            if (!RastFastRow(calls[k], t->plans[k], row, state))
                return false;
        return true;
    }
    const RastFastPlan &plan = t->plans[0];
    RastViewsRow r;
    r.dst = RastFastRowTarget(calls[0], plan, row);
    r.dstLayout = calls[0].dst.layout;
    r.count = static_cast<int>(plan.colEnd - plan.col0);
    r.views = static_cast<int>(count);
    r.lanes = t->lanes;
    r.mask = calls[0].src2.width - 1;
    r.comp = calls[0].comp;
    r.sum = t->sum;
    r.period = RowPeriod(t->lanes, count, r.mask);
    RastViewsRowRun(r);
    return true;
}

// Scaled views row by row: where every view's row covers the same pixels
// and its mask walks one mask row, source 1 is sampled along the row as the
// general path samples it and the samples go through the row loop as
// 64-bit views; other rows draw each view's row after the other.
class ScaledViews {
public:
    ScaledViews(const RastCall *calls, unsigned count, ViewsTables *t)
        : calls_(calls), count_(count), t_(t)
    {
    }
    ~ScaledViews()
    {
        for (unsigned k = 0; k < made_; ++k) {
            rows_[k].~RastGeneralRows();
            caches_[k].~RastRowCaches();
        }
        std::free(memory_);
    }
    ScaledViews(const ScaledViews &) = delete;
    ScaledViews &operator=(const ScaledViews &) = delete;

    // False when the views do not share their rows, take the box sampler,
    // or there is no room, and unless forced when the memory the call keeps
    // would cost more than it saves: nothing drawn.
    bool Make(bool force)
    {
        size_t widest = 0;
        int64_t rows = 0;
        {
            RastGeneralRows first(calls_[0]);
            widest = first.Widest();
            rows = first.rowEnd - first.row0;
        }
        // Every view keeps a row of samples and two of row blends (about 24
        // bytes a pixel) for the whole call, fresh pages where the call is a
        // band of a few rows. 1080p, bands of 16 rows, one thread: 32 views
        // 76 -> 60 ms, 64 views 137 -> 158 ms (against one call per view);
        // 64 views in one call for the whole picture 113 -> 89 ms.
        if (!force && static_cast<uint64_t>(count_) * widest > 4096 * static_cast<uint64_t>(rows))
            return false;
        const size_t bytes = count_ * (sizeof(RastGeneralRows) + sizeof(RastRowCaches) +
                                       sizeof(RastRowSamplers) + 2 * sizeof(int64_t)) +
                             count_ * widest * sizeof(WidePixel) + 64;
        memory_ = std::malloc(bytes);
        if (!memory_)
            return false;
        unsigned char *at = static_cast<unsigned char *>(memory_);
        at += (64 - reinterpret_cast<uintptr_t>(at) % 64) % 64;
        samples_ = reinterpret_cast<WidePixel *>(at);
        samplers_ = reinterpret_cast<RastRowSamplers *>(samples_ + count_ * widest);
        rows_ = reinterpret_cast<RastGeneralRows *>(samplers_ + count_);
        caches_ = reinterpret_cast<RastRowCaches *>(rows_ + count_);
        spans_ = reinterpret_cast<int64_t *>(caches_ + count_);
        widest_ = widest;
        for (; made_ < count_; ++made_) {
            new (&rows_[made_]) RastGeneralRows(calls_[made_]);
            new (&caches_[made_]) RastRowCaches(static_cast<uint32_t>(widest));
            const RastGeneralRows &r = rows_[made_];
            if (r.box || r.row0 != rows_[0].row0 || r.rowEnd != rows_[0].rowEnd ||
                r.Widest() != widest) {
                ++made_;
                return false;
            }
        }
        return true;
    }

    int Draw()
    {
        const RastImage &dst = calls_[0].dst;
        const size_t widest = widest_;
        for (int64_t row = rows_[0].row0; row < rows_[0].rowEnd; ++row) {
            unsigned char *dstRow = dst.pixels + static_cast<ptrdiff_t>(row) * dst.stride;
            bool same = true;
            for (unsigned k = 0; k < count_; ++k) {
                uint32_t failed = 0;
                int64_t *span = &spans_[2 * k];
                if (!rows_[k].Row(row, &span[0], &span[1], &samplers_[k], &failed)) {
                    if (TraceCheck(ZU_ERR_FAILED, kSrcZuRast, kRastGeneralSamplerLine, failed))
                        return 0;
                    span[1] = 0;
                }
                const GridSampler &g = samplers_[k].grid2;
                same = same && span[1] > 0 && span[0] == spans_[0] && span[1] == spans_[1] &&
                       static_cast<size_t>(span[1]) <= widest && span[1] <= 0x7FFFFFFF &&
                       (g.variant == kGridNearest || g.variant == kGridLinearU) && g.dv == 0;
            }
            if (same) {
                Together(dstRow + static_cast<ptrdiff_t>(spans_[0]) * dst.bytes,
                         static_cast<int>(spans_[1]), widest);
                continue;
            }
            for (unsigned k = 0; k < count_; ++k)
                if (spans_[2 * k + 1] > 0)
                    RastGeneralRowDraw(calls_[k], &samplers_[k], &caches_[k], &buf_,
                                       dstRow + static_cast<ptrdiff_t>(spans_[2 * k]) * dst.bytes,
                                       spans_[2 * k + 1]);
        }
        return 1;
    }

private:
    void Together(unsigned char *d, int n, size_t widest)
    {
        for (unsigned k = 0; k < count_; ++k) {
            WidePixel *out = &samples_[k * widest];
            RastRowSamplers &s = samplers_[k];
            for (int done = 0; done < n; done += kRastRun)
                GridSampleRunRows(&s.grid1, &caches_[k].grid, done / kRastRun, out + done,
                                  n - done < kRastRun ? n - done : kRastRun);
            const GridSampler &g = s.grid2;
            const uint32_t maskRow =
                static_cast<uint32_t>(GridIndex(g.tapV[0] + g.dv, g.vMask, g.vLast));
            RastViewsLane &lane = t_->lanes[k];
            lane.src = reinterpret_cast<const unsigned char *>(out);
            lane.format = PxfBgra64;
            lane.load = LoadPxfBgra64;
            lane.bytes = 8;
            lane.stride = 0;
            lane.linear = g.variant == kGridLinearU ? 1 : 0;
            lane.start = g.tapU[0] + g.du;
            lane.step = g.du;
            lane.pairs = t_->Pairs(maskRow);
            lane.texels = t_->Texels(maskRow);
            lane.nonZero = t_->NonZero(maskRow);
            lane.span = BlockSpan(g.du, g.uMask);
        }
        RastViewsRow r;
        r.dst = d;
        r.dstLayout = calls_[0].dst.layout;
        r.count = n;
        r.views = static_cast<int>(count_);
        r.lanes = t_->lanes;
        r.mask = calls_[0].src2.width - 1;
        r.comp = calls_[0].comp;
        r.sum = t_->sum;
        r.period = RowPeriod(t_->lanes, count_, r.mask);
        RastViewsRowRun(r);
    }

    const RastCall *calls_;
    unsigned count_;
    ViewsTables *t_;
    void *memory_ = nullptr;
    unsigned made_ = 0;          // rows and caches made
    size_t widest_ = 0;
    WidePixel *samples_ = nullptr;   // per view widest samples of source 1
    RastRowSamplers *samplers_ = nullptr;
    RastGeneralRows *rows_ = nullptr;
    RastRowCaches *caches_ = nullptr;
    int64_t *spans_ = nullptr;   // per view its row's first pixel and count
    RastRunBuffers buf_;
};

// The calls together row by row where they allow it; else each after the
// other.
int DrawViews(const RastCall *calls, unsigned count)
{
    const RastCall &first = calls[0];
    bool together = first.comp.blend == kBlendAdd && IsWide(first.dst.format);
    // The row loop pays where a vector loop adds every view and there are
    // enough views for its own passes over the row (the destination in and
    // out, the lowest bits cleared) to cost less than the views it skips;
    // the reference level, other formats and fewer views draw the views one
    // after the other (1080p, one thread: 4 views 4.96 ms against 4.23,
    // 9 views 7.3 against 9.2).
    bool pays = RastLevelInUse() != kRastReference && count >= kFewestTogether;
    // Views that are all scaled are sampled along each row first, so any
    // format of theirs goes through the vector loops.
    bool scaled = together;
    for (unsigned k = 0; k < count && scaled; ++k)
        scaled = !RastFastPathApplies(calls[k].quad);
    if (scaled && ((RastLevelInUse() != kRastReference && count >= kFewestTogether) ||
                   gAlwaysTogether)) {
        ViewsTables t;
        if (!t.Make(first.src2, count))
            return DrawEach(calls, count);
        ScaledViews views(calls, count, &t);
        if (!views.Make(gAlwaysTogether))
            return DrawEach(calls, count);
        return views.Draw();
    }
    for (unsigned k = 0; k < count && together; ++k) {
        together = RastFastPathApplies(calls[k].quad);
        pays = pays && VectorFormat(calls[k].src1.format);
    }
    if (!together || (!pays && !gAlwaysTogether))
        return DrawEach(calls, count);
    ViewsTables t;
    if (!t.Make(first.src2, count))
        return DrawEach(calls, count);
    for (unsigned k = 0; k < count; ++k) {
        if (!RastFastPlanMake(calls[k], &t.plans[k]))
            return DrawEach(calls, count);
        const RastFastPlan &a = t.plans[0], &b = t.plans[k];
        if (a.row0 != b.row0 || a.rowEnd != b.rowEnd || a.col0 != b.col0 ||
            a.colEnd != b.colEnd || b.colEnd - b.col0 > 0x7FFFFFFF)
            return DrawEach(calls, count);
    }
    RastFastRowState state;
    for (int64_t row = t.plans[0].row0; row < t.plans[0].rowEnd; ++row)
        if (!DrawRow(calls, count, &t, row, &state))
            return 0;
    return 1;
}

}  // namespace

void RastViewsAlwaysTogether(bool on) { gAlwaysTogether = on; }

}  // namespace zu

using namespace zu;

extern "C" ZUAPI int ZUCALL ZuRastViews(unsigned int width, unsigned int height,
                                        PixelFormat format, void *pixels, int stride,
                                        const float *quad, unsigned int count,
                                        const ZuRastView *views, unsigned int widthMask,
                                        unsigned int heightMask, PixelFormat formatMask,
                                        const void *pixelsMask, int strideMask,
                                        unsigned int flags)
{
    // As in ZuRastQuad: single-precision set-up on every build.
    ScopedX87Double precision;
    const RastSource mask = {widthMask, heightMask, formatMask, pixelsMask, strideMask, nullptr};
    uint32_t failed = 0;
    if (count > kRastViewsCountMax || (count > 0 && views == nullptr))
        failed = 7;
    RastCall *calls = nullptr;
    if (failed == 0) {
        // The destination and the mask are checked even without views.
        RastCall probe;
        failed = RastCallSetup(&probe, width, height, format, pixels, stride, quad,
                               RastSource{0, 0, 0, nullptr, 0, nullptr}, mask, flags);
    }
    if (failed == 0 && count > 0) {
        calls = static_cast<RastCall *>(std::malloc(count * sizeof(RastCall)));
        if (calls == nullptr) {
            // No room for the calls: each view is checked and drawn alone.
            for (unsigned k = 0; k < count && failed == 0; ++k) {
                RastCall call;
                const ZuRastView &v = views[k];
                RastSource s2 = mask;
                s2.quad = v.maskQuad;
                failed = RastCallSetup(&call, width, height, format, pixels, stride, quad,
                                       RastSource{v.width, v.height, v.format, v.pixels,
                                                  v.stride, v.quad},
                                       s2, flags);
            }
            if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuRast, kRastViewsArgumentLine, failed))
                return 0;
            for (unsigned k = 0; k < count; ++k) {
                const ZuRastView &v = views[k];
                if (!ZuRastQuad(width, height, format, pixels, stride, quad, v.width, v.height,
                                v.format, v.pixels, v.stride, v.quad, widthMask, heightMask,
                                formatMask, pixelsMask, strideMask, v.maskQuad, flags))
                    return 0;
            }
            return 1;
        }
        for (unsigned k = 0; k < count && failed == 0; ++k) {
            const ZuRastView &v = views[k];
            RastSource s2 = mask;
            s2.quad = v.maskQuad;
            failed = RastCallSetup(&calls[k], width, height, format, pixels, stride, quad,
                                   RastSource{v.width, v.height, v.format, v.pixels, v.stride,
                                              v.quad},
                                   s2, flags);
        }
    }
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuRast, kRastViewsArgumentLine, failed)) {
        std::free(calls);
        return 0;
    }
    if (count == 0)
        return 1;
    // One pair table serves every view: the mask and the destination corners
    // are the same in each call.
    GridPairTable pairs;
    if (RastPairsBuild(&calls[0], &pairs))
        for (unsigned k = 1; k < count; ++k)
            calls[k].pairs2 = &pairs;
    const int ok = DrawViews(calls, count);
    std::free(calls);
    return ok;
}
