// Width collection and lookup of the view mask.
#include "mask/mask_widths.h"

#include <cmath>

#include "platform/fpu_precision.h"

namespace zu {

// Binary search over the half-open range l to r, so the table must already be ascending. Returns
// the first probed entry within the tolerance, which need not be the nearest. For 0.25 in {0.1,
// 0.2495, 0.5}, the first probe is index 1, and 0.2495 lies between 0.249 and 0.251, so 1 is
// returned.
int32_t FindWidth(float value, const float *table, int32_t count)
{
    const float lo = RoundF(static_cast<float>(value - kMaskWidthTolerance));
    const float hi = RoundF(static_cast<float>(value + kMaskWidthTolerance));
    int32_t l = 0;
    int32_t r = count;
    while (l < r) {
        const int32_t m = l + (r - l) / 2;
        if (hi < table[m])
            r = m;
        else if (lo <= table[m])
            return m;
        else
            l = m + 1;
    }
    return -1;
}

namespace {

// Scans linearly because widths is still in order of appearance. Only kept widths count: after
// 0.5, 0.5008 is dropped but 0.5016 is kept.
bool AlreadyCollected(float w, const float *widths, int32_t count)
{
    for (int32_t j = 0; j < count; ++j) {
        if (std::fabs(static_cast<double>(w) - widths[j]) < kMaskWidthTolerance)
            return true;
    }
    return false;
}

}  // namespace

WidthCollect CollectWidths(uint32_t listCount, const uint32_t *counts,
                           const float *const *lists, float *widths,
                           int32_t capacity, int32_t *count)
{
    // Starts from the caller's *count, which must be set beforehand.
    int32_t n = *count;
    WidthCollect result = WidthCollect::kOk;
    for (uint32_t k = 0; k < listCount && result == WidthCollect::kOk; ++k) {
        const uint32_t windows = counts[k];
        if (windows == 0)
            continue;
        const float *list = lists[k];
        if (list == nullptr) {
            result = WidthCollect::kNullList;
            break;
        }
        for (uint32_t i = 0; i < windows; ++i) {
            const float w = RoundF(ClampPhase(list[i + 1]) - ClampPhase(list[i]));
            // The negated test also catches NaN. Duplicates are dropped before the capacity check,
            // so a full table still accepts repeated widths.
            if (!(w >= 0.0f) || AlreadyCollected(w, widths, n))
                continue;
            if (n >= capacity) {
                result = WidthCollect::kTooMany;
                break;
            }
            widths[n++] = w;
        }
    }
    *count = n;
    return result;
}

// Insertion sort in place, giving the order FindWidth relies on.
void SortWidths(float *widths, int32_t count)
{
    for (int32_t i = 1; i < count; ++i) {
        const float w = widths[i];
        int32_t j = i;
        for (; j > 0 && widths[j - 1] > w; --j)
            widths[j] = widths[j - 1];
        widths[j] = w;
    }
}

}  // namespace zu
