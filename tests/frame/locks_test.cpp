// The two global recursive locks: recursion, blocking of other threads and the
// lock masks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ZuSdk.h"

namespace {

using namespace std::chrono_literals;

// A second thread that enters the locks named by mask and leaves them again.
// The destructor waits for it, so every lock it waits for must be released
// before the probe goes out of scope; a probe that is still blocked then
// fails the test and is left behind, so that a faulty lock cannot hang the
// whole run.
class Probe {
public:
    explicit Probe(unsigned mask) : entered_(std::make_shared<std::atomic<bool>>(false))
    {
        std::shared_ptr<std::atomic<bool>> entered = entered_;
        thread_ = std::thread([entered, mask] {
            ZuLockEnter(mask);
            *entered = true;
            ZuLockLeave(mask);
        });
    }
    ~Probe()
    {
        if (Passes()) {
            thread_.join();
        } else {
            ADD_FAILURE() << "a probe thread is still blocked";
            thread_.detach();
        }
    }

    // True when the thread got through within the time given.
    bool EnteredWithin(std::chrono::milliseconds limit)
    {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!*entered_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        return *entered_;
    }

    // A blocked probe stays blocked for this long; a free lock is entered at
    // once, so a short wait shows the difference without slowing the tests.
    bool Blocked() { return !EnteredWithin(100ms); }
    bool Passes() { return EnteredWithin(10s); }

private:
    std::shared_ptr<std::atomic<bool>> entered_;
    std::thread thread_;
};

TEST(Locks, EachLockIsRecursiveAndBlocksOthersUntilLeftAsOftenAsEntered)
{
    for (unsigned mask : {ZU_LOCK_LOG, ZU_LOCK_CATALOG}) {
        SCOPED_TRACE(mask);
        ZuLockEnter(mask);
        ZuLockEnter(mask);  // does not block the owner
        Probe other(mask);
        EXPECT_TRUE(other.Blocked());
        ZuLockLeave(mask);
        EXPECT_TRUE(other.Blocked());
        ZuLockLeave(mask);
        EXPECT_TRUE(other.Passes());
    }
}

TEST(Locks, TheTwoLocksAreIndependent)
{
    ZuLockEnter(ZU_LOCK_LOG);
    {
        Probe catalog(ZU_LOCK_CATALOG);
        EXPECT_TRUE(catalog.Passes());
    }
    ZuLockLeave(ZU_LOCK_LOG);
}

TEST(Locks, MasksWithoutTheTwoBitsDoNothing)
{
    for (unsigned mask : {0u, 4u, 0xFFFFFFFCu}) {
        SCOPED_TRACE(mask);
        ZuLockEnter(mask);
        {
            Probe both(ZU_LOCK_LOG | ZU_LOCK_CATALOG);
            EXPECT_TRUE(both.Passes());
        }
        ZuLockLeave(mask);

        // Leaving with such a mask releases nothing that is held.
        ZuLockEnter(ZU_LOCK_LOG | ZU_LOCK_CATALOG);
        ZuLockLeave(mask);
        {
            Probe log(ZU_LOCK_LOG);
            Probe catalog(ZU_LOCK_CATALOG);
            EXPECT_TRUE(log.Blocked());
            EXPECT_TRUE(catalog.Blocked());
            ZuLockLeave(ZU_LOCK_LOG | ZU_LOCK_CATALOG);
        }
    }
}

TEST(Locks, OtherBitsBesideTheTwoAreIgnored)
{
    ZuLockEnter(0xFFFFFFFFu);  // both locks
    {
        Probe log(ZU_LOCK_LOG);
        Probe catalog(ZU_LOCK_CATALOG);
        EXPECT_TRUE(log.Blocked());
        EXPECT_TRUE(catalog.Blocked());
        ZuLockLeave(0xFFFFFFFFu);
    }
}

TEST(Locks, EnteringBothAndLeavingTheLogLockKeepsTheCatalogueLock)
{
    ZuLockEnter(ZU_LOCK_LOG | ZU_LOCK_CATALOG);
    ZuLockLeave(ZU_LOCK_LOG);
    {
        Probe log(ZU_LOCK_LOG);
        EXPECT_TRUE(log.Passes());
    }
    Probe catalog(ZU_LOCK_CATALOG);
    EXPECT_TRUE(catalog.Blocked());
    ZuLockLeave(ZU_LOCK_CATALOG);
    EXPECT_TRUE(catalog.Passes());
}

}  // namespace
