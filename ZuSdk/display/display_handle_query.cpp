// ZuDisInfo, ZuDis2Used, ZuDis2Type and ZuDis2Uset: reading and changing a
// display handle. None takes a lock; the type record is read as one whole snapshot.
#include <cstring>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "display/display_checks.h"
#include "display/catalogue_types.h"
#include "display/display_handle.h"

using namespace zu;

namespace {

// Copies at most limit characters of source and a terminator; bytes of the
// destination behind the terminator are left alone.
void CopyText(char *destination, const char *source, size_t limit)
{
    // The limit is tested before the character, so source[limit] is never read and a field without
    // a terminator is cut there. The destination needs limit + 1 bytes: with limit 3, "abcd"
    // becomes "abc" and its terminator.
    size_t length = 0;
    while (length < limit && source[length] != '\0')
        ++length;
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

}  // namespace

// Returns the handle's type slot. A 0 can mean a rejected handle, but also a valid one made from a
// caller's record, whose slot is 0.
extern "C" int ZUCALL ZuDisInfo(ZuHandle *handle, DisplayInfo *info)
{
    DisplayHandle *display = AsDisplayHandle(handle);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisInfoHandle, display == nullptr))
        return 0;
    // A null info is accepted: the caller then gets just the slot number.
    if (info != nullptr) {
        DisplayType type;
        TypeRecordRead(display->type, &type);
        CopyText(info->name, type.name, sizeof info->name - 1);
        CopyText(info->shortText, type.shortText, sizeof info->shortText - 1);
        info->desktopX = display->usage.desktopX;
        info->desktopY = display->usage.desktopY;
        info->resolutionX = type.resolutionX;
        info->resolutionY = type.resolutionY;
        info->refreshRate = type.refreshRate;
        info->viewDistance = display->usage.viewDistance;
        info->defaultDistance = type.defaultDistance;
    }
    return static_cast<int>(display->type);
}

// As in ZuDisInfo, a null output is no error and a return of 0 is ambiguous.
extern "C" int ZUCALL ZuDis2Used(ZuHandle *handle, DisplayUsage *usage)
{
    DisplayHandle *display = AsDisplayHandle(handle);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisUsedHandle, display == nullptr))
        return 0;
    if (usage != nullptr)
        *usage = display->usage;
    return static_cast<int>(display->type);
}

extern "C" int ZUCALL ZuDis2Type(ZuHandle *handle, DisplayType *type)
{
    DisplayHandle *display = AsDisplayHandle(handle);
    // The handle is tested first, so 1 is reported even when both arguments are bad.
    uint32_t result = display == nullptr ? 1 : type == nullptr ? 2 : 0;
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisTypeArguments, result))
        return 0;
    DisplayType record;
    TypeRecordRead(display->type, &record);
    *type = record;
    return 1;
}

extern "C" int ZUCALL ZuDis2Uset(ZuHandle *handle, const DisplayUsage *usage)
{
    DisplayHandle *display = AsDisplayHandle(handle);
    uint32_t result = display == nullptr ? 1 : usage == nullptr ? 2 : 0;
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisUsetArguments, result))
        return 0;
    // A viewDistance of 0 keeps the current distance and 1 selects the type's default, so neither
    // can be set as a distance. With 600 in the handle, 0 leaves 600 and 700 stores 700.
    uint32_t distance = display->usage.viewDistance;
    if (usage->viewDistance == 1) {
        DisplayType type;
        TypeRecordRead(display->type, &type);
        distance = type.defaultDistance;
    } else if (usage->viewDistance != 0) {
        distance = usage->viewDistance;
    }
    // Position and centering have no such special values: they are replaced on every successful
    // call, zeros included.
    display->usage = DisplayUsage{usage->desktopX, usage->desktopY, distance, usage->centering};
    return 1;
}
