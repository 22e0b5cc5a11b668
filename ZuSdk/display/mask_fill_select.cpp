// Picks the mask fill for the processor and the buffer format.
#include "display/mask_fill.h"

namespace zu {

void MaskFill(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch,
              PixelFormat format, PixelStoreRoutine store)
{
    (void)format;
    MaskFillScalar(plan, first, pitch, store);
}

}  // namespace zu
