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

}  // namespace

RastLevel RastLevelInUse()
{
#if defined(__x86_64__)
    RastLevel cpu = (zuCpuFeatures & kCpuSse2) ? WideLevel() : kRastReference;
#elif defined(__i386__)
    RastLevel cpu = (zuCpuFeatures & kCpuSse2) ? kRastSse2 : kRastReference;
#else
    RastLevel cpu = kRastReference;
#endif
    return cpu < gCap ? cpu : gCap;
}

void RastSetLevelCap(RastLevel cap) { gCap = cap; }

}  // namespace zu
