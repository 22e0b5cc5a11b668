// The mask fill's one place that chooses: the level in use from the
// processor's features (probed and cached by the platform) and the cap, and
// the table row for that level and the mask.
#include "mask/mask_fill_kernels.h"

#include "platform/platform.h"
#include "platform/simd.h"

namespace zu {
namespace {

MaskLevel gCap = kMaskTopLevel;

MaskLevel CpuLevel()
{
    const uint32_t features = PlatCpuVectorFeatures();
#if defined(ZU_SIMD_MASK_AVX2)
    if (features & kPlatCpuAvx2)
        return kMaskAvx2;
#endif
#if defined(ZU_SIMD_SSE2)
    if (features & kPlatCpuSse2)
        return kMaskSse2;
#endif
    (void)features;
    return kMaskReference;
}

// Rows for levels this build has no kernels for repeat the level below; the
// level in use never reaches them.
const MaskFillKernels kKernels[] = {
    {"scalar", nullptr, nullptr},
#if defined(ZU_SIMD_SSE2)
    {"runs sse2", MaskConstantRunSse2, MaskRampRunSse2},
#else
    {"scalar", nullptr, nullptr},
#endif
#if defined(ZU_SIMD_MASK_AVX2)
    {"runs avx2", MaskConstantRunAvx2, MaskRampRunAvx2},
#elif defined(ZU_SIMD_SSE2)
    {"runs sse2", MaskConstantRunSse2, MaskRampRunSse2},
#else
    {"scalar", nullptr, nullptr},
#endif
};

static_assert(sizeof kKernels / sizeof kKernels[0] == kMaskTopLevel + 1, "one row per level");

}  // namespace

MaskLevel MaskLevelInUse()
{
    const MaskLevel level = CpuLevel();
    return level < gCap ? level : gCap;
}

void MaskSetLevelCap(MaskLevel cap) { gCap = cap; }

const MaskFillKernels &MaskFillKernelsFor(const MaskFillPlan &plan)
{
    return MaskRunsServe(plan) ? kKernels[MaskLevelInUse()] : kKernels[kMaskReference];
}

void MaskFill(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch)
{
    const MaskFillKernels &k = MaskFillKernelsFor(plan);
    if (k.constant == nullptr)
        MaskFillScalar(plan, first, pitch);
    else
        MaskFillRuns(plan, k, first, pitch);
}

}  // namespace zu
