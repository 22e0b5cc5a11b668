// Memory for picture-sized buffers. Writing tens of megabytes of fresh
// memory costs a page fault for every 4 KiB page, which in the interlacing
// job took more time than the composite itself; where the system can back
// memory with huge pages on request (Linux), large buffers ask for them, and
// large buffers given back are kept for the next request of about their
// size instead of being unmapped page by page.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace zutool {

// bytes of uninitialised memory, or null; give it back with BigFree.
void *BigAllocate(std::size_t bytes);
void BigFree(void *memory);

// Has the system back bytes of memory at once, up to threads threads sharing
// the work: memory that one thread is about to fill alone (a single image's
// decoding) then costs it no page faults. The contents become undefined.
void BigTouch(void *memory, std::size_t bytes, unsigned threads);

// Gives the whole pages within bytes of memory from memory on back to the
// system, where it can (Linux): their contents are gone, and they cost a
// fresh page when written again. Lets a buffer that is read once from front
// to back shrink while the next one grows.
void BigRelease(void *memory, std::size_t bytes);

template <class T>
struct BigAllocator {
    using value_type = T;
    BigAllocator() = default;
    template <class U>
    BigAllocator(const BigAllocator<U> &) {}
    T *allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void *p = BigAllocate(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t) { BigFree(p); }
    // Elements made without a value are left uninitialised (a picture is
    // written whole after it is sized), sparing a pass over fresh memory.
    template <class U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T, class U>
bool operator==(const BigAllocator<T> &, const BigAllocator<U> &) { return true; }
template <class T, class U>
bool operator!=(const BigAllocator<T> &, const BigAllocator<U> &) { return false; }

template <class T>
using BigVector = std::vector<T, BigAllocator<T>>;

}  // namespace zutool
