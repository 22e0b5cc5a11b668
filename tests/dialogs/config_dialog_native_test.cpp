// Without a window system the configuration dialog fails cleanly.
#if !defined(_WIN32)
#include <gtest/gtest.h>

#include "ZuSdk.h"
#include "display/catalogue_test_fixture.h"

namespace {

TEST(ConfigDialogNative, BothEntryPointsReturn0WithATraceEntry)
{
    DisplayDialogParamsA narrow = {};
    DisplayDialogParamsW wide = {};
    const std::string entry = " ZuDisDlg:\nthe configuration dialog is not supported here";
    // Each entry point is called with a zeroed structure and with null. The trace is reset every
    // time, so the entry found belongs to this call. The 0 result carries no reason; the text and
    // ZU_ERR_FAILED come from the trace.
    for (int k = 0; k < 4; ++k) {
        ResetTrace();
        const int result = k == 0   ? ZuDisDlgA(&narrow)
                           : k == 1 ? ZuDisDlgA(nullptr)
                           : k == 2 ? ZuDisDlgW(&wide)
                                    : ZuDisDlgW(nullptr);
        EXPECT_EQ(result, 0);
        EXPECT_NE(TraceText().find(entry), std::string::npos) << TraceText();
        EXPECT_EQ(ZuTraceGet(nullptr, 0), ZU_ERR_FAILED);
    }
}

}  // namespace
#endif
