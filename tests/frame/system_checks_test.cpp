// The load-time decisions on the processor and the operating system.
#include <gtest/gtest.h>

#include "frame/system_checks.h"

namespace {

TEST(SystemChecks, ProcessorNeedsMmxAndCmov)
{
    struct Case { uint32_t features; bool supported; };
    const Case cases[] = {
        {0x00808000u, true},            // MMX and CMOV
        {0xFFFFFFFFu, true},
        {0x00800000u, false},           // MMX without CMOV
        {0x00008000u, false},           // CMOV without MMX
        {0x00000000u, false},           // neither, or no CPUID at all
        {0xFF7F7FFFu, false},           // everything else but those two
    };
    for (const Case &c : cases)
        EXPECT_EQ(zu::CpuFeaturesSupported(c.features), c.supported) << std::hex << c.features;
}

TEST(SystemChecks, OperatingSystemClass)
{
    struct Case { uint32_t platform, major, minor; int32_t osClass; };
    const Case cases[] = {
        {1, 4, 0, 0},    // Windows 95
        {1, 4, 10, 1},   // Windows 98
        {1, 4, 90, 1},   // Windows ME
        {2, 3, 51, 0},   // NT 3.51
        {2, 4, 0, 0},    // NT 4
        {2, 5, 0, 2},    // 2000
        {2, 5, 1, 3},    // XP
        {2, 5, 2, 3},    // Server 2003
        {2, 6, 0, 2},    // Vista: only the minor version separates the classes
        {2, 6, 1, 3},    // 7
        {2, 6, 2, 3},    // 8
        {2, 10, 0, 2},
        {0, 5, 1, 0},    // Win32s
        {3, 6, 1, 0},    // unknown platform
    };
    for (const Case &c : cases)
        EXPECT_EQ(zu::OsClassify(c.platform, c.major, c.minor), c.osClass)
            << c.platform << " " << c.major << "." << c.minor;
}

}  // namespace
