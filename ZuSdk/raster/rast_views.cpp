// ZuRastViews: argument checks, then row by row either every view through
// the row loop that reads only the views reaching each sub-pixel, or, where
// a row's views do not walk the mask alike, each view's own one-to-one row;
// calls whose views do not map one to one draw the views one after the
// other.
#include "raster/rast_views.h"

#include <cstdlib>
#include <cstring>

#include "diag/trace.h"
#include "platform/fpu_precision.h"
#include "raster/rast_kernels.h"
#include "raster/sampler.h"
#include "raster/sampler_grid_taps.h"

namespace zu {
namespace {

constexpr unsigned kRastViewsCountMax = 65536;

// A view that reaches a pixel costs the row loop about this many times what
// one view costs the one-to-one path's streaming loops per pixel (their
// mask samples come from the pair table eight pixels at a time, the row
// loop's one pixel at a time from a different view each): the row loop pays
// where fewer views than count / kReachCost reach the average pixel.
constexpr double kReachCost = 6.0;

bool gAlwaysTogether = false;

bool IsWide(PixelFormat f) { return f == PxfBgra64 || f == PxfRgba64 || f == PxfArgb64; }

// Memory the rows share: per mask texel its load, its halved pair and
// whether it or one of the next two is other than 0 in a colour lane; per
// mask column the views that may reach it; per view its plan and row state.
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
        const size_t bytes = texels * 3 * sizeof(WidePixel) + mask.width * sizeof(uint64_t) +
                             texels + views * (sizeof(RastFastPlan) + sizeof(RastViewsLane) +
                                               2 * sizeof(uint32_t)) + 64;
        memory_ = std::malloc(bytes);
        if (!memory_)
            return false;
        unsigned char *at = static_cast<unsigned char *>(memory_);
        at += (64 - reinterpret_cast<uintptr_t>(at) % 64) % 64;
        texels_ = reinterpret_cast<WidePixel *>(at);
        pairs_ = texels_ + texels;
        reach = reinterpret_cast<uint64_t *>(pairs_ + 2 * texels);
        plans = reinterpret_cast<RastFastPlan *>(reach + mask.width);
        lanes = reinterpret_cast<RastViewsLane *>(plans + views);
        keys = reinterpret_cast<uint32_t *>(lanes + views);
        nonZero_ = reinterpret_cast<unsigned char *>(keys + 2 * views);
        width_ = mask.width;
        for (uint32_t r = 0; r < mask.height; ++r) {
            const unsigned char *p = mask.pixels + static_cast<ptrdiff_t>(r) * mask.stride;
            WidePixel *row = texels_ + static_cast<size_t>(r) * width_;
            for (uint32_t c = 0; c < width_; ++c, p += mask.bytes)
                mask.load(p, &row[c]);
            WidePixel *pair = pairs_ + 2 * static_cast<size_t>(r) * width_;
            unsigned char *nz = nonZero_ + static_cast<size_t>(r) * width_;
            for (uint32_t c = 0; c < width_; ++c) {
                for (int k = 0; k < 2; ++k) {
                    const WidePixel &t = row[(c + k) & (width_ - 1)];
                    for (int l = 0; l < 4; ++l)
                        pair[2 * c + k].lane[l] = static_cast<uint16_t>(t.lane[l] >> 1);
                }
                nz[c] = 0;
                for (uint32_t k = 0; k < 3; ++k) {
                    const WidePixel &t = row[(c + k) & (width_ - 1)];
                    nz[c] |= (t.lane[0] | t.lane[1] | t.lane[2]) != 0 ? 1 : 0;
                }
            }
        }
        return true;
    }

    const WidePixel *Texels(uint32_t row) const { return texels_ + static_cast<size_t>(row) * width_; }
    const WidePixel *Pairs(uint32_t row) const { return pairs_ + 2 * static_cast<size_t>(row) * width_; }

    // reach from every view's mask row and whole-column offset from view 0
    // (keys: row, offset per view), rebuilt only when they change.
    void Reach(unsigned views, const uint32_t *newKeys)
    {
        if (built_ && std::memcmp(keys, newKeys, 2 * views * sizeof(uint32_t)) == 0)
            return;
        if (keys != newKeys)
            std::memcpy(keys, newKeys, 2 * views * sizeof(uint32_t));
        built_ = true;
        std::memset(reach, 0, width_ * sizeof(uint64_t));
        reached = 0;
        const uint32_t m = width_ - 1;
        for (unsigned k = 0; k < views; ++k) {
            const unsigned char *nz = nonZero_ + static_cast<size_t>(keys[2 * k]) * width_;
            const uint32_t offset = keys[2 * k + 1];
            const uint64_t bit = uint64_t(1) << k;
            for (uint32_t c = 0; c < width_; ++c)
                if (nz[(c + offset) & m]) {
                    reach[c] |= bit;
                    ++reached;
                }
        }
    }

    uint64_t *reach = nullptr;
    RastFastPlan *plans = nullptr;
    RastViewsLane *lanes = nullptr;
    uint32_t *keys = nullptr;   // the keys reach was built from
    uint64_t reached = 0;       // bits set in reach

private:
    void *memory_ = nullptr;
    WidePixel *texels_ = nullptr, *pairs_ = nullptr;
    unsigned char *nonZero_ = nullptr;
    uint32_t width_ = 0;
    bool built_ = false;
};

// Draws every call after the other.
int DrawEach(const RastCall *calls, unsigned count)
{
    for (unsigned k = 0; k < count; ++k)
        if (!RastDraw(calls[k]))
            return 0;
    return 1;
}

// Sets up row row's lanes and keys; false when its views do not walk the
// mask alike (*failed after a failed sampler set-up).
bool RowLanes(const RastCall *calls, unsigned count, ViewsTables *t, int64_t row,
              GridSampler *g0, uint32_t *keys, bool *failed)
{
    for (unsigned k = 0; k < count; ++k) {
        GridSampler g;
        if (!RastFastRowSampler(calls[k], t->plans[k], row, &g)) {
            *failed = true;
            return false;
        }
        if (k == 0)
            *g0 = g;
        if ((g.variant != kGridNearest && g.variant != kGridLinearU) || g.dv != 0 ||
            g.du != g0->du)
            return false;
        const uint32_t maskRow =
            static_cast<uint32_t>(GridIndex(g.tapV[0] + g.dv, g.vMask, g.vLast));
        RastViewsLane &lane = t->lanes[k];
        lane.src = RastFastRowSource(calls[k], t->plans[k], row);
        lane.load = calls[k].src1.load;
        lane.bytes = calls[k].src1.bytes;
        lane.linear = g.variant == kGridLinearU ? 1 : 0;
        lane.delta = g.tapU[0] - g0->tapU[0];
        lane.pairs = t->Pairs(maskRow);
        lane.texels = t->Texels(maskRow);
        keys[2 * k] = maskRow;
        keys[2 * k + 1] = static_cast<uint32_t>(lane.delta >> 16) & g.uMask;
    }
    return true;
}

// Row row of every view; false after recording a failed sampler set-up.
bool DrawRow(const RastCall *calls, unsigned count, ViewsTables *t, int64_t row,
             RastFastRowState *state, uint32_t *keys)
{
    GridSampler g0;
    bool failed = false;
    if (!RowLanes(calls, count, t, row, &g0, keys, &failed)) {
        if (failed)
            return false;
        for (unsigned k = 0; k < count; ++k)
            if (!RastFastRow(calls[k], t->plans[k], row, state))
                return false;
        return true;
    }
    t->Reach(count, keys);
    const RastFastPlan &plan = t->plans[0];
    RastViewsRow r;
    r.dst = RastFastRowTarget(calls[0], plan, row);
    r.dstLayout = calls[0].dst.layout;
    r.count = static_cast<int>(plan.colEnd - plan.col0);
    r.views = static_cast<int>(count);
    r.lanes = t->lanes;
    r.reach = t->reach;
    r.start = g0.tapU[0] + g0.du;
    r.step = g0.du;
    r.mask = g0.uMask;
    r.comp = calls[0].comp;
    RastViewsRowRun(r);
    return true;
}

// The calls together row by row where they allow it; else each after the
// other.
int DrawViews(const RastCall *calls, unsigned count)
{
    const RastCall &first = calls[0];
    bool together = count <= static_cast<unsigned>(kRastViewsMax) &&
                    first.comp.blend == kBlendAdd && IsWide(first.dst.format);
    for (unsigned k = 0; k < count && together; ++k)
        together = RastFastPathApplies(calls[k].quad);
    ViewsTables t;
    if (!together || !t.Make(first.src2, count))
        return DrawEach(calls, count);
    for (unsigned k = 0; k < count; ++k) {
        if (!RastFastPlanMake(calls[k], &t.plans[k]))
            return DrawEach(calls, count);
        const RastFastPlan &a = t.plans[0], &b = t.plans[k];
        if (a.row0 != b.row0 || a.rowEnd != b.rowEnd || a.col0 != b.col0 ||
            a.colEnd != b.colEnd || b.colEnd - b.col0 > 0x7FFFFFFF)
            return DrawEach(calls, count);
    }
    uint32_t *keys = static_cast<uint32_t *>(std::malloc(2 * count * sizeof(uint32_t)));
    if (!keys)
        return DrawEach(calls, count);
    // Whether the row loop pays, judged from the first row's windows.
    GridSampler g0;
    bool failed = false;
    const RastImage &mask = first.src2;
    if (!gAlwaysTogether) {
        const bool alike = RowLanes(calls, count, &t, t.plans[0].row0, &g0, keys, &failed);
        if (alike)
            t.Reach(count, keys);
        if (!alike || static_cast<double>(t.reached) / mask.width * kReachCost > count) {
            std::free(keys);
            return DrawEach(calls, count);
        }
    }
    RastFastRowState state;
    int ok = 1;
    for (int64_t row = t.plans[0].row0; row < t.plans[0].rowEnd && ok; ++row)
        ok = DrawRow(calls, count, &t, row, &state, keys) ? 1 : 0;
    std::free(keys);
    return ok;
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
