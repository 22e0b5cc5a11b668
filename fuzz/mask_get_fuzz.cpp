// ZuDisMaskGet and ZuDisMaskUse on fuzzed display records, usages, phase
// lists, corners, distance words and lock and unlock callbacks that refuse,
// give no buffer, change the format or pitch, or fail the unlock. Up to four
// calls on one handle, so reuse and release are reached too. Besides memory
// errors (every texture buffer is allocated to its exact size) it checks what
// the calls promise:
// - a lock asks for Pxf555 or PxfBgr24, a power-of-two width and at least
//   one row (a power of two of them with ZU_MASK_ROWS_POW2);
// - unlock follows exactly the locks that gave a buffer, once;
// - nothing is written outside the rows' pixels (row padding stays);
// - the host holds a texture while the handle has a mask, and a call that
//   ends without one releases the old one; only a texture filled by a call
//   that then failed (its unlock, or missing corners) stays with the host
//   without a mask, as documented;
// - with a mask, every window width of the lists is found by ZuDisMaskUse,
//   whose row coordinate lies inside the texture;
// - the same call again calls no callback.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZuSdk.h"
#include "display/display_handle.h"
#include "fuzz_support.h"
#include "support/display_type_builder.h"

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "mask_get_fuzz: %s\n", what);
    std::abort();
}

// What the next lock and unlock do, and what the host saw.
struct Host {
    enum Lock { kGive, kRefuse, kNoBuffer } lock = kGive;
    bool otherFormat = false;
    PixelFormat format = 0;     // given instead of the requested one
    int padding = 0;            // bytes after every row
    bool negativePitch = false;
    bool unlockFails = false;

    int locks = 0, releases = 0, unlocks = 0, keeps = 0;  // keeps: unlocks with discard 0
    bool awaitingUnlock = false;
    bool holding = false;       // a texture is locked and not released
    std::vector<unsigned char> buffer;
    unsigned width = 0, height = 0, rowBytes = 0;
};

const unsigned char kPad = 0xA7;

int ZUCALL Lock(void *context, unsigned slot, unsigned width, unsigned height,
                PixelFormat *format, void **bits, int *pitch)
{
    Host &h = *static_cast<Host *>(context);
    if (slot != 0)
        Fail("a slot other than 0");
    if (format == nullptr || bits == nullptr || pitch == nullptr) {
        if (format != nullptr || bits != nullptr || pitch != nullptr || width || height)
            Fail("a half release form");
        ++h.releases;
        h.holding = false;
        h.buffer = std::vector<unsigned char>();
        return 1;
    }
    ++h.locks;
    if (h.awaitingUnlock)
        Fail("lock again before unlock");
    if (*format != Pxf555 && *format != PxfBgr24)
        Fail("a lock asks for a format other than Pxf555 or PxfBgr24");
    if (width == 0 || (width & (width - 1)) != 0 || width > 32768)
        Fail("a lock asks for a width that is no power of two up to 32768");
    if (height == 0 || height > 256)
        Fail("a lock asks for no row or more than 256");
    if (h.lock == Host::kRefuse)
        return 0;
    if (h.lock == Host::kNoBuffer) {
        *bits = nullptr;
        h.awaitingUnlock = true;
        return 1;
    }
    if (h.otherFormat)
        *format = h.format;
    const int bytes = ZuPxfEmMM1(*format, nullptr);
    // A host without memory for a large texture refuses it; this keeps every
    // input quick.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * (bytes ? bytes : 1);
    if (rowBytes * height > (1u << 19))
        return 0;
    h.width = width;
    h.height = height;
    h.rowBytes = static_cast<unsigned>(rowBytes);
    const size_t stride = rowBytes + static_cast<size_t>(h.padding);
    // A new allocation of the exact size each time, so that any byte past
    // it is outside the heap block.
    h.buffer = std::vector<unsigned char>(stride * height, kPad);
    *bits = h.buffer.data();
    *pitch = static_cast<int>(h.negativePitch ? -static_cast<ptrdiff_t>(stride) : stride);
    h.awaitingUnlock = true;
    h.holding = true;
    return 1;
}

int ZUCALL Unlock(void *context, unsigned slot, int discard)
{
    Host &h = *static_cast<Host *>(context);
    if (slot != 0)
        Fail("unlock of a slot other than 0");
    if (!h.awaitingUnlock)
        Fail("unlock without a lock that gave a buffer");
    h.awaitingUnlock = false;
    ++h.unlocks;
    if (discard) {
        h.holding = false;
        return 1;
    }
    ++h.keeps;
    if (h.buffer.empty())
        Fail("a missing buffer kept");
    // Whatever pitch sign, the padding follows each row's pixels in memory.
    const size_t stride = h.rowBytes + static_cast<size_t>(h.padding);
    for (unsigned r = 0; r < h.height; ++r)
        for (size_t i = h.rowBytes; i < stride; ++i)
            if (h.buffer[r * stride + i] != kPad)
                Fail("row padding written");
    return h.unlockFails ? 0 : 1;
}

DisplayType BaseType()
{
    DisplayType t = zutest::DisplayTypeBuilder("Fuzz")
                        .Mode(1920, 1080)
                        .Active(527.04f, 296.46f)
                        .SubPixels(-0.33333334f, 0.33333334f)
                        .Layer(2.9f, 1.1699f, 0.32175055f)
                        .Viewer(700)
                        .Hints(1.0f, 0.11111111f, 65.0f);
    for (unsigned v = 0; v < 4; ++v)
        t.maskCodes[v] = (6u + 2 * v) | (v & 1 ? 4u : 8u) << 4 | 85u << 16;
    return t;
}

// A float near the usual range, or any bit pattern.
float SomeFloat(FuzzedDataProvider &in, float lo, float hi)
{
    if (in.ConsumeBool())
        return in.ConsumeFloatingPointInRange(lo, hi);
    uint32_t bits = in.ConsumeIntegral<uint32_t>();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void FuzzType(FuzzedDataProvider &in, DisplayType *t)
{
    float *const fields[] = {&t->activeWidth, &t->activeHeight, &t->redOffsetX, &t->redOffsetY,
                             &t->blueOffsetX, &t->blueOffsetY, &t->elementGap,
                             &t->elementPitch, &t->slant};
    const uint8_t which = in.ConsumeIntegral<uint8_t>();
    for (unsigned k = 0; k < sizeof fields / sizeof fields[0]; ++k)
        if (which & (1u << (k % 8)) && in.ConsumeBool())
            *fields[k] = SomeFloat(in, -8.0f, 8.0f);
    if (in.ConsumeBool()) {
        t->resolutionX = in.ConsumeIntegral<uint32_t>();
        t->resolutionY = in.ConsumeIntegral<uint32_t>();
    }
    if (in.ConsumeBool())
        t->maskCodes[in.ConsumeIntegralInRange(0, 3)] = in.ConsumeIntegral<uint32_t>();
    if (in.ConsumeBool())
        t->defaultDistance = in.ConsumeIntegral<uint32_t>();
    t->defaultCentering = in.ConsumeIntegral<uint32_t>();
}

struct Lists {
    std::vector<std::vector<float>> boundaries;
    std::vector<unsigned> counts;
    std::vector<const float *> pointers;
    bool nullCounts = false, nullLists = false;
};

void FuzzLists(FuzzedDataProvider &in, Lists *l)
{
    const unsigned n = in.ConsumeIntegralInRange(0, 3);
    l->boundaries.resize(n);
    for (unsigned k = 0; k < n; ++k) {
        unsigned windows = in.ConsumeIntegralInRange(0, in.ConsumeBool() ? 300 : 12);
        std::vector<float> &b = l->boundaries[k];
        if (in.ConsumeBool()) {
            // Equal windows over one period.
            for (unsigned i = 0; i <= windows; ++i)
                b.push_back(windows ? static_cast<float>(i) / windows : 0.0f);
        } else {
            for (unsigned i = 0; i <= windows; ++i)
                b.push_back(SomeFloat(in, -0.2f, 1.2f));
        }
        l->counts.push_back(windows);
    }
    for (auto &b : l->boundaries)
        l->pointers.push_back(b.data());
    if (n > 0 && in.ConsumeIntegralInRange(0, 15) == 0)
        l->pointers[in.ConsumeIntegralInRange<unsigned>(0, n - 1)] = nullptr;
    l->nullCounts = in.ConsumeIntegralInRange(0, 31) == 0;
    l->nullLists = in.ConsumeIntegralInRange(0, 31) == 0;
}

float Clamp01(float b) { return b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b); }

void CheckWidthsFound(ZuHandle *handle, const Lists &l, const DisplayHandle &dh)
{
    for (size_t k = 0; k < l.boundaries.size(); ++k) {
        const std::vector<float> &b = l.boundaries[k];
        for (size_t i = 0; i + 1 < b.size(); ++i) {
            const float from = Clamp01(b[i]), to = Clamp01(b[i + 1]);
            if (!(to - from >= 0.0f))
                continue;
            float tex[8];
            unsigned slot = 7;
            if (ZuDisMaskUse(handle, b[i], b[i + 1], tex, &slot) != 1)
                Fail("a window width of the mask is not found");
            if (slot != 0)
                Fail("a texture slot other than 0");
            for (int c = 0; c < 4; ++c)
                if (!(tex[2 * c + 1] > 0.0f && tex[2 * c + 1] < 1.0f))
                    Fail("a row coordinate outside the texture");
            if (dh.maskRows <= 0)
                Fail("a mask without rows");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zufuzz::AttachLibraryOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    DisplayType type = BaseType();
    FuzzType(in, &type);
    DisplayUsage usage = {-1, -1, in.ConsumeIntegral<uint32_t>(), in.ConsumeIntegral<uint32_t>()};
    ZuHandle *handle = ZuDis2NewT(&type, &usage);
    if (handle == nullptr)
        Fail("no handle for a marked record");
    const DisplayHandle &dh = *static_cast<DisplayHandle *>(handle);

    Host host;
    bool stranded = false;  // the host's texture was filled by a call that failed
    const int calls = in.ConsumeIntegralInRange(1, 4);
    for (int call = 0; call < calls; ++call) {
        Lists lists;
        FuzzLists(in, &lists);
        float corners[8];
        for (float &c : corners)
            c = SomeFloat(in, -4000.0f, 4000.0f);
        const bool nullCorners = in.ConsumeIntegralInRange(0, 15) == 0;
        uint32_t distance = in.ConsumeIntegral<uint32_t>();
        if (in.ConsumeBool())
            distance = (distance & ~ZU_DISTANCE_MASK) | in.ConsumeIntegralInRange(0, 3000);
        const uint8_t lockKind = in.ConsumeIntegralInRange(0, 7);
        host.lock = lockKind == 0 ? Host::kRefuse : lockKind == 1 ? Host::kNoBuffer : Host::kGive;
        host.otherFormat = in.ConsumeIntegralInRange(0, 7) == 0;
        host.format = in.ConsumeBool() ? in.ConsumeIntegral<uint32_t>()
                                       : in.PickValueInArray({Pxf555, Pxf565, PxfBgr24, PxfBgra32,
                                                              PxfRgba64, PxfArgb64});
        host.padding = in.ConsumeIntegralInRange(0, 9);
        host.negativePitch = in.ConsumeBool();
        host.unlockFails = in.ConsumeIntegralInRange(0, 7) == 0;

        const int locksBefore = host.locks;
        const int unlocksBefore = host.unlocks;
        const int releasesBefore = host.releases;
        const int keepsBefore = host.keeps;
        const unsigned listCount = static_cast<unsigned>(lists.counts.size());
        const int result = ZuDisMaskGet(handle, nullCorners ? nullptr : corners, listCount,
                                        lists.nullCounts ? nullptr : lists.counts.data(),
                                        lists.nullLists ? nullptr : lists.pointers.data(), Lock,
                                        &host, Unlock, &host, distance);
        if (result != 0 && result != 1)
            Fail("a result other than 0 or 1");
        if (host.awaitingUnlock)
            Fail("a buffer given and never unlocked");
        if (host.locks - locksBefore > 1)
            Fail("more than one lock in a call");
        if (host.unlocks - unlocksBefore > host.locks - locksBefore)
            Fail("more unlocks than locks");
        if (host.keeps != keepsBefore)
            stranded = result == 0;
        if (dh.widthCount != 0 && !host.holding)
            Fail("a mask in the handle without a texture at the host");
        if (host.holding && dh.widthCount == 0 && !stranded)
            Fail("a texture left with the host after a call that ends without a mask");
        if (host.releases - releasesBefore > 1)
            Fail("more than one release in a call");
        if (result == 0 && dh.widthCount != 0)
            Fail("a failed call leaves a mask");
        if (dh.widthCount == 0)
            continue;

        if (dh.widthCount > 256 || dh.maskRows < dh.widthCount)
            Fail("a mask with more widths than rows");
        if ((distance & ZU_MASK_ROWS_POW2) && (dh.maskRows & (dh.maskRows - 1)) != 0)
            Fail("a power-of-two row count asked for and not given");
        CheckWidthsFound(handle, lists, dh);

        // The same call again reuses the mask: no callback at all.
        const int locksNow = host.locks, unlocksNow = host.unlocks, releasesNow = host.releases;
        if (ZuDisMaskGet(handle, corners, listCount, lists.counts.data(), lists.pointers.data(),
                         Lock, &host, Unlock, &host, distance) != 1)
            Fail("the same call again fails");
        if (host.locks != locksNow || host.unlocks != unlocksNow || host.releases != releasesNow)
            Fail("the same call again calls a callback");
    }

    // listCount 0 frees the texture.
    ZuDisMaskGet(handle, nullptr, 0, nullptr, nullptr, Lock, &host, Unlock, &host, 0);
    if (dh.widthCount != 0 || (host.holding && !stranded))
        Fail("listCount 0 leaves a texture");
    float tex[8];
    if (ZuDisMaskUse(handle, 0.0f, 1.0f, tex, nullptr) != 0)
        Fail("ZuDisMaskUse succeeds without a mask");
    ZuHandleDel(handle);
    return 0;
}
