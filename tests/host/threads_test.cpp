// Each thread's trace as a host sees it with the real library: a thread has a
// trace of its own, a thread that was running before the load has none on
// Windows (no one told the library about it), and a thread that ends gives
// its record back.
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "ZuSdk.h"
#include "host/library.h"
#include "host/process_state.h"

namespace {

struct TraceApi {
    decltype(&ZuTraceMFL) mfl = nullptr;
    decltype(&ZuTraceMFLv) mflv = nullptr;
    decltype(&ZuTraceFTL) ftl = nullptr;
    decltype(&ZuTraceFTLv) ftlv = nullptr;
    decltype(&ZuTraceGet) get = nullptr;
    decltype(&ZuTraceEnable) enable = nullptr;
    decltype(&ZuHandleUse) handleUse = nullptr;

    void Bind(const Library &library)
    {
        mfl = library.Get<decltype(mfl)>("ZuTraceMFL");
        mflv = library.Get<decltype(mflv)>("ZuTraceMFLv");
        ftl = library.Get<decltype(ftl)>("ZuTraceFTL");
        ftlv = library.Get<decltype(ftlv)>("ZuTraceFTLv");
        get = library.Get<decltype(get)>("ZuTraceGet");
        enable = library.Get<decltype(enable)>("ZuTraceEnable");
        handleUse = library.Get<decltype(handleUse)>("ZuHandleUse");
    }

    std::string Text() const
    {
        char buffer[2100];
        get(buffer, sizeof buffer);
        return buffer;
    }

    // The argument-list forms, called the way a host's own variadic wrapper would.
    unsigned MFLv(unsigned code, const char *format, ...) const
    {
        va_list args;
        va_start(args, format);
        unsigned result = mflv(code, "ZuSdk.dll", "host", 3, format, args);
        va_end(args);
        return result;
    }
    unsigned FTLv(unsigned code, const char *format, ...) const
    {
        va_list args;
        va_start(args, format);
        unsigned result = ftlv(code, "host", "step", 4, format, args);
        va_end(args);
        return result;
    }
};

class Threads : public testing::Test {
protected:
    void LoadAndBind()
    {
        ASSERT_TRUE(library.Load());
        api.Bind(library);
        api.mfl(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
    }

    Library library;
    TraceApi api;
};

TEST_F(Threads, ThreadsStartedAfterTheLoadEachHaveTheirOwnTrace)
{
    LoadAndBind();
    ASSERT_EQ(api.mfl(ZU_ERR_ARGUMENT, nullptr, "main", 1, "from main"), ZU_ERR_ARGUMENT);
    const std::string mainText = api.Text();

    // Two workers hold their records at the same time, so neither can be
    // reading a record that another thread also uses.
    struct Seen {
        unsigned codeAtStart = ~0u;
        std::string textAtStart = "unset";
        unsigned codeAfter = ~0u;
        std::string textAfter;
    } seen[2];
    const unsigned codes[2] = {ZU_ERR_WRITE, ZU_ERR_MEMORY};
    std::atomic<int> recorded{0};
    auto work = [&](int i) {
        seen[i].codeAtStart = api.get(nullptr, 0);
        seen[i].textAtStart = api.Text();
        api.mfl(codes[i], nullptr, i == 0 ? "first" : "second", 10 + i, "worker %d", i);
        ++recorded;
        while (recorded.load() < 2)
            std::this_thread::yield();
        seen[i].codeAfter = api.get(nullptr, 0);
        seen[i].textAfter = api.Text();
    };
    std::thread first(work, 0), second(work, 1);
    first.join();
    second.join();

    const char *expected[2] = {"\nIN first:\nAT 0010: worker 0", "\nIN second:\nAT 0011: worker 1"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].codeAtStart, 0u);
        EXPECT_EQ(seen[i].textAtStart, "");
        EXPECT_EQ(seen[i].codeAfter, codes[i]);
        EXPECT_EQ(seen[i].textAfter, expected[i]);
    }
    EXPECT_EQ(api.get(nullptr, 0), ZU_ERR_ARGUMENT);
    EXPECT_EQ(api.Text(), mainText);
}

TEST_F(Threads, AThreadRunningBeforeTheLoad)
{
    ASSERT_FALSE(LibraryIsLoaded()) << "another test left the library loaded";

    struct Seen {
        unsigned get = 0, mfl = 0, mflv = 0, ftl = 0, ftlv = 0, afterEnable = 0, last = 0;
        int handleUse = -1;
        std::string text;
    } seen;
    // The worker must be past its own start-up before the load: a thread
    // that the system is still starting is announced to the new library.
    std::promise<void> running, loaded;
    std::future<void> started = running.get_future();
    std::future<void> ready = loaded.get_future();
    std::thread worker([&] {
        running.set_value();
        ready.wait();
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        seen.get = api.get(buffer, sizeof buffer);
        seen.text = buffer;
        seen.mfl = api.mfl(ZU_ERR_ARGUMENT, "ZuSdk.dll", "host", 2, "check %d failed", 1);
        seen.mflv = api.MFLv(ZU_ERR_WRITE, "value %d", 2);
        seen.ftl = api.ftl(ZU_ERR_MEMORY, "host", "step", 3, "%s", "text");
        seen.ftlv = api.FTLv(ZU_ERR_FAILED, "%s", "more");
        api.enable(0);
        seen.afterEnable = api.mfl(ZU_ERR_ARGUMENT, nullptr, nullptr, 0, "x");
        api.enable(1);
        seen.handleUse = api.handleUse(nullptr, 1);
        seen.last = api.get(nullptr, 0);
    });
    started.wait();
    const bool didLoad = library.Load();
    if (didLoad)
        api.Bind(library);
    loaded.set_value();
    worker.join();
    ASSERT_TRUE(didLoad);

    EXPECT_EQ(seen.handleUse, 0);
#if defined(_WIN32)
    // The loader announces only threads that start after the load: this one
    // has no record, and every trace call says so.
    const unsigned results[] = {seen.get,  seen.mfl,         seen.mflv, seen.ftl,
                                seen.ftlv, seen.afterEnable, seen.last};
    for (unsigned result : results)
        EXPECT_EQ(result, ZU_ERR_NO_TRACE);
    EXPECT_EQ(seen.text, "thread without TLS");
#else
    // No thread-start notification here: the thread is attached the first
    // time it touches its trace, and from then on has a trace like any other.
    EXPECT_EQ(seen.get, 0u);
    EXPECT_EQ(seen.text, "");
    const unsigned results[] = {seen.mfl, seen.mflv, seen.ftl, seen.ftlv, seen.afterEnable,
                                seen.last};
    for (unsigned result : results)
        EXPECT_EQ(result, ZU_ERR_ARGUMENT);
#endif
    // The loading thread's trace saw none of it.
    EXPECT_EQ(api.get(nullptr, 0), 0u);
    EXPECT_EQ(api.Text(), "");
}

TEST_F(Threads, EndedThreadsGiveTheirRecordsBack)
{
    LoadAndBind();
    const std::string filler(1900, 'x');
    auto runThreads = [&](int count) {
        for (int i = 0; i < count; ++i)
            std::thread([&] {
                api.mfl(ZU_ERR_ARGUMENT, "ZuSdk.dll", "worker", 7, "%s", filler.c_str());
            }).join();
    };
    runThreads(50);  // warm-up: thread caches of the system and the runtime
    const int64_t before = HeapBytesInUse();
    constexpr int kThreads = 1000;
    runThreads(kThreads);
    const int64_t after = HeapBytesInUse();
    std::printf("%d threads: heap %lld -> %lld bytes\n", kThreads,
                static_cast<long long>(before), static_cast<long long>(after));
    // A record kept per thread would be some 2 MB here.
    EXPECT_LT(after - before, 64 * 1024);
}

}  // namespace
