// The rasterizer's one place that chooses its loops from the processor's
// features (probed and cached by the platform).
#include "raster/rast_level.h"

#include "platform/platform.h"

namespace zu {
namespace {

RastLevel gCap = kRastTopLevel;

RastLevel CpuLevel()
{
    const uint32_t features = PlatCpuVectorFeatures();
#if defined(__x86_64__)
    if (features & kPlatCpuAvx2)
        return kRastAvx2;
#endif
    return (features & kPlatCpuSse2) ? kRastSse2 : kRastReference;
}

}  // namespace

RastLevel RastLevelInUse()
{
    RastLevel level = CpuLevel();
    return level < gCap ? level : gCap;
}

void RastSetLevelCap(RastLevel cap) { gCap = cap; }

}  // namespace zu
