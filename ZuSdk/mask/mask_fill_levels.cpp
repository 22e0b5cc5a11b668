// What the level rows of a fill share (see mask_fill_levels.h).
#include "mask/mask_fill_levels.h"

#include <cmath>

#include "platform/bits.h"

namespace zu {

MaskLevelPlan MaskLevelPrepare(const MaskFillPlan &plan, MaskPack pack)
{
    const bool green6 = pack == MaskPack::k565;
    MaskLevelPlan lp;
    lp.fill = &plan;
    lp.alpha = pack == MaskPack::k555 && plan.coverageAlpha;
    lp.green6 = green6;
    lp.place[0] = 0;
    lp.place[1] = 5;
    lp.place[2] = green6 ? 11 : 10;
    lp.stepShift = PlatTrailingZeros(plan.step);
    lp.inverseScale = 1.0 / plan.ampScaled;
    // A threshold's magnitude limit is taken from the straight ramp when it
    // lies at least this far (in units of magnitude) from a whole unit: the
    // ramp's own roundings move it by less than 2^-20 units, the exact
    // evaluation's by less than 2^-32 of a value unit.
    const double evaluation = std::ldexp(1.0, -24) / plan.ampScaled;
    lp.guard = evaluation > 1.0 / 256 ? evaluation : 1.0 / 256;
    return lp;
}

}  // namespace zu
