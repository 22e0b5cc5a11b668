// The log budget of a freshly loaded library, as a host sees it.
#include <cstdlib>
#include <string>

#include "ZuSdk.h"
#include "host/library.h"

#if !defined(_WIN32)
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

TEST(LogBudget, AFreshLibraryMayWriteAThousandEntries)
{
#if !defined(_WIN32)
    // An empty settings store of the test's own: no log directory.
    char folder[] = "/tmp/zusdk-host-settings-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("ZUSDK_SETTINGS", folder, 1);
#endif
    Library library;
    ASSERT_TRUE(library.Load());
    auto configGet = library.Get<decltype(&ZuLogConfigGet)>("ZuLogConfigGet");
    auto log = library.Get<decltype(&ZuLog)>("ZuLog");
    ASSERT_NE(library.Symbol("ZuLogv"), nullptr);
    ASSERT_NE(library.Symbol("ZuLogConfig"), nullptr);

    int count = -1;
    EXPECT_EQ(configGet(nullptr, 0, &count), 1);
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(log(""), 0);
    EXPECT_EQ(configGet(nullptr, 0, &count), 1);
    EXPECT_EQ(count, 1000);
#if !defined(_WIN32)
    for (int i = 0; i < 1000; ++i)
        log("entry");
    EXPECT_EQ(configGet(nullptr, 0, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(log("entry"), 0);
    library.Unload();
    unsetenv("ZUSDK_SETTINGS");
    rmdir(folder);
#endif
}

}  // namespace
