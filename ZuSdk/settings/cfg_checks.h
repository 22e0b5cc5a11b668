// The check numbers of the ZuCfg module, as hosts read them in trace text
// ("check N failed"): fixed numbers, not source lines.
#pragma once

#include <cstdint>

namespace zu {

constexpr uint32_t kCfgGetArguments = 13;   // ZuCfgGet
constexpr uint32_t kCfgGetNoKey = 18;
constexpr uint32_t kCfgGetRead = 24;
constexpr uint32_t kCfgSetArguments = 38;   // ZuCfgSet
constexpr uint32_t kCfgSetNoKey = 43;
constexpr uint32_t kCfgSetWrite = 49;

}  // namespace zu
