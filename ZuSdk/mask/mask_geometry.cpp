// Geometry of the view mask.
#include "mask/mask_geometry.h"

#include <cmath>

#include "platform/fpu_precision.h"

namespace zu {

bool MaskGeometryCompute(const DisplayType &type, uint32_t distance, MaskGeometry *geometry)
{
    ScopedX87Double precision;
    const double d = distance;
    // Period of the optical layer projected onto the pixel plane (mm, across
    // the stripes), seen from the viewer.
    const float q = RoundF(static_cast<float>((d + type.elementGap) * type.elementPitch / d));
    // A NaN slant fails too: it has no magnitude below the limit.
    if (!(std::fabs(type.slant) < 1.5f))
        return false;
    const double slant = type.slant;
    geometry->kx = static_cast<float>(std::cos(slant) * type.activeWidth /
                                      (static_cast<double>(type.resolutionX) * q));
    geometry->ky = static_cast<float>(std::sin(slant) * type.activeHeight /
                                      (static_cast<double>(type.resolutionY) * q));
    return true;
}

MaskLayout MaskLayoutFromCode(uint32_t code)
{
    MaskLayout layout;
    layout.width = 1u << (code & 15u);
    layout.format = ((code >> 4) & 0xFFu) < 8 ? Pxf555 : PxfBgr24;
    layout.footprint = static_cast<float>(code >> 16) / 256.0f;
    return layout;
}

int32_t MaskRowCount(int32_t count, bool powerOfTwo)
{
    if (!powerOfTwo)
        return count;
    int32_t rows = 1;
    while (rows < count)
        rows <<= 1;
    return rows;
}

void MaskCornerPhases(uint32_t centering, bool mirrored, uint32_t textureWidth,
                      const MaskGeometry &geometry, const float corners[8],
                      float phases[4])
{
    ScopedX87Double precision;
    double c = centering * (1.0 / 4294967296.0);
    if (mirrored)
        c = 1.0 - c;
    const double base = c + (1.0 / textureWidth + geometry.ky) / 2.0;
    for (int k = 0; k < 4; ++k) {
        phases[k] = static_cast<float>(static_cast<double>(geometry.kx) * corners[2 * k] + base -
                                       static_cast<double>(geometry.ky) * corners[2 * k + 1]);
    }
}

}  // namespace zu
