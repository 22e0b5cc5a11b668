// The check numbers of the ZuLog module, as hosts read them in trace text
// ("check N failed"): fixed numbers, not source lines.
#pragma once

#include <cstdint>

namespace zu {

constexpr uint32_t kLogConfigArguments = 69;    // ZuLogConfig
constexpr uint32_t kLogConfigGetFailed = 96;    // ZuLogConfigGet

}  // namespace zu
