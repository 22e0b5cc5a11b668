// Thread-local slot, recursive lock, atomics and tick count on Win32.
#include <windows.h>

#include <new>

#include "platform/platform.h"

namespace zu {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(PlatLock::opaque), "lock storage too small");

// The loader's thread detach reaches the library through DllMain, so no slot
// needs a destructor of its own.
uint32_t PlatTlsAlloc(PlatTlsEnd) { return TlsAlloc(); }

void PlatTlsFree(uint32_t slot)
{
    if (slot != kNoTlsSlot)
        TlsFree(slot);
}

void *PlatTlsGet(uint32_t slot) { return slot == kNoTlsSlot ? nullptr : TlsGetValue(slot); }

bool PlatTlsSet(uint32_t slot, void *value)
{
    return slot != kNoTlsSlot && TlsSetValue(slot, value) != 0;
}

static CRITICAL_SECTION *Section(PlatLock *lock)
{
    return reinterpret_cast<CRITICAL_SECTION *>(lock->opaque);
}

void PlatLockInit(PlatLock *lock) { InitializeCriticalSection(new (lock->opaque) CRITICAL_SECTION); }
void PlatLockDelete(PlatLock *lock) { DeleteCriticalSection(Section(lock)); }
void PlatLockEnter(PlatLock *lock) { EnterCriticalSection(Section(lock)); }
void PlatLockLeave(PlatLock *lock) { LeaveCriticalSection(Section(lock)); }

int32_t PlatAtomicAdd(volatile int32_t *target, int32_t delta)
{
    return InterlockedExchangeAdd(reinterpret_cast<volatile LONG *>(target), delta);
}

uint32_t PlatTickCount() { return GetTickCount(); }

}  // namespace zu
