// The rasterizer's one place that looks at the processor's features.
#include "raster/rast_level.h"

#include "ZuSdk.h"

namespace zu {
namespace {

constexpr unsigned kCpuSse2 = 1u << 26;

RastLevel gCap = kRastTopLevel;

#if defined(__x86_64__)
// AVX2 needs both the instructions and the operating system's saving of the
// wide registers; the compiler's run-time check looks at both.
RastLevel WideLevel()
{
    __builtin_cpu_init();  // returns at once after the first call
    return __builtin_cpu_supports("avx2") ? kRastAvx2 : kRastSse2;
}
#endif

RastLevel CpuLevel()
{
#if defined(__x86_64__)
    return (zuCpuFeatures & kCpuSse2) ? WideLevel() : kRastReference;
#elif defined(__i386__)
    return (zuCpuFeatures & kCpuSse2) ? kRastSse2 : kRastReference;
#else
    return kRastReference;
#endif
}

// The processor's level, or -1 until first asked.
int gCpuLevel = -1;

}  // namespace

RastLevel RastLevelInUse()
{
    // The processor's level is worked out once; every thread that races here
    // finds and stores the same value.
    int cpu = __atomic_load_n(&gCpuLevel, __ATOMIC_RELAXED);
    if (cpu < 0) {
        cpu = CpuLevel();
        __atomic_store_n(&gCpuLevel, cpu, __ATOMIC_RELAXED);
    }
    RastLevel level = static_cast<RastLevel>(cpu);
    return level < gCap ? level : gCap;
}

void RastSetLevelCap(RastLevel cap) { gCap = cap; }

}  // namespace zu
