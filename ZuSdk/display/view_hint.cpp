// ZuDisViewHint: the viewing geometry of a display handle at a distance.
#include <cmath>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "display/display_checks.h"
#include "display/catalogue_types.h"
#include "display/display_handle.h"
#include "platform/fpu_precision.h"

using namespace zu;

extern "C" int ZUCALL ZuDisViewHint(ZuHandle *handle, float *hintA, float *hintB,
                                    float *zonePeriod, float *hintC, unsigned int distance)
{
    DisplayHandle *display = AsDisplayHandle(handle);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisViewHintHandle, display == nullptr))
        return 0;
    DisplayType type;
    TypeRecordRead(display->type, &type);

    // 0 is the handle's distance, 1 the type's default, else millimetres.
    uint32_t millimetres = distance & ZU_DISTANCE_MASK;
    if (millimetres == 0)
        millimetres = display->usage.viewDistance;
    else if (millimetres == 1)
        millimetres = type.defaultDistance;
    ScopedX87Double precision;
    const double d = millimetres;

    // Magnification from the optical layer to the pixel plane, and pixels per
    // millimetre across the screen; both rounded to single precision.
    const double m = RoundF(static_cast<float>((d + type.elementGap) / d));
    const double s = RoundF(static_cast<float>(double(type.resolutionX) / type.activeWidth));
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuDis, kDisViewHintSlant, !(std::fabs(type.slant) < 1.5f)))
        return 0;
    // The optical period projected onto the pixel plane, along a pixel row.
    const double period = m * type.elementPitch / std::cos(double(type.slant));

    if (zonePeriod != nullptr)
        *zonePeriod = static_cast<float>(d * period / std::fabs(double(type.elementGap)));
    if (hintA != nullptr)
        *hintA = static_cast<float>(period * s * type.hintScaleA);
    if (hintB != nullptr)
        *hintB = static_cast<float>(period * s * type.hintScaleB);
    if (hintC != nullptr)
        *hintC = static_cast<float>(s * type.hintLength * m);
    return 1;
}
