// Thread-local slots: a slot of the library's own other than the trace slot
// keeps its values to their owner when a thread ends.
#include <gtest/gtest.h>

#include <thread>

#include "frame/process.h"
#include "platform/platform.h"

namespace {

TEST(TlsSlot, ThreadEndLeavesAPlainSlotsValueAlone)
{
    static int owned = 7;  // not on the heap: freeing it would abort
    const uint32_t slot = zu::PlatTlsAlloc();
    ASSERT_NE(slot, zu::kNoTlsSlot);
    ASSERT_NE(slot, zu::zuTraceSlot);

    std::thread worker([&] {
        EXPECT_TRUE(zu::PlatTlsSet(slot, &owned));
        EXPECT_EQ(zu::PlatTlsGet(slot), &owned);
    });
    worker.join();
    zu::PlatTlsFree(slot);
    EXPECT_EQ(owned, 7);
}

}  // namespace
