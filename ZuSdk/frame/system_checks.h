// The load-time decisions about the processor and the operating system, as
// pure functions of what the system reports.
#pragma once

#include <cstdint>

namespace zu {

constexpr uint32_t kCpuMmx = 0x800000u;
constexpr uint32_t kCpuCmov = 0x8000u;

// True when the CPUID feature word has both MMX and CMOV.
bool CpuFeaturesSupported(uint32_t features);

// Operating-system class: 0 unsupported, 1 Windows 98/ME, 2 Windows 2000 (and
// any NT 5+ with minor version 0), 3 Windows XP or higher.
int32_t OsClassify(uint32_t platformId, uint32_t major, uint32_t minor);

}  // namespace zu
