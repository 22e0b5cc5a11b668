// The reference-counted object behind every handle the library hands out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZuSdk.h"
#include "platform/platform.h"

namespace zu {

constexpr uint32_t kHandleMagic = 0x4DC0DE01u;      // every handle the library makes
constexpr uint32_t kHandleMagicLast = 0x4DC0DE02u;  // highest kind the generic calls accept
constexpr int kHandleExtensions = 4;

struct HandleExtension {
    const char *name;  // the claimant's string itself, null while free
    size_t data;
    HandleExtensionDestroy destroy;
};

}  // namespace zu

// Declared opaque in the public header; derived classes add their fields.
struct ZuHandle {
    ZuHandle();
    virtual ~ZuHandle();
    ZuHandle(const ZuHandle &) = delete;
    ZuHandle &operator=(const ZuHandle &) = delete;

    uint32_t magic;
    volatile int32_t refCount;
    zu::PlatLock lock;
    zu::HandleExtension ext[zu::kHandleExtensions];
};

namespace zu {

// True for a non-null handle whose kind tag the generic operations accept.
bool HandleValid(const ZuHandle *handle);

}  // namespace zu
