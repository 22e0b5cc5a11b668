// The library's contract with the operating system. Everything outside
// platform/ (and the Win32 user-interface code) reaches the system only
// through these functions; platform/win32/ and platform/posix/ implement them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zu {

// ---- Thread-local slot ----------------------------------------------------

constexpr uint32_t kNoTlsSlot = 0xFFFFFFFFu;

// Allocates a slot; kNoTlsSlot when none is available.
uint32_t PlatTlsAlloc();
// Releases a slot; kNoTlsSlot is ignored.
void PlatTlsFree(uint32_t slot);
// This thread's value of the slot, null when unset or the slot is invalid.
// Systems without a thread-start notification deliver the thread attach of
// the library the first time a thread asks.
void *PlatTlsGet(uint32_t slot);
// Sets this thread's value; false for an invalid slot.
bool PlatTlsSet(uint32_t slot, void *value);

// ---- Recursive lock -------------------------------------------------------

// Storage big enough for the system's recursive lock on every target.
struct PlatLock {
    alignas(8) unsigned char opaque[64];
};

void PlatLockInit(PlatLock *lock);
void PlatLockDelete(PlatLock *lock);
void PlatLockEnter(PlatLock *lock);
void PlatLockLeave(PlatLock *lock);

// ---- Atomics and time -----------------------------------------------------

// Adds delta to *target atomically; returns the value held before.
int32_t PlatAtomicAdd(volatile int32_t *target, int32_t delta);

// Milliseconds since an arbitrary start, wrapping modulo 2^32.
uint32_t PlatTickCount();

// ---- Processor and system -------------------------------------------------

// EDX of CPUID leaf 1; 0 when the processor has no CPUID.
uint32_t PlatCpuFeatures();

// The system's version triple as the Windows version query reports it.
struct PlatOsVersion {
    uint32_t platformId;
    uint32_t major;
    uint32_t minor;
};
// False when the version cannot be queried.
bool PlatQueryOsVersion(PlatOsVersion *version);

// ---- Modules --------------------------------------------------------------

// The raw version resource (a VS_VERSIONINFO block) of the loaded module
// called name; null when no such module is loaded or it has none.
const void *PlatModuleVersionResource(const char *name, size_t *size);

// ---- User notification ----------------------------------------------------

// Shows a modal message with no owner window and waits until it is closed.
// style uses the Windows message-box style bits.
void PlatMessageBox(const char *text, const char *caption, uint32_t style);

// Writes text to the debugger output.
void PlatDebugOutput(const char *text);

}  // namespace zu
