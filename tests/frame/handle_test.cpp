// Handles: reference counts (also across threads), the handle's own lock, and
// the named extension slots with their destroy callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ZuSdk.h"
#include "frame/handle.h"

namespace {

// A handle of the kind under test; counts its destructions so that tests can
// see the handle go without touching freed memory.
std::atomic<int> destroyedHandles{0};

struct TestHandle : ZuHandle {
    explicit TestHandle(uint32_t kind = zu::kHandleMagic) { magic = kind; }
    ~TestHandle() override { ++destroyedHandles; }
};

// Destroy callbacks append their data word here.
std::vector<size_t> destroyed;
void ZUCALL RecordDestroy(size_t data) { destroyed.push_back(data); }

class Handles : public testing::Test {
protected:
    void SetUp() override
    {
        destroyed.clear();
        destroyedHandles = 0;
        ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
    }

    // The trace text behind its one header line (which carries a version only
    // where the library's module is loaded under its name).
    static std::string TraceEntries()
    {
        char text[2100];
        ZuTraceGet(text, sizeof text);
        const std::string all = text;
        const std::string header = " ZuHandle:";
        const size_t at = all.find(header);
        EXPECT_EQ(all.compare(0, 13, "\nIN ZuSdk.dll"), 0) << all;
        EXPECT_EQ(all.find(header, at + 1), std::string::npos) << all;
        return at == std::string::npos ? all : all.substr(at + header.size());
    }
};

TEST_F(Handles, ReferenceCountsReportTheValueBeforeTheChange)
{
    TestHandle *handle = new TestHandle;
    EXPECT_EQ(ZuHandleDup(handle), 1);
    EXPECT_EQ(ZuHandleDup(handle), 2);
    EXPECT_EQ(ZuHandleDel(handle), 3);
    EXPECT_EQ(ZuHandleDel(handle), 2);
    EXPECT_EQ(destroyedHandles, 0);
    EXPECT_EQ(ZuHandleDel(handle), 1);  // the last reference destroys it
    EXPECT_EQ(destroyedHandles, 1);
}

TEST_F(Handles, TheGenericOperationsAcceptBothKindsAndNothingElse)
{
    struct Case { uint32_t magic; bool accepted; };
    const Case cases[] = {
        {0x4DC0DE01u, true},
        {0x4DC0DE02u, true},
        {0x4DC0DE00u, false},
        {0x4DC0DE03u, false},
        {0u, false},  // what destruction leaves behind
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.magic);
        SetUp();
        TestHandle *handle = new TestHandle(c.magic);
        const int ok = c.accepted ? 1 : 0;
        EXPECT_EQ(ZuHandleDup(handle), c.accepted ? 1 : 0);
        EXPECT_EQ(ZuHandleDel(handle), c.accepted ? 2 : 0);
        EXPECT_EQ(handle->refCount, 1);
        EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);  // Dup and Del record nothing
        EXPECT_EQ(ZuHandleUse(handle, 1), ok);
        EXPECT_EQ(ZuHandleUse(handle, 0), ok);
        size_t *data = nullptr;
        EXPECT_EQ(ZuHandleExt(handle, "name", &data, nullptr), ok);
        EXPECT_EQ(data != nullptr, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
            EXPECT_EQ(ZuHandleDel(handle), 1);
        } else {
            EXPECT_EQ(ZuTraceGet(nullptr, 0), ZU_ERR_ARGUMENT);
            EXPECT_EQ(TraceEntries(),
                      "\nAT 0063: check 2 failed\nAT 0063: check 2 failed\nAT 0103: check 2 failed");
            delete handle;
        }
    }
}

TEST_F(Handles, ExtensionWithoutANameFailsTheThirdCheck)
{
    TestHandle *handle = new TestHandle;
    EXPECT_EQ(ZuHandleExt(handle, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ZuTraceGet(nullptr, 0), ZU_ERR_ARGUMENT);
    EXPECT_EQ(TraceEntries(), "\nAT 0103: check 3 failed");
    EXPECT_EQ(handle->ext[3].name, nullptr);  // nothing claimed
    ZuHandleDel(handle);
}

TEST_F(Handles, CountsStayExactUnderManyThreads)
{
    constexpr int kThreads = 16;
    constexpr int kPairs = 100000;
    TestHandle *handle = new TestHandle;
    size_t *data = nullptr;
    HandleExtensionDestroy *destroy = nullptr;
    ASSERT_EQ(ZuHandleExt(handle, "counted", &data, &destroy), 1);
    *data = 7;
    *destroy = RecordDestroy;

    // Every thread holds a reference of its own, and the creator lets go of
    // its reference first: the last thread to finish destroys the handle.
    for (int i = 0; i < kThreads; ++i)
        ZuHandleDup(handle);
    ASSERT_EQ(ZuHandleDel(handle), kThreads + 1);

    std::atomic<int> lastReleases{0};
    std::atomic<int> wrongCounts{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < kPairs; ++n) {
                if (ZuHandleDup(handle) < 1 || ZuHandleDel(handle) < 2)
                    ++wrongCounts;
            }
            if (ZuHandleDel(handle) == 1)
                ++lastReleases;
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(wrongCounts, 0);
    EXPECT_EQ(lastReleases, 1);
    EXPECT_EQ(destroyedHandles, 1);
    EXPECT_EQ(destroyed, std::vector<size_t>{7});
}

TEST_F(Handles, SlotsAreClaimedFromTheTopAndFoundByEqualNames)
{
    TestHandle *handle = new TestHandle;
    // The four names: an empty one is a name like any other, and names that
    // differ only in case are different names.
    const char *names[] = {"ZuDisOglMask", "", "name", "NAME"};
    for (int i = 0; i < 4; ++i) {
        size_t *data = nullptr;
        HandleExtensionDestroy *destroy = nullptr;
        ASSERT_EQ(ZuHandleExt(handle, names[i], &data, &destroy), 1) << i;
        const int slot = 3 - i;
        EXPECT_EQ(data, &handle->ext[slot].data) << i;
        EXPECT_EQ(destroy, &handle->ext[slot].destroy) << i;
        EXPECT_EQ(handle->ext[slot].name, names[i]) << i;  // the pointer is kept
    }

    // The same names through other pointers find the same slots.
    for (int i = 0; i < 4; ++i) {
        char copy[16];
        std::strcpy(copy, names[i]);
        size_t *data = nullptr;
        ASSERT_EQ(ZuHandleExt(handle, copy, &data, nullptr), 1) << i;
        EXPECT_EQ(data, &handle->ext[3 - i].data) << i;
    }

    // A fifth name is refused and changes no slot.
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
    size_t *data = reinterpret_cast<size_t *>(1);
    EXPECT_EQ(ZuHandleExt(handle, "fifth", &data, nullptr), 0);
    EXPECT_EQ(data, reinterpret_cast<size_t *>(1));
    EXPECT_EQ(ZuTraceGet(nullptr, 0), ZU_ERR_FAILED);
    EXPECT_EQ(TraceEntries(), "\nAT 0121: failed");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(handle->ext[3 - i].name, names[i]) << i;
    ZuHandleDel(handle);
}

TEST_F(Handles, ClaimingWithoutOutParametersStillClaims)
{
    TestHandle *handle = new TestHandle;
    EXPECT_EQ(ZuHandleExt(handle, "first", nullptr, nullptr), 1);
    EXPECT_STREQ(handle->ext[3].name, "first");
    size_t *data = nullptr;
    EXPECT_EQ(ZuHandleExt(handle, "second", &data, nullptr), 1);
    EXPECT_EQ(data, &handle->ext[2].data);
    ZuHandleDel(handle);
}

TEST_F(Handles, DestroyCallbacksRunInClaimOrderAtTheLastReference)
{
    TestHandle *handle = new TestHandle;
    const char *names[] = {"one", "two", "three", "four"};
    for (int i = 0; i < 4; ++i) {
        size_t *data = nullptr;
        HandleExtensionDestroy *destroy = nullptr;
        ASSERT_EQ(ZuHandleExt(handle, names[i], &data, &destroy), 1);
        *data = size_t(i + 1);
        if (i != 2)  // a slot without a callback is passed over
            *destroy = RecordDestroy;
    }
    ZuHandleDup(handle);
    EXPECT_EQ(ZuHandleDel(handle), 2);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(ZuHandleDel(handle), 1);
    EXPECT_EQ(destroyed, (std::vector<size_t>{1, 2, 4}));
}

TEST_F(Handles, TheHandleLockIsRecursiveAndHeldAgainstOtherThreads)
{
    TestHandle *handle = new TestHandle;
    ASSERT_EQ(ZuHandleUse(handle, 1), 1);
    ASSERT_EQ(ZuHandleUse(handle, 1), 1);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        ZuHandleUse(handle, 1);
        entered = true;
        ZuHandleUse(handle, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(entered);
    ZuHandleUse(handle, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(entered);
    ZuHandleUse(handle, 0);
    other.join();
    EXPECT_TRUE(entered);
    ZuHandleDel(handle);
}

}  // namespace
