// The object behind a display handle: a handle that names one slot of the
// display type table and carries how the display is used and the state of its
// view mask.
#pragma once

#include <cstdint>

#include "ZuSdk.h"
#include "frame/handle.h"

namespace zu {

constexpr int kMaskWidthsMax = 256;

}  // namespace zu

// The one class derived from ZuHandle. It owns nothing beyond the base object:
// destroying it is the base destruction (extension callbacks, then the lock).
struct DisplayHandle : ZuHandle {
    // Slot of the type table: 1 to the number of installed types for catalogue
    // types, 0 for a handle made from a caller's record. The handle keeps the
    // slot number, not a copy; read the record with zu::TypeRecordRead.
    uint32_t type = 0;
    DisplayUsage usage = {};
    uint32_t maskKey = 0;                    // distance word the mask was built for
    float cornerPhase[4] = {};               // mask phase at the four corner points
    int32_t widthCount = 0;                  // 0: the handle has no mask
    int32_t maskRows = 0;                    // rows of the current mask texture
    float widths[zu::kMaskWidthsMax] = {};   // window widths of the mask, ascending
};

namespace zu {

// The display handle behind handle, or null unless handle is non-null and
// carries exactly the display kind tag.
inline DisplayHandle *AsDisplayHandle(ZuHandle *handle)
{
    if (handle == nullptr || handle->magic != kHandleMagic)
        return nullptr;
    return static_cast<DisplayHandle *>(handle);
}

}  // namespace zu
