#include "optics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "memory_mask.h"
#include "trace_text.h"

namespace zs {
namespace {

double Fraction(double v)
{
    return v - std::floor(v);
}

} // namespace

bool MeasureOptics(ZuHandle *handle, const DisplayType &type, unsigned distance, Optics *optics,
                   std::string *error)
{
    DisplayInfo info;
    DisplayUsage usage;
    ZuDisInfo(handle, &info);
    ZuDis2Used(handle, &usage);
    Optics o;
    o.width = info.resolutionX;
    o.height = info.resolutionY;
    unsigned mm = distance & ZU_DISTANCE_MASK;
    o.distance = mm == 0 ? usage.viewDistance : mm == 1 ? info.defaultDistance : mm;
    o.gap = type.elementGap;
    if (o.width == 0 || o.height == 0 || o.distance + o.gap <= 0 || o.gap == 0) {
        *error = "the display's geometry describes no optical layer in front of a picture";
        return false;
    }

    float zone = 0;
    zutool::ClearTrace();
    if (!ZuDisViewHint(handle, nullptr, nullptr, &zone, nullptr, distance)) {
        *error = "the display has no viewing geometry\n" + zutool::TraceText();
        return false;
    }
    o.zonePeriod = zone;

    // Two windows side by side: their coordinates give the phase at the
    // corners, and which way a window's middle enters them.
    const float w = static_cast<float>(o.width), h = static_cast<float>(o.height);
    const float corners[8] = {0, 0, w, 0, 0, h, w, h};
    const float boundaries[3] = {0, 0.25f, 0.5f};
    const float *lists[1] = {boundaries};
    unsigned counts[1] = {2};
    // Only the mask's coordinates are needed; its texels are dropped.
    zutool::MemoryMask scratch;
    float first[8], second[8];
    zutool::ClearTrace();
    bool ok = ZuDisMaskGet(handle, corners, 1, counts, lists, zutool::MemoryMaskLock, &scratch,
                           zutool::MemoryMaskUnlock, &scratch, distance) &&
              ZuDisMaskUse(handle, 0, 0.25f, first, nullptr) &&
              ZuDisMaskUse(handle, 0.25f, 0.5f, second, nullptr);
    std::string trace = zutool::TraceText();
    ZuDisMaskGet(handle, nullptr, 0, nullptr, nullptr, zutool::MemoryMaskLock, &scratch,
                 zutool::MemoryMaskUnlock, &scratch, 0);
    if (!ok) {
        *error = "the display's view mask cannot be built\n" + trace;
        return false;
    }
    o.flip = second[0] > first[0] ? 1 : -1;
    const double middle = o.flip > 0 ? 0.125 : 0.875;
    // The mask's texels are sampled at their centres: a coordinate is half a
    // texel past the phase of the texel it reads.
    const unsigned code = type.maskCodes[distance >> 30];
    const double texels = std::ldexp(1.0, static_cast<int>(code & 15));
    const double phase00 = first[0] - middle - 0.5 / texels;
    o.kx = (static_cast<double>(first[2]) - first[0]) / o.width;
    o.ky = (static_cast<double>(first[0]) - first[4]) / o.height;
    o.phase00 = phase00;
    if (!std::isfinite(o.kx) || !std::isfinite(o.ky) || !std::isfinite(phase00) || o.kx <= 0 ||
        !(o.zonePeriod > 0)) {
        *error = "the display's geometry gives no usable phase mapping";
        return false;
    }
    o.channelShift[0] = o.kx * type.redOffsetX + o.ky * type.redOffsetY;
    o.channelShift[2] = o.kx * type.blueOffsetX + o.ky * type.blueOffsetY;
    o.lightAcross = o.kx / 3;
    o.lightDown = std::fabs(o.ky);
    o.footprint = std::max(1 / texels, (code >> 16) / 256.0 * o.kx);
    *optics = o;
    return true;
}

double SubpixelView(const Optics &o, unsigned x, unsigned y, int c)
{
    double phase = o.phase00 + o.kx * (x + 0.5) - o.ky * (y + 0.5) + o.channelShift[c];
    return Fraction(-o.flip * phase);
}

namespace {

// The view coordinate seen at pixel centre (x, y), before it is taken
// modulo 1. Lengths across the stripes are in projected periods (the mask
// phase's unit). Through each lens the eye sees the pixel plane along the ray
// through the lens's centre line; at the interlacing distance every lens
// shows the same phase, elsewhere the seen phase moves by the change of
// magnification with every lens further from the screen's centre.
double SeenAt(const Optics &o, const Eye &eye, double x, double y)
{
    const double g = o.gap, d0 = o.distance, d = eye.distance;
    const double ag = std::fabs(g);
    const double eyeAcross = eye.x * d0 / (o.zonePeriod * ag);
    const double pixelAcross = o.kx * (x - o.width / 2.0) - o.ky * (y - o.height / 2.0);
    const double lensAcross = eyeAcross + (pixelAcross - eyeAcross) * d / (d + g);
    const double lens = lensAcross * (d0 + g) / d0;
    return 0.5 + eyeAcross * ag / d - lens * ag * (d0 - d) / (d * (d0 + g));
}

} // namespace

EyeField SeenViews(const Optics &o, const Eye &eye)
{
    EyeField field;
    field.at00 = SeenAt(o, eye, 0.5, 0.5);
    field.perColumn = SeenAt(o, eye, 1.5, 0.5) - field.at00;
    field.perRow = SeenAt(o, eye, 0.5, 1.5) - field.at00;
    field.at00 = Fraction(field.at00);
    return field;
}

Eye EyeAtView(const Optics &o, unsigned k, unsigned n)
{
    Eye eye;
    eye.distance = o.distance;
    eye.x = ((k - 0.5) / n - 0.5) * o.zonePeriod;
    return eye;
}

} // namespace zs
