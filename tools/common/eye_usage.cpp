#include "eye_usage.h"

#include <cmath>

#include "memory_mask.h"
#include "trace_text.h"

namespace zutool {
namespace {

double Fraction(double v)
{
    return v - std::floor(v);
}

} // namespace

bool MeasureEyeReference(ZuHandle *handle, EyeReference *reference, std::string *error)
{
    DisplayInfo info;
    DisplayUsage usage;
    zutool::ClearTrace();
    ZuDisInfo(handle, &info);
    ZuDis2Used(handle, &usage);
    EyeReference r;
    r.width = info.resolutionX;
    r.height = info.resolutionY;
    r.distance = usage.viewDistance;
    r.centering = usage.centering / 4294967296.0;

    // The zone period is linear in the distance D: (D + gap) times the
    // layer's period along a row over |gap|. Two distances give the slope
    // and, from the offset, the signed gap.
    const unsigned near = 500, far = 1500;
    float zoneNear = 0, zoneFar = 0;
    if (!ZuDisViewHint(handle, nullptr, nullptr, &zoneNear, nullptr, near) ||
        !ZuDisViewHint(handle, nullptr, nullptr, &zoneFar, nullptr, far)) {
        *error = "the display has no viewing geometry\n" + TraceText();
        return false;
    }
    r.zoneSlope = (static_cast<double>(zoneFar) - zoneNear) / (far - near);
    r.gap = zoneNear / r.zoneSlope - near;

    const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
    const float corners[8] = {0, 0, w, 0, 0, h, w, h};
    const float boundaries[2] = {0, 0.5f};
    const float *lists[1] = {boundaries};
    unsigned counts[1] = {1};
    // Only the mask's coordinates are needed; its texels are dropped.
    MemoryMask scratch;
    float tex[8];
    bool ok = ZuDisMaskGet(handle, corners, 1, counts, lists, MemoryMaskLock, &scratch,
                           MemoryMaskUnlock, &scratch, 0) &&
              ZuDisMaskUse(handle, 0, 0.5f, tex, nullptr);
    std::string trace = TraceText();
    ZuDisMaskGet(handle, nullptr, 0, nullptr, nullptr, MemoryMaskLock, &scratch,
                 MemoryMaskUnlock, &scratch, 0);
    if (!ok) {
        *error = "the display's view mask cannot be built\n" + trace;
        return false;
    }
    r.kx = (static_cast<double>(tex[2]) - tex[0]) / r.width;
    r.ky = (static_cast<double>(tex[0]) - tex[4]) / r.height;
    if (!(r.width > 0 && r.height > 0 && r.distance > 0 && std::isfinite(r.kx) &&
          std::isfinite(r.ky) && r.kx != 0 && std::isfinite(r.gap) && r.gap != 0 &&
          r.zoneSlope > 0)) {
        *error = "the display's geometry gives no usable phase mapping for an eye";
        return false;
    }
    *reference = r;
    return true;
}

bool EyeUsage(const EyeReference &r, const EyePosition &eye, DisplayUsage *usage)
{
    if (!(std::isfinite(eye.x) && std::isfinite(eye.y) && eye.z > 2 && eye.z < 1e8))
        return false;
    const unsigned distance = static_cast<unsigned>(std::lround(eye.z));
    const double d = distance, d0 = r.distance, g = r.gap;
    // At distance d the mask's phase gains (d + g) / d less per pixel than
    // the magnification of the reference allowed for: ratio is the mask's
    // phase per pixel at d over that at d0. The mask is anchored at the
    // picture's top left corner; the screen's centre, which the reference
    // puts the middle view at, must keep its phase.
    const double ratio = d * (d0 + g) / (d0 * (d + g));
    const double centreDrift =
        (ratio - 1) * (r.kx * r.width / 2 - r.ky * r.height / 2);
    // An eye off the centre line looks through each lens at a point of the
    // pixel plane shifted by gap / (d + gap) of its offset: one whole period
    // per zone period sideways. Upward it crosses the slanted stripes as
    // the rows do (square pixels assumed).
    const double zone = r.zoneSlope * (d + g);
    const double across = eye.x + eye.y * r.ky / r.kx;
    const double eyeShift = (g > 0 ? across : -across) / zone;
    // A negative gap mirrors the centering into the mask's phase.
    const double shift = eyeShift - centreDrift;
    const double centering = Fraction(r.centering + (g > 0 ? shift : -shift));
    double units = std::floor(centering * 4294967296.0 + 0.5);
    usage->viewDistance = distance;
    usage->centering = units >= 4294967296.0 ? 0u : static_cast<unsigned>(units);
    return true;
}

} // namespace zutool
