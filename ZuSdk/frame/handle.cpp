// Reference counting, the handle's own lock and its named extension slots.
#include "frame/handle.h"

#include <cstring>

#include "diag/trace.h"
#include "frame/handle_checks.h"

using namespace zu;

// Keeps a shared object alive by counting its holders. Construction counts the creator as the
// first, ZuHandleDup adds one, and the ZuHandleDel that drops the last runs the destructor, which
// calls the destroy callbacks left in the extension slots. ZuHandleExt hands out those slots by
// name.
ZuHandle::ZuHandle() : magic(kHandleMagic), refCount(1), ext{}
{
    PlatLockInit(&lock);
}

ZuHandle::~ZuHandle()
{
    // The last slot is claimed first, so this runs the callbacks in claim order.
    for (int i = kHandleExtensions - 1; i >= 0; --i) {
        // The callbacks run while the magic and the lock are still intact, but the fields of a
        // derived class are already destroyed by then. A slot claimed without a callback is passed
        // over.
        if (ext[i].destroy != nullptr)
            ext[i].destroy(ext[i].data);
    }
    std::memset(ext, 0, sizeof ext);
    refCount = 0;
    magic = 0;
    PlatLockDelete(&lock);
}

namespace zu {

bool HandleValid(const ZuHandle *handle)
{
    return handle != nullptr && handle->magic >= kHandleMagic &&
           handle->magic <= kHandleMagicLast;
}

}  // namespace zu

extern "C" int ZUCALL ZuHandleDup(ZuHandle *handle)
{
    if (!HandleValid(handle))
        return 0;
    return PlatAtomicAdd(&handle->refCount, 1);
}

extern "C" int ZUCALL ZuHandleDel(ZuHandle *handle)
{
    if (!HandleValid(handle))
        return 0;
    int32_t before = PlatAtomicAdd(&handle->refCount, -1);
    // The test uses the count from before the subtraction: 2 leaves one holder and the object
    // stays, 1 means this was the last.
    if (before == 1)
        delete handle;
    return before;
}

namespace {

uint32_t HandleCheck(const ZuHandle *handle)
{
    if (handle == nullptr)
        return 1;
    return HandleValid(handle) ? 0 : 2;
}

}  // namespace

extern "C" int ZUCALL ZuHandleUse(ZuHandle *handle, int enter)
{
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuHandle, kHandleUseArguments, HandleCheck(handle)))
        return 0;
    // Each enter needs a matching call with 0, which releases the lock.
    if (enter != 0)
        PlatLockEnter(&handle->lock);
    else
        PlatLockLeave(&handle->lock);
    return 1;
}

extern "C" int ZUCALL ZuHandleExt(ZuHandle *handle, const char *name, size_t **data,
                                  HandleExtensionDestroy **destroy)
{
    uint32_t result = HandleCheck(handle);
    if (result == 0 && name == nullptr)
        result = 3;
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuHandle, kHandleExtArguments, result))
        return 0;

    // Slots are claimed from the top, so the first free slot means a new name.
    HandleExtension *slot = nullptr;
    // The first name gets slot 3, the next new one slot 2; with all four taken, a fifth name finds
    // no slot and the call fails.
    for (int i = kHandleExtensions - 1; i >= 0 && slot == nullptr; --i) {
        HandleExtension &candidate = handle->ext[i];
        if (candidate.name == nullptr) {
            // Only the pointer is kept, and later searches compare against its text, so the string
            // must outlive the handle.
            candidate.name = name;
            slot = &candidate;
        } else if (candidate.name == name || std::strcmp(candidate.name, name) == 0) {
            slot = &candidate;
        }
    }
    if (slot == nullptr) {
        TraceFail(ZU_ERR_FAILED, kSrcZuHandle, kHandleExtFailed, "failed");
        return 0;
    }
    // Both results point into the handle itself, so they end with it.
    if (data != nullptr)
        *data = &slot->data;
    if (destroy != nullptr)
        *destroy = &slot->destroy;
    return 1;
}
