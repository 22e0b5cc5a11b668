#include "big_buffer.h"

#include "work_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>

#include <map>
#include <mutex>
#endif

namespace zutool {
namespace {

#if defined(__linux__)
// Huge pages are 2 MiB; smaller buffers take ordinary memory.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Large blocks are kept when given back and handed out again: fresh memory
// costs the system a page clearing and a fault per page on first touch
// (in the interlacing job a quarter of the decoding time), and giving back
// tens of megabytes unmaps them page by page on the thread that frees.
// Kept blocks go back to the system when the process ends, or at once
// beyond kKeptMost bytes: kept blocks stay in the process's memory, so the
// bound is what the next group of views reuses, not what a job ever frees.
constexpr std::size_t kKeptMost = std::size_t(256) << 20;

struct Blocks {
    std::size_t keptBytes = 0;
    std::mutex lock;
    std::map<void *, std::size_t> live;          // handed-out large blocks and their sizes
    std::multimap<std::size_t, void *> kept;     // given-back blocks by size
};

Blocks &TheBlocks()
{
    static Blocks *blocks = new Blocks;   // never destroyed: threads may free at exit
    return *blocks;
}
#endif

}  // namespace

void *BigAllocate(std::size_t bytes)
{
#if defined(__linux__)
    if (bytes >= kHugePage) {
        const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        Blocks &b = TheBlocks();
        {
            // A kept block at most a quarter larger than asked for.
            std::lock_guard<std::mutex> hold(b.lock);
            auto it = b.kept.lower_bound(size);
            if (it != b.kept.end() && it->first <= size + size / 4) {
                void *p = it->second;
                b.live[p] = it->first;
                b.keptBytes -= it->first;
                b.kept.erase(it);
                return p;
            }
        }
        void *p = nullptr;
        if (posix_memalign(&p, kHugePage, size) != 0)
            return nullptr;
        // Only advice: where it is refused the memory is ordinary.
        madvise(p, size, MADV_HUGEPAGE);
        std::lock_guard<std::mutex> hold(b.lock);
        b.live[p] = size;
        return p;
    }
#endif
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void BigFree(void *memory)
{
#if defined(__linux__)
    if (memory != nullptr) {
        Blocks &b = TheBlocks();
        std::lock_guard<std::mutex> hold(b.lock);
        auto it = b.live.find(memory);
        if (it != b.live.end()) {
            const std::size_t size = it->second;
            b.live.erase(it);
            if (b.keptBytes + size <= kKeptMost) {
                b.kept.emplace(size, memory);
                b.keptBytes += size;
                return;
            }
        }
    }
#endif
    std::free(memory);
}

void BigRelease(void *memory, std::size_t bytes)
{
#if defined(__linux__)
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t from = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = (start + bytes) & ~(kPage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
#else
    (void)memory;
    (void)bytes;
#endif
}

void BigTouch(void *memory, std::size_t bytes, unsigned threads)
{
    if (threads < 2 || bytes < (std::size_t(64) << 20))
        return;
    constexpr std::size_t kPiece = std::size_t(8) << 20, kPage = 4096;
    unsigned char *p = static_cast<unsigned char *>(memory);
    const unsigned pieces = static_cast<unsigned>((bytes + kPiece - 1) / kPiece);
    ForEachOnThreads(pieces, threads, [&](unsigned k) {
        const std::size_t end = std::min(bytes, (k + std::size_t(1)) * kPiece);
        for (std::size_t at = k * kPiece; at < end; at += kPage)
            static_cast<volatile unsigned char *>(p)[at] = 0;
    });
}

}  // namespace zutool
