// Picks the mask fill for the processor: one probe of its features, cached.
#include "display/mask_fill.h"

#include <atomic>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace zu {

namespace {

constexpr uint32_t kProbed = 0x80000000u;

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
// test that it exists and only for leaves it reports, XGETBV only where
// the system has enabled it.
uint32_t Probe()
{
    uint32_t found = 0;
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return found;
    if (edx & (1u << 26))
        found |= kMaskCpuSse2;
    const bool xsaveEnabled = (ecx & (1u << 27)) != 0;
    const bool avx = (ecx & (1u << 28)) != 0;
    // AVX registers are usable only when the system saves XMM and YMM state.
    if (xsaveEnabled && avx && (ReadXcr0() & 6) == 6 &&
        __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & (1u << 5)) != 0)
        found |= kMaskCpuAvx2;
#endif
    return found;
}

std::atomic<uint32_t> cpu{0};

void FillScalar(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch, PixelFormat,
                PixelStoreRoutine store)
{
    MaskFillScalar(plan, first, pitch, store);
}

bool Always()
{
    return true;
}

const MaskFillVariant kVariants[] = {
    {"avx2", MaskFillAvx2Available, MaskFillAvx2},
    {"avx2 streamed", MaskFillAvx2Available, MaskFillAvx2Streamed},
    {"sse2", MaskFillSse2Available, MaskFillSse2},
    {"scalar", Always, FillScalar},
};

}  // namespace

bool MaskFillCpuHas(uint32_t feature)
{
    uint32_t known = cpu.load(std::memory_order_relaxed);
    if (known == 0) {
        // Threads that race here compute the same word.
        known = Probe() | kProbed;
        cpu.store(known, std::memory_order_relaxed);
    }
    return (known & feature) != 0;
}

const MaskFillVariant *MaskFillVariants(int *count)
{
    *count = static_cast<int>(sizeof kVariants / sizeof kVariants[0]);
    return kVariants;
}

void MaskFill(const MaskFillPlan &plan, unsigned char *first, ptrdiff_t pitch,
              PixelFormat format, PixelStoreRoutine store)
{
    if (MaskFillAvx2Available())
        MaskFillAvx2(plan, first, pitch, format, store);
    else if (MaskFillSse2Available())
        MaskFillSse2(plan, first, pitch, format, store);
    else
        MaskFillScalar(plan, first, pitch, store);
}

}  // namespace zu
