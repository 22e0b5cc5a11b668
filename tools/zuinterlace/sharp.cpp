#include "sharp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "trace_text.h"
#include "view_mask.h"

namespace zi {
namespace {

// Rows of pixels whose phases are collected: enough for the phases of a
// slanted layer to come round many times, few enough to sort in a moment.
constexpr unsigned kSampleRows = 64;
// The sharp mask: 2^14 texels a period (what graphics systems take as one
// texture's width), edges of about 128 texels.
constexpr unsigned kSharpTexelBits = 14;
constexpr double kEdgeTexels = 128;

// The mask coordinate of the first view over the picture and the
// sub-pixels' phase offsets.
struct PhaseSteps {
    double texels = 0;                  // mask texels a period
    double perColumn = 0, perRow = 0;   // coordinate steps
    double origin = 0;                  // phase at the top left corner point
    double footprint = 0;               // a sub-pixel's footprint in the mask
    double shift[3] = {};               // red, green, blue against the pixel's
};

double Fraction(double v)
{
    return v - std::floor(v);
}

bool MeasurePhases(ZuHandle *handle, unsigned width, unsigned height, unsigned viewCount,
                   unsigned variant, PhaseSteps *steps, std::string *error)
{
    DisplayType type;
    zutool::ClearTrace();
    if (!ZuDis2Type(handle, &type)) {
        *error = "its type record cannot be read\n" + zutool::TraceText();
        return false;
    }
    MaskImage mask;
    float quad[8];
    bool ok = BuildMask(handle, width, height, viewCount, ZU_MASK_VARIANT(variant), &mask, error) &&
              ViewCoordinates(handle, 0, viewCount, quad, error);
    ReleaseMask(handle, &mask);
    if (!ok)
        return false;
    // The first view's mask coordinate over the picture is affine: its value
    // at the top left corner and its steps per column and per row. The texel
    // a coordinate reads lies half a texel before it.
    steps->texels = std::ldexp(1.0, static_cast<int>(type.maskCodes[variant & 3] & 15));
    steps->perColumn = (static_cast<double>(quad[2]) - quad[0]) / width;
    steps->perRow = (static_cast<double>(quad[4]) - quad[0]) / height;
    steps->origin = quad[0] - 0.5 / steps->texels;
    steps->footprint = std::max(1 / steps->texels,
                                (type.maskCodes[variant & 3] >> 16) / 256.0 * steps->perColumn);
    // The red and blue sub-pixels' phases relative to green's, as the mask's
    // channels hold them (a step per column is kx, a step down a row -ky).
    const double kx = steps->perColumn, ky = -steps->perRow;
    steps->shift[0] = kx * type.redOffsetX + ky * type.redOffsetY;
    steps->shift[1] = 0;
    steps->shift[2] = kx * type.blueOffsetX + ky * type.blueOffsetY;
    return true;
}

} // namespace

bool SharpenMask(ZuHandle **handle, unsigned width, unsigned height, unsigned viewCount,
                 unsigned variant, std::string *error)
{
    DisplayType type;
    DisplayUsage usage;
    PhaseSteps steps;
    zutool::ClearTrace();
    if (!ZuDis2Type(*handle, &type)) {
        *error = "its type record cannot be read\n" + zutool::TraceText();
        return false;
    }
    if (!MeasurePhases(*handle, width, height, viewCount, variant, &steps, error))
        return false;
    ZuDis2Used(*handle, &usage);
    // The finest mask the layout code can ask for, and a footprint of about
    // kEdgeTexels of its texels: the windows' edges stay that soft so that
    // the views' masks, sampled between texels, still add up to one at
    // every phase (a footprint of one texel would leave sub-pixels on a
    // boundary up to a sixth too bright).
    const double texels = std::ldexp(1.0, kSharpTexelBits);
    const double pixels = kEdgeTexels / texels / steps.perColumn;
    const double footprint = std::min(65535.0, std::max(1.0, std::floor(pixels * 256 + 0.5)));
    unsigned &code = type.maskCodes[variant & 3];
    code = (code & 0xFFF0u) | kSharpTexelBits | static_cast<unsigned>(footprint) << 16;
    ZuHandle *sharp = ZuDis2NewT(&type, &usage);
    // ZuDis2NewT takes a centering of 0 for the type's default: set it again.
    if (sharp == nullptr || !ZuDis2Uset(sharp, &usage)) {
        *error = "no handle for its sharp mask\n" + zutool::TraceText();
        if (sharp != nullptr)
            ZuHandleDel(sharp);
        return false;
    }
    ZuHandleDel(*handle);
    *handle = sharp;
    return true;
}

bool MeasureBoundaries(ZuHandle *handle, unsigned width, unsigned height, unsigned viewCount,
                       unsigned variant, BoundaryPlacement *placement, std::string *error)
{
    PhaseSteps steps;
    if (!MeasurePhases(handle, width, height, viewCount, variant, &steps, error))
        return false;
    const double perColumn = steps.perColumn, perRow = steps.perRow, origin = steps.origin;
    // Each sub-pixel's phase in units of one window, wrapped so that the
    // boundaries between windows fall on whole numbers.
    std::vector<double> folded;
    const unsigned rows = std::min(height, kSampleRows);
    folded.reserve(static_cast<size_t>(rows) * width * 3);
    for (unsigned y = 0; y < rows; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const double phase = origin + perColumn * (x + 0.5) + perRow * (y + 0.5);
            for (double s : steps.shift)
                folded.push_back(Fraction(viewCount * (phase + s) + 0.5));
        }
    }
    std::sort(folded.begin(), folded.end());
    // Phases within half a footprint (and a texel) of a boundary read a
    // blend of two windows: the boundary goes into the middle of the gap
    // between sub-pixel phases nearest to it that is wide enough to hold a
    // footprint clear of both sides, or, where the phases spread so evenly
    // that none is, of the gap that holds it.
    const double clear = viewCount * (steps.footprint + 2 / steps.texels);
    double bestMiddle = 0, bestDistance = 2;
    bool wide = false;
    for (size_t i = 0; i < folded.size(); ++i) {
        const double from = i == 0 ? folded.back() - 1 : folded[i - 1];
        const double to = folded[i];
        const double middle = (from + to) / 2;
        const bool isWide = to - from >= clear;
        const bool holds = from <= 0 && to >= 0;
        const double distance = std::fabs(middle - std::floor(middle + 0.5));
        if (isWide && (!wide || distance < bestDistance)) {
            wide = true;
            bestDistance = distance;
            bestMiddle = middle - std::floor(middle + 0.5);
        } else if (!wide && holds) {
            bestDistance = distance;
            bestMiddle = middle;
        }
    }
    placement->move = bestMiddle;
    placement->nearest = std::min(folded.front(), 1 - folded.back());
    return true;
}

bool MoveBoundaries(ZuHandle *handle, const BoundaryPlacement &placement, unsigned viewCount,
                    double *periods, std::string *error)
{
    DisplayType type;
    DisplayUsage usage;
    zutool::ClearTrace();
    if (!ZuDis2Type(handle, &type)) {
        *error = "its type record cannot be read\n" + zutool::TraceText();
        return false;
    }
    ZuDis2Used(handle, &usage);
    // Boundaries sit where the phase is a whole number of windows: moving
    // them by m windows takes m windows off every phase. The centering adds
    // to the phase, mirrored for a layer behind the pixels.
    const double change = -placement.move / viewCount;
    const double centering = type.elementGap < 0 ? -change : change;
    const double units = std::floor(centering * 4294967296.0 + 0.5);
    usage.centering += static_cast<unsigned>(static_cast<long long>(units));
    usage.viewDistance = 0;   // keep the handle's distance
    if (!ZuDis2Uset(handle, &usage)) {
        *error = "its centering cannot be set\n" + zutool::TraceText();
        return false;
    }
    *periods = units / 4294967296.0 * (type.elementGap < 0 ? -1 : 1);
    return true;
}

} // namespace zi
