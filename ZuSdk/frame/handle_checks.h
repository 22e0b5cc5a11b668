// The check numbers of the ZuHandle module, as hosts read them in trace text
// ("check N failed"): fixed numbers, not source lines.
#pragma once

#include <cstdint>

namespace zu {

constexpr uint32_t kHandleUseArguments = 63;    // ZuHandleUse
constexpr uint32_t kHandleExtArguments = 103;   // ZuHandleExt
constexpr uint32_t kHandleExtFailed = 121;

}  // namespace zu
