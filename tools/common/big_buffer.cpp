#include "big_buffer.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zutool {
namespace {

// Huge pages are 2 MiB; smaller buffers take ordinary memory.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

}  // namespace

void *BigAllocate(std::size_t bytes)
{
#if defined(__linux__)
    if (bytes >= kHugePage) {
        void *p = nullptr;
        if (posix_memalign(&p, kHugePage, bytes) != 0)
            return nullptr;
        // Only advice: where it is refused the memory is ordinary.
        madvise(p, bytes, MADV_HUGEPAGE);
        return p;
    }
#endif
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void BigFree(void *memory) { std::free(memory); }

}  // namespace zutool
