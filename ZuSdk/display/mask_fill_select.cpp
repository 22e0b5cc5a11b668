// Picks the mask fill for the processor from its cached vector features.
#include "display/mask_fill.h"

#include "platform/platform.h"

namespace zu {

namespace {

// Drops the pixel format, which MaskFillScalar does not take, so the scalar fill fits the table's
// signature.
void FillScalar(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch, PixelFormat,
                PixelStoreRoutine store)
{
    MaskFillScalar(plan, first, pitch, store);
}

bool Always()
{
    return true;
}

// The streamed row shares the plain AVX2 check and is reachable only through this table: MaskFill
// does not pick it.
const MaskFillVariant kVariants[] = {
    {"avx2", MaskFillAvx2Available, MaskFillAvx2},
    {"avx2 streamed", MaskFillAvx2Available, MaskFillAvx2Streamed},
    {"sse2", MaskFillSse2Available, MaskFillSse2},
    {"scalar", Always, FillScalar},
};

}  // namespace

bool MaskFillCpuHas(uint32_t feature)
{
    // A mask of several bits passes when just one of them is present, and a mask of 0 never
    // passes.
    return (PlatCpuVectorFeatures() & feature) != 0;
}

const MaskFillVariant *MaskFillVariants(int *count)
{
    *count = static_cast<int>(sizeof kVariants / sizeof kVariants[0]);
    return kVariants;
}

void MaskFill(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch,
              PixelFormat format, PixelStoreRoutine store)
{
    // Tests the widest vectors first. The order is written out here, so a new row in kVariants
    // does not change this choice.
    if (MaskFillAvx2Available())
        MaskFillAvx2(plan, first, pitch, format, store);
    else if (MaskFillSse2Available())
        MaskFillSse2(plan, first, pitch, format, store);
    else
        MaskFillScalar(plan, first, pitch, store);
}

}  // namespace zu
