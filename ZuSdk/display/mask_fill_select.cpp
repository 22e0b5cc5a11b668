// Picks the mask fill for the processor.
#include "display/mask_fill.h"

namespace zu {

void MaskFill(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch,
              PixelFormat format, PixelStoreRoutine store)
{
    if (MaskFillSse2Available())
        MaskFillSse2(plan, first, pitch, format, store);
    else
        MaskFillScalar(plan, first, pitch, store);
}

}  // namespace zu
