// ZuDisMaskGet: collects the caller's window widths, builds the mask texture
// through the caller's lock and unlock callbacks (or reuses the one it built
// before) and stores the mask phases at the caller's corner points.
#include <cstddef>
#include <cstdint>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "display/display_checks.h"
#include "display/catalogue_types.h"
#include "display/display_handle.h"
#include "mask/mask_fill.h"
#include "mask/mask_geometry.h"
#include "mask/mask_widths.h"
#include "platform/fpu_precision.h"
#include "raster/pixel_format.h"

using namespace zu;

namespace {

struct MaskCallbacks {
    ZuDisMaskLock lock;
    void *lockContext;
    ZuDisMaskUnlock unlock;
    void *unlockContext;
};

uint32_t ResolveDistance(const DisplayHandle &h, const DisplayType &t, uint32_t word)
{
    const uint32_t d = word & kDistanceBits;
    if (d == 0)
        return h.usage.viewDistance;
    if (d == 1)
        return t.defaultDistance;
    return d;
}

// True when the mask has a row for every window of the lists (checked by
// CollectWidths). Every window, not only the collected widths: a window that
// was counted as one with a collected width may still lie farther than the
// tolerance from the mask row that width found, and would then have no row.
bool AllWindowsPresent(const DisplayHandle &h, uint32_t listCount, const uint32_t *counts,
                       const float *const *lists)
{
    for (uint32_t k = 0; k < listCount; ++k) {
        for (uint32_t i = 0; i < counts[k]; ++i) {
            const float w = RoundF(ClampPhase(lists[k][i + 1]) - ClampPhase(lists[k][i]));
            if (w >= 0.0f && FindWidth(w, h.widths, h.widthCount) < 0)
                return false;
        }
    }
    return true;
}

// Locks the texture, fills rows 0 to count - 1 of h.widths into it and
// unlocks it. False after a recorded failure.
bool BuildTexture(DisplayHandle &h, const DisplayType &t, uint32_t key, int32_t count,
                  const MaskGeometry &geometry, const MaskCallbacks &cb)
{
    const MaskLayout layout = MaskLayoutFromCode(t.maskCodes[MaskVariant(key)]);
    const int32_t rows = MaskRowCount(count, (key & kDistancePowerOfTwo) != 0);

    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisMaskGetCallbacks,
                   cb.lock == nullptr || cb.unlock == nullptr ? 1 : 0))
        return false;
    PixelFormat format = layout.format;
    void *bits = nullptr;
    int pitch = 0;
    if (TraceCheck(ZU_ERR_CALLBACK, kSrcZuDis, kDisMaskGetLock,
                   cb.lock(cb.lockContext, 0, layout.width, static_cast<unsigned>(rows),
                           &format, &bits, &pitch) == 0 ? 1 : 0))
        return false;
    // A lock that reports success without a buffer cannot be written to.
    if (bits == nullptr) {
        TraceCheck(ZU_ERR_CALLBACK, kSrcZuDis, kDisMaskGetLock, 2);
        cb.unlock(cb.unlockContext, 0, 1);
        return false;
    }
    const PixelLayout *pixelLayout = FindPixelLayout(format);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisMaskGetFormat, pixelLayout == nullptr ? 1 : 0)) {
        cb.unlock(cb.unlockContext, 0, 1);
        return false;
    }

    // bits is the lowest address; with a negative pitch row 0 is the highest.
    unsigned char *first = static_cast<unsigned char *>(bits);
    if (pitch < 0)
        first += static_cast<ptrdiff_t>(rows - 1) * -static_cast<ptrdiff_t>(pitch);
    const SubPixelOffsets offsets = {t.redOffsetX, t.redOffsetY, t.blueOffsetX, t.blueOffsetY};
    const MaskFillPlan plan = MaskFillPrepare(layout.width, count, h.widths, geometry, offsets,
                                              layout.footprint, format, *pixelLayout);
    MaskFill(plan, first, pitch);

    if (TraceCheck(ZU_ERR_CALLBACK, kSrcZuDis, kDisMaskGetUnlock,
                   cb.unlock(cb.unlockContext, 0, 0) == 0 ? 1 : 0))
        return false;
    h.maskRows = rows;
    h.maskKey = key;
    return true;
}

// Everything between the handle check and the release of an old texture.
// Returns the result; *newCount is the width count the handle keeps.
int MaskGet(DisplayHandle &h, const float *corners, uint32_t listCount, const uint32_t *counts,
            const float *const *lists, const MaskCallbacks &cb, uint32_t word,
            int32_t *newCount)
{
    *newCount = 0;
    if (listCount == 0)
        return 1;

    DisplayType t;
    TypeRecordRead(h.type, &t);
    const uint32_t distance = ResolveDistance(h, t, word);
    const uint32_t key = (word & ~kDistanceBits) | (distance & kDistanceBits);

    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisMaskGetLists,
                   counts == nullptr || lists == nullptr ? 1 : 0))
        return 0;
    float collected[kMaskWidthsMax];
    int32_t count = 0;
    const WidthCollect c = CollectWidths(listCount, counts, lists, collected, kMaskWidthsMax,
                                         &count);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisMaskGetNullList, c == WidthCollect::kNullList ? 1 : 0) ||
        TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisMaskGetTooMany, c == WidthCollect::kTooMany ? 1 : 0))
        return 0;
    if (count == 0)
        return 1;

    MaskGeometry geometry;
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuDis, kDisMaskGetGeometry,
                   MaskGeometryCompute(t, distance, &geometry) ? 0 : 1))
        return 0;

    const bool reuse = h.widthCount != 0 && h.maskKey == key &&
                       AllWindowsPresent(h, listCount, counts, lists);
    if (!reuse) {
        for (int32_t i = 0; i < count; ++i)
            h.widths[i] = collected[i];
        SortWidths(h.widths, count);
        if (!BuildTexture(h, t, key, count, geometry, cb))
            return 0;
    }

    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisMaskGetCorners, corners == nullptr ? 1 : 0))
        return 0;
    const uint32_t width = MaskLayoutFromCode(t.maskCodes[MaskVariant(h.maskKey)]).width;
    MaskCornerPhases(h.usage.centering, t.elementGap < 0.0f, width, geometry, corners,
                     h.cornerPhase);
    *newCount = reuse ? h.widthCount : count;
    return 1;
}

}  // namespace

extern "C" int ZUCALL ZuDisMaskGet(ZuHandle *handle, const float *corners, unsigned int listCount,
                                   const unsigned int *counts, const float *const *lists,
                                   ZuDisMaskLock lock, void *lockContext, ZuDisMaskUnlock unlock,
                                   void *unlockContext, unsigned int distance)
{
    DisplayHandle *h = AsDisplayHandle(handle);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisMaskGetHandle, h == nullptr ? 1 : 0))
        return 0;
    const MaskCallbacks cb = {lock, lockContext, unlock, unlockContext};
    int32_t newCount = 0;
    const int result = MaskGet(*h, corners, listCount, counts, lists, cb, distance, &newCount);
    // A call that ends without a mask gives the old texture back.
    if (h->widthCount != 0 && newCount == 0 && lock != nullptr)
        lock(lockContext, 0, 0, 0, nullptr, nullptr, nullptr);
    h->widthCount = newCount;
    return result;
}
