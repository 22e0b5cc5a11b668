// ZuDisMaskUse: the mask texture coordinates of one view window at the four
// corner points of the last ZuDisMaskGet.
#include "ZuSdk.h"
#include "diag/trace.h"
#include "display/display_checks.h"
#include "display/catalogue_types.h"
#include "display/display_handle.h"
#include "mask/mask_widths.h"
#include "platform/fpu_precision.h"

using namespace zu;

extern "C" int ZUCALL ZuDisMaskUse(ZuHandle *handle, float from, float to, float *texCoords,
                                   unsigned int *slot)
{
    from = ClampPhase(from);
    to = ClampPhase(to);
    DisplayHandle *h = AsDisplayHandle(handle);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisMaskUseArguments, h == nullptr ? 1 : 0))
        return 0;
    const int32_t i = FindWidth(RoundF(to - from), h->widths, h->widthCount);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisMaskUseArguments, i < 0 ? 2 : 0))
        return 0;

    DisplayType t;
    TypeRecordRead(h->type, &t);
    // Each float step rounded to single precision, as on every build.
    float mid = RoundF(RoundF(from + to) / 2.0f);
    if (t.elementGap < 0.0f)
        mid = RoundF(1.0f - mid);
    const float row = RoundF(RoundF(RoundF(static_cast<float>(i)) + 0.5f) /
                             RoundF(static_cast<float>(h->maskRows)));
    if (slot != nullptr)
        *slot = 0;
    if (texCoords != nullptr) {
        for (int k = 0; k < 4; ++k) {
            texCoords[2 * k] = RoundF(mid + h->cornerPhase[k]);
            texCoords[2 * k + 1] = row;
        }
    }
    return 1;
}
