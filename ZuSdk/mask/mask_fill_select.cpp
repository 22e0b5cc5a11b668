// The mask fills as a table, and the choice among them from the processor's
// cached vector features and the mask's width.
#include "mask/mask_fill.h"

#include "platform/platform.h"
#include "platform/simd.h"

namespace zu {

namespace {

// The lower bound is what rejects width 0, since 0 % 8 is 0.
bool WidthByEight(const MaskFillPlan &plan)
{
    return plan.width >= 8 && plan.width % 8 == 0;
}

bool Sixteen(const MaskFillPlan &plan)
{
    return plan.width >= 16;
}

bool Any(const MaskFillPlan &)
{
    return true;
}

// Order is preference: MaskFillChoose takes the first entry that passes, so scalar, which needs no
// features and serves any plan, must stay last. An entry whose last field is false is listed by
// MaskFillVariants but not picked.
const MaskFillVariant kVariants[] = {
#if defined(ZU_SIMD_MASK_AVX2)
    {"avx2", kPlatCpuAvx2, WidthByEight, MaskFillAvx2, true},
    {"avx2 streamed", kPlatCpuAvx2, WidthByEight, MaskFillAvx2Streamed, false},
#endif
#if defined(ZU_SIMD_SSE2)
    {"sse2", kPlatCpuSse2, Sixteen, MaskFillSse2, true},
#endif
    {"scalar", 0, Any, MaskFillScalar, true},
};

}  // namespace

const MaskFillVariant *MaskFillVariants(int *count)
{
    *count = static_cast<int>(sizeof kVariants / sizeof kVariants[0]);
    return kVariants;
}

bool MaskFillAvailable(const MaskFillVariant &v)
{
    // Every required bit must be present; a mask of 0 passes on any processor.
    return (PlatCpuVectorFeatures() & v.features) == v.features;
}

const MaskFillVariant &MaskFillChoose(const MaskFillPlan &plan)
{
    // Width 20 fails the multiple-of-8 test, so it goes to sse2 where available, else to scalar.
    for (const MaskFillVariant &v : kVariants)
        if (v.chosen && MaskFillAvailable(v) && v.serves(plan))
            return v;
    return kVariants[sizeof kVariants / sizeof kVariants[0] - 1];
}

void MaskFill(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch)
{
    MaskFillChoose(plan).fill(plan, first, pitch);
}

}  // namespace zu
