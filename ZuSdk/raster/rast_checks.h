// The check numbers of the ZuRast module, as hosts read them in trace text
// ("check N failed"): fixed numbers, not source lines.
#pragma once

#include <cstdint>

namespace zu {

constexpr uint32_t kRastArgumentLine = 707;         // ZuRastQuad: arguments
constexpr uint32_t kRastViewsArgumentLine = 708;    // ZuRastViews: arguments
constexpr uint32_t kRastGeneralSamplerLine = 937;   // general path: sampler set-up
constexpr uint32_t kRastFastSamplerLine = 1120;     // one-to-one path: sampler set-up

}  // namespace zu
