// Thread-local slot, recursive lock, atomics and tick count on POSIX.
//
// POSIX announces no thread start, so a thread is attached to the library the
// first time it reads a slot; the destructor of the slot allocated for the
// thread detach (the trace slot) detaches it when the thread ends.
#include <pthread.h>
#include <time.h>

#include <new>

#include "frame/process.h"
#include "platform/platform.h"

namespace zu {

static_assert(sizeof(pthread_mutex_t) <= sizeof(PlatLock::opaque), "lock storage too small");

namespace {

// Whether this thread has been attached (or has stored a value itself).
thread_local bool threadAttached = false;

// The one slot whose destructor runs the thread detach.
pthread_key_t detachKey;

void DetachAtThreadEnd(void *value)
{
    // The system cleared the value before calling here; put it back so the
    // handler frees it like a Windows thread detach.
    pthread_setspecific(detachKey, value);
    LibraryEntry(zuModule, kThreadDetach, nullptr);
}

}  // namespace

uint32_t PlatTlsAlloc(PlatTlsEnd end)
{
    const bool detach = end == PlatTlsEnd::kThreadDetach;
    pthread_key_t key;
    if (pthread_key_create(&key, detach ? DetachAtThreadEnd : nullptr) != 0)
        return kNoTlsSlot;
    if (key == kNoTlsSlot) {
        pthread_key_delete(key);
        return kNoTlsSlot;
    }
    if (detach)
        detachKey = key;
    return static_cast<uint32_t>(key);
}

void PlatTlsFree(uint32_t slot)
{
    if (slot != kNoTlsSlot)
        pthread_key_delete(static_cast<pthread_key_t>(slot));
}

void *PlatTlsGet(uint32_t slot)
{
    if (slot == kNoTlsSlot)
        return nullptr;
    if (!threadAttached) {
        threadAttached = true;
        LibraryEntry(zuModule, kThreadAttach, nullptr);
    }
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

bool PlatTlsSet(uint32_t slot, void *value)
{
    if (slot == kNoTlsSlot)
        return false;
    threadAttached = true;
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}

static pthread_mutex_t *Mutex(PlatLock *lock)
{
    return reinterpret_cast<pthread_mutex_t *>(lock->opaque);
}

void PlatLockInit(PlatLock *lock)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (lock->opaque) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void PlatLockDelete(PlatLock *lock) { pthread_mutex_destroy(Mutex(lock)); }
void PlatLockEnter(PlatLock *lock) { pthread_mutex_lock(Mutex(lock)); }
void PlatLockLeave(PlatLock *lock) { pthread_mutex_unlock(Mutex(lock)); }

int32_t PlatAtomicAdd(volatile int32_t *target, int32_t delta)
{
    return __atomic_fetch_add(target, delta, __ATOMIC_SEQ_CST);
}

uint32_t PlatTickCount()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

}  // namespace zu
