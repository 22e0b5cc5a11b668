// Loading and unloading the real library many times in one process gives back
// every handle, heap block, page and thread-local slot it took; a load that
// finds no free thread-local slot fails quietly and leaves nothing behind.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "host/library.h"
#include "host/process_state.h"

namespace {

// One load and unload; true when the load succeeded with a fresh trace for
// this thread, the library recorded into it, and the unload really unmapped it.
bool LoadUseUnload()
{
    Library library;
    if (!library.Load())
        return false;
    auto traceMFL = reinterpret_cast<decltype(&ZuTraceMFL)>(library.Symbol("ZuTraceMFL"));
    auto traceGet = reinterpret_cast<decltype(&ZuTraceGet)>(library.Symbol("ZuTraceGet"));
    auto osVersion = static_cast<const int *>(library.Symbol("zuOsVersion"));
    if (traceMFL == nullptr || traceGet == nullptr || osVersion == nullptr)
        return false;
    if (traceGet(nullptr, 0) != 0 || *osVersion == 0)
        return false;
    if (traceMFL(ZU_ERR_ARGUMENT, "ZuSdk.dll", "reload", 1, "check %d failed", 1) !=
        ZU_ERR_ARGUMENT)
        return false;
    library.Unload();
    return !LibraryIsLoaded();
}

TEST(Reload, AThousandLoadsLeakNothingTheProcessCanSee)
{
    ASSERT_FALSE(LibraryIsLoaded()) << "another test left the library loaded";

    // Warm-up: the system's own caches and lazily created objects settle.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(LoadUseUnload()) << "warm-up cycle " << i;
    const long slotBefore = FreeTlsSlot();
    const ProcessCounters before = ReadProcessCounters();

    constexpr int kCycles = 1000;
    const auto start = std::chrono::steady_clock::now();
    int failedCycle = -1;
    for (int i = 0; i < kCycles && failedCycle < 0; ++i)
        if (!LoadUseUnload())
            failedCycle = i;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(failedCycle, -1);

    const ProcessCounters after = ReadProcessCounters();
    const long slotAfter = FreeTlsSlot();
    std::printf("%d cycles in %.2f s; handles %ld -> %ld, lowest free handle %ld -> %ld, "
                "heap %lld -> %lld bytes, mapped %lld -> %lld bytes, free slot %ld -> %ld\n",
                kCycles, seconds, before.handles, after.handles, before.nextHandle,
                after.nextHandle, static_cast<long long>(before.heapBytes),
                static_cast<long long>(after.heapBytes),
                static_cast<long long>(before.mappedBytes),
                static_cast<long long>(after.mappedBytes), slotBefore, slotAfter);

    // One handle, slot or trace record (about 2 KB) per cycle would add up to
    // a thousand of them; the bounds leave room only for noise.
    EXPECT_LE(after.handles - before.handles, 8);
    EXPECT_LE(after.nextHandle - before.nextHandle, 8);
    EXPECT_LT(after.heapBytes - before.heapBytes, 32 * 1024);
    EXPECT_LT(after.mappedBytes - before.mappedBytes, 1024 * 1024);
    EXPECT_NE(slotAfter, -1) << "no thread-local slot left";
    EXPECT_EQ(slotAfter, slotBefore);
}

#if defined(_WIN32)

int windowsCreated = 0;

// Counts and refuses every window about to be created on this thread.
LRESULT CALLBACK CancelWindows(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        ++windowsCreated;
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Reload, WithoutAFreeThreadSlotTheLoadFailsQuietly)
{
    ASSERT_FALSE(LibraryIsLoaded()) << "another test left the library loaded";
    std::vector<DWORD> taken;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(slot);
    windowsCreated = 0;
    HHOOK hook = SetWindowsHookExA(WH_CBT, CancelWindows, nullptr, GetCurrentThreadId());
    Library library;
    const bool loaded = library.Load();
    const bool mapped = LibraryIsLoaded();
    library.Unload();
    if (hook != nullptr)
        UnhookWindowsHookEx(hook);
    for (DWORD slot : taken)
        TlsFree(slot);

    ASSERT_NE(hook, nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(mapped);
    EXPECT_EQ(windowsCreated, 0) << "the failed load showed a window";
    // The failed attach and the detach that follows it left the process in
    // a state where the next load works.
    EXPECT_TRUE(LoadUseUnload());
}

#else

TEST(Reload, WithoutAFreeThreadSlotTheLibraryRunsWithoutTraces)
{
    // A constructor cannot refuse a load, so here the library stays loaded
    // without a slot and every thread is one without a trace record.
    ASSERT_FALSE(LibraryIsLoaded()) << "another test left the library loaded";
    std::vector<pthread_key_t> taken;
    for (pthread_key_t key; pthread_key_create(&key, nullptr) == 0;)
        taken.push_back(key);
    Library library;
    const bool loaded = library.Load();
    unsigned code = 0;
    char text[64] = "unset";
    if (loaded) {
        auto traceGet = reinterpret_cast<decltype(&ZuTraceGet)>(library.Symbol("ZuTraceGet"));
        auto traceMFL = reinterpret_cast<decltype(&ZuTraceMFL)>(library.Symbol("ZuTraceMFL"));
        if (traceGet != nullptr && traceMFL != nullptr) {
            traceMFL(ZU_ERR_ARGUMENT, nullptr, "host", 1, "lost");
            code = traceGet(text, sizeof text);
        }
    }
    library.Unload();
    for (pthread_key_t key : taken)
        pthread_key_delete(key);

    ASSERT_TRUE(loaded);
    EXPECT_EQ(code, ZU_ERR_NO_TRACE);
    EXPECT_EQ(std::string(text), "thread without TLS");
    EXPECT_FALSE(LibraryIsLoaded());
    EXPECT_TRUE(LoadUseUnload());
}

#endif

}  // namespace
