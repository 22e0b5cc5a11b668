// Process-wide facts written once when the library is attached to a process,
// and the library's notification handler.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/platform.h"

namespace zu {

extern void *zuModule;          // the library's own module
extern time_t zuStartTime;      // calendar time of process attach
extern uint32_t zuStartTicks;   // tick count at process attach
extern uint32_t zuTraceSlot;    // slot of each thread's ThreadTrace
extern PlatLock zuLocks[2];     // kLogLock, kCatalogLock

enum LockIndex { kLogLock = 0, kCatalogLock = 1 };

// Notification reasons, as the Windows loader numbers them.
enum EntryReason : uint32_t {
    kProcessDetach = 0,
    kProcessAttach = 1,
    kThreadAttach = 2,
    kThreadDetach = 3,
};

// Called by the platform's loader glue for each notification; returns 1 or 0
// (only the result of process attach matters: 0 fails the load).
uint32_t LibraryEntry(void *module, uint32_t reason, void *reserved);

}  // namespace zu
