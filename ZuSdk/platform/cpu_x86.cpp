// The processor feature word, shared by both ports. The 32-bit Windows build
// compiles this file for a Pentium without MMX or CMOV: it runs before the
// library has checked that the processor has them.
#include "platform/platform.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace zu {

uint32_t PlatCpuFeatures()
{
#if defined(__i386__) || defined(__x86_64__)
    // __get_cpuid first tests whether the ID flag of EFLAGS can be toggled,
    // so a processor without CPUID is detected without raising an exception.
    // It executes leaf 0 for the highest leaf, then leaf 1.
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    return edx;
#else
    // Other architectures have no CPUID; their processors have everything
    // the x86 checks look for, so they report those two bits.
    return 0x00808000u;
#endif
}

}  // namespace zu
