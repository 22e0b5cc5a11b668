// Long runs of one repeated 32-bit word. The processor's string store (rep
// stos) writes long runs at the speed of memset, faster than a loop of vector
// stores: it can fill whole cache lines without reading them first.
// Elsewhere a plain loop does the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zu {

// count copies of word from d on; d need not be aligned.
inline void PlatStoreRepeat32(void *d, uint32_t word, size_t count)
{
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    __asm__ __volatile__("rep stosl" : "+D"(d), "+c"(count) : "a"(word) : "memory");
#else
    unsigned char *p = static_cast<unsigned char *>(d);
    for (size_t i = 0; i < count; ++i, p += 4)
        std::memcpy(p, &word, 4);
#endif
}

}  // namespace zu
