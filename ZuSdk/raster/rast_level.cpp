// The rasterizer's one place that looks at the processor's features.
#include "raster/rast_level.h"

#include "ZuSdk.h"

namespace zu {
namespace {

constexpr unsigned kCpuSse2 = 1u << 26;

RastLevel gCap = kRastSse2;

}  // namespace

RastLevel RastLevelInUse()
{
#if defined(__i386__) || defined(__x86_64__)
    RastLevel cpu = (zuCpuFeatures & kCpuSse2) ? kRastSse2 : kRastReference;
#else
    RastLevel cpu = kRastReference;
#endif
    return cpu < gCap ? cpu : gCap;
}

void RastSetLevelCap(RastLevel cap) { gCap = cap; }

}  // namespace zu
