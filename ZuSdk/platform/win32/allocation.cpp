// The library's allocation operators on Windows, straight on the C run-time
// heap.
//
// The compiler's own non-throwing operator new is written in terms of the
// throwing one, which drags the C++ exception machinery into the DLL, and with
// it a thread library that takes a thread-local slot and heap blocks at every
// load and never gives them back. Defining the operators here keeps all of
// that out: the library allocates only through new (std::nothrow), so these
// forms and the matching deletes are all it needs.
#include <cstdlib>
#include <new>

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { std::free(block); }
