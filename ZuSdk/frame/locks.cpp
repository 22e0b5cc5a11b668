// The two global recursive locks offered to hosts.
#include "ZuSdk.h"
#include "frame/process.h"

using namespace zu;

extern "C" void ZUCALL ZuLockEnter(unsigned int mask)
{
    if (mask & ZU_LOCK_LOG)
        PlatLockEnter(&zuLocks[kLogLock]);
    // Taken second, so two threads passing mask 3 cannot each hold one lock while waiting for the
    // other.
    if (mask & ZU_LOCK_CATALOG)
        PlatLockEnter(&zuLocks[kCatalogLock]);
}

// Name only locks the calling thread still holds; each call undoes one enter.
extern "C" void ZUCALL ZuLockLeave(unsigned int mask)
{
    if (mask & ZU_LOCK_CATALOG)
        PlatLockLeave(&zuLocks[kCatalogLock]);
    if (mask & ZU_LOCK_LOG)
        PlatLockLeave(&zuLocks[kLogLock]);
}
