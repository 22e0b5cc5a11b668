// The library's notification handler: process and thread attach and detach.
//
// This file runs before the processor has been checked, so the Windows build
// compiles it for a Pentium without MMX or CMOV.
#include <new>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "frame/process.h"
#include "frame/system_checks.h"

extern "C" {
unsigned int zuCpuFeatures = 0;
int zuOsVersion = 0;
}

namespace zu {

void *zuModule = nullptr;
time_t zuStartTime = 0;
uint32_t zuStartTicks = 0;
uint32_t zuTraceSlot = kNoTlsSlot;
PlatLock zuLocks[2];

namespace {

// True between a successful process attach and its detach. The Windows loader
// sends a detach even after a failed attach; that detach must find nothing.
bool attached = false;

// Stores a new record as this thread's trace; false when either is missing.
bool AttachThreadTrace()
{
    ThreadTrace *trace = ThreadTraceNew();
    PlatTlsSet(zuTraceSlot, trace);
    if (trace != nullptr && PlatTlsGet(zuTraceSlot) == trace)
        return true;
    ThreadTraceFree(trace);
    PlatTlsSet(zuTraceSlot, nullptr);
    return false;
}

uint32_t ProcessAttach(void *module)
{
    zuModule = module;
    zuStartTime = time(nullptr);
    zuStartTicks = PlatTickCount();

    zuCpuFeatures = PlatCpuFeatures();
    if (!CpuFeaturesSupported(zuCpuFeatures)) {
        PlatMessageBox("The CPU is too old!", "From ZUSDK.DLL:", 0x10);
        return 0;
    }

    PlatOsVersion version;
    zuOsVersion = PlatQueryOsVersion(&version)
                      ? OsClassify(version.platformId, version.major, version.minor)
                      : 0;
    if (zuOsVersion == 0)
        return 0;

    zuTraceSlot = PlatTlsAlloc(PlatTlsEnd::kThreadDetach);
    if (zuTraceSlot == kNoTlsSlot || !AttachThreadTrace()) {
        PlatTlsFree(zuTraceSlot);
        zuTraceSlot = kNoTlsSlot;
        return 0;
    }

    PlatLockInit(&zuLocks[kLogLock]);
    PlatLockInit(&zuLocks[kCatalogLock]);
    attached = true;
    return 1;
}

void ProcessDetach()
{
    if (!attached)
        return;
    attached = false;
    PlatLockDelete(&zuLocks[kLogLock]);
    PlatLockDelete(&zuLocks[kCatalogLock]);
    ThreadTraceFree(static_cast<ThreadTrace *>(PlatTlsGet(zuTraceSlot)));
    PlatTlsSet(zuTraceSlot, nullptr);
    PlatTlsFree(zuTraceSlot);
    zuTraceSlot = kNoTlsSlot;
}

void ThreadDetach()
{
    ThreadTraceFree(static_cast<ThreadTrace *>(PlatTlsGet(zuTraceSlot)));
    PlatTlsSet(zuTraceSlot, nullptr);
}

}  // namespace

uint32_t LibraryEntry(void *module, uint32_t reason, void *reserved)
{
    (void)reserved;
    switch (reason) {
    case kProcessAttach:
        return ProcessAttach(module);
    case kProcessDetach:
        ProcessDetach();
        return 0;
    case kThreadAttach:
        if (!attached)
            return 0;
        return AttachThreadTrace() ? 1 : 0;
    case kThreadDetach:
        if (attached)
            ThreadDetach();
        return 0;
    default:
        return 0;
    }
}

}  // namespace zu
