// The processor's features, probed in this one place for the whole library.
// The 32-bit Windows build compiles this file for a Pentium without MMX or
// CMOV: it runs before the library has checked that the processor has them.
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

namespace {

constexpr uint32_t kProbed = 0x80000000u;

uint32_t vectorFeatures = 0;  // kProbed plus the features, once probed

#if defined(__i386__) || defined(__x86_64__)
// XCR0: which register states the system saves on a task switch.
uint64_t ReadXcr0()
{
    uint32_t lo = 0, hi = 0;
    __asm__ __volatile__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}
#endif

// Runs only instructions the processor is known to have: CPUID after the
// test that it exists and only for leaves it reports, XGETBV only where the
// system has enabled it.
uint32_t ProbeVectorFeatures()
{
    uint32_t found = 0;
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return found;
    if (edx & (1u << 26))
        found |= kPlatCpuSse2;
    const bool xsaveEnabled = (ecx & (1u << 27)) != 0;
    const bool avx = (ecx & (1u << 28)) != 0;
    // AVX registers are usable only when the system saves XMM and YMM state.
    if (xsaveEnabled && avx && (ReadXcr0() & 6) == 6 &&
        __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & (1u << 5)) != 0)
        found |= kPlatCpuAvx2;
#endif
    return found;
}

}  // namespace

uint32_t PlatCpuVectorFeatures()
{
    uint32_t known = __atomic_load_n(&vectorFeatures, __ATOMIC_RELAXED);
    if (known == 0) {
        // Threads that race here compute the same word.
        known = ProbeVectorFeatures() | kProbed;
        __atomic_store_n(&vectorFeatures, known, __ATOMIC_RELAXED);
    }
    return known & ~kProbed;
}

}  // namespace zu
