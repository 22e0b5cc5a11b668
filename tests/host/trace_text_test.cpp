// The trace text as a host reads it from the real library: headers carry the
// module name and the version from the library's own version record.
#include <string>

#include "ZuSdk.h"
#include "host/library.h"

namespace {

// Each test gets a freshly loaded library and an emptied trace: SetUp binds the exports by name,
// and Text reads back what the calls under test recorded on this thread.
class TraceText : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed load ends SetUp here, and the test body is then skipped, so the null pointers
        // below are not called.
        ASSERT_TRUE(library.Load());
        traceMFL = library.Get<decltype(&ZuTraceMFL)>("ZuTraceMFL");
        traceGet = library.Get<decltype(&ZuTraceGet)>("ZuTraceGet");
        handleUse = library.Get<decltype(&ZuHandleUse)>("ZuHandleUse");
        handleExt = library.Get<decltype(&ZuHandleExt)>("ZuHandleExt");
        traceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
    }

    std::string Text()
    {
        char buffer[2100];
        traceGet(buffer, sizeof buffer);
        return buffer;
    }

    Library library;
    decltype(&ZuTraceMFL) traceMFL = nullptr;
    decltype(&ZuTraceGet) traceGet = nullptr;
    decltype(&ZuHandleUse) handleUse = nullptr;
    decltype(&ZuHandleExt) handleExt = nullptr;
};

TEST_F(TraceText, HeadersRepeatOnlyWhenTheSourceModuleChanges)
{
    const std::string first = "\nIN ZuSdk.dll(1.4.9.3) ZuHandle:\nAT 0063: check 1 failed";
    EXPECT_EQ(handleUse(nullptr, 1), 0);
    EXPECT_EQ(traceGet(nullptr, 0), ZU_ERR_ARGUMENT);
    EXPECT_EQ(Text(), first);

    // Same module and source as the call before, so the text grows by an AT line alone.
    EXPECT_EQ(handleExt(nullptr, "x", nullptr, nullptr), 0);
    const std::string second = first + "\nAT 0103: check 1 failed";
    EXPECT_EQ(Text(), second);

    EXPECT_EQ(traceMFL(ZU_ERR_WRITE, "ZuSdk.dll", "ZuCfg", 18, "check %d failed", 2),
              ZU_ERR_ARGUMENT);
    EXPECT_EQ(Text(), second + "\nIN ZuSdk.dll(1.4.9.3) ZuCfg:\nAT 0018: check 2 failed");
}

}  // namespace
