// ZuDisNew and ZuDis2NewT: display handles from the catalogue or from a
// caller's record.
#include <new>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "display/display_checks.h"
#include "display/catalogue.h"
#include "display/catalogue_types.h"
#include "display/display_handle.h"

using namespace zu;

// A positive selector names an installed type, any other a configured display. The lock is held to
// the end because the references into the catalogue are read until the handle is filled. Each
// failure after the allocation deletes the handle before returning null.
extern "C" ZuHandle *ZUCALL ZuDisNew(int selector)
{
    CatalogueLock lock;
    DisplayHandle *handle = new (std::nothrow) DisplayHandle;
    if (TraceCheck(ZU_ERR_MEMORY, kSrcZuDis, kDisNewMemory, handle == nullptr))
        return nullptr;
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuDis, kDisNewLoad, !LoadCatalogue(false))) {
        delete handle;
        return nullptr;
    }
    if (selector > 0) {
        uint32_t number = static_cast<uint32_t>(selector);
        if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisNewTypeNumber, number > CatalogueTypeCount())) {
            delete handle;
            return nullptr;
        }
        const DisplayType &type = CatalogueType(number);
        handle->type = number;
        // A bare type has no configured usage, so distance and centering come from the record's
        // defaults.
        handle->usage = DisplayUsage{-1, -1, type.defaultDistance, type.defaultCentering};
        return handle;
    }
    // 0 and -1 select configured display 0, -2 display 1, and so on.
    uint32_t index = selector == 0 ? 0 : static_cast<uint32_t>(-1 - int64_t(selector));
    // Selector -3 gives index 2 and needs at least three configured displays; with none
    // configured, even 0 fails here.
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisNewEntryIndex, index >= CatalogueEntryCount())) {
        delete handle;
        return nullptr;
    }
    const DisplayEntry &entry = CatalogueEntry(index);
    handle->type = entry.type;
    // Copied as it stands: the parser has already replaced zero distance and centering by the
    // type's defaults.
    handle->usage = DisplayUsage{entry.desktopX, entry.desktopY, entry.viewDistance,
                                 entry.centering};
    return handle;
}

// Works without the catalogue and its lock. Slot 0 is written only after the checks and the
// allocation have succeeded, so a failed call leaves the record that existing type-0 handles read
// unchanged.
extern "C" ZuHandle *ZUCALL ZuDis2NewT(const DisplayType *type, const DisplayUsage *usage)
{
    bool valid = type != nullptr && usage != nullptr && DisplayTypeMagicValid(type);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisNewTypeInvalid, !valid))
        return nullptr;
    DisplayHandle *handle = new (std::nothrow) DisplayHandle;
    if (TraceCheck(ZU_ERR_MEMORY, kSrcZuDis, kDisNewTypeMemory, handle == nullptr))
        return nullptr;
    // Every type-0 handle reads the newest record of the shared slot.
    TypeRecordWrite(0, *type);
    handle->type = 0;
    handle->usage = *usage;
    // The defaults come from the caller's record, not from slot 0, which a concurrent call may
    // have replaced by now.
    if (handle->usage.viewDistance == 0)
        handle->usage.viewDistance = type->defaultDistance;
    if (handle->usage.centering == 0)
        handle->usage.centering = type->defaultCentering;
    return handle;
}
