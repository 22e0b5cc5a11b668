// Test main for the tests that link the library's objects directly: no loader
// announces the process, so the main thread attaches it and detaches it.
#include <gtest/gtest.h>

#include "frame/process.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (zu::LibraryEntry(nullptr, zu::kProcessAttach, nullptr) != 1) {
        fprintf(stderr, "process attach failed\n");
        return 2;
    }
    int result = RUN_ALL_TESTS();
    zu::LibraryEntry(nullptr, zu::kProcessDetach, nullptr);
    return result;
}
