// The window widths of a view mask: collecting the distinct widths of the
// caller's phase lists and finding a width in the ascending table.
#pragma once

#include <cstdint>

namespace zu {

// Widths closer than this are one width, both when collecting and finding.
constexpr double kMaskWidthTolerance = 0.001;

// A phase boundary limited to one period: below 0 gives 0, above 1 gives 1
// (NaN stays NaN).
inline float ClampPhase(float b)
{
    if (b < 0.0f)
        return 0.0f;
    if (b > 1.0f)
        return 1.0f;
    return b;
}

// Index of an entry of the ascending table within the tolerance of value, or
// -1 (at once for count <= 0).
int32_t FindWidth(float value, const float *table, int32_t count);

enum class WidthCollect {
    kOk,
    kNullList,   // a list with a non-zero count is null
    kTooMany,    // more than capacity distinct widths
};

// Appends to widths (capacity entries) the distinct window widths of the
// lists, in order of first appearance: window i of list k spans boundaries i
// and i + 1, both clamped to 0..1. Negative and NaN widths are skipped, and so
// is a width within the tolerance of one collected before. *count receives
// the number collected so far also on failure.
WidthCollect CollectWidths(uint32_t listCount, const uint32_t *counts,
                           const float *const *lists, float *widths,
                           int32_t capacity, int32_t *count);

// Sorts count widths ascending.
void SortWidths(float *widths, int32_t count);

}  // namespace zu
