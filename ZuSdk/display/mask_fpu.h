// The fill evaluates doubles and must round each operation to 53 bits on
// every processor. The x87 unit rounds to 64 bits unless told otherwise,
// which would make rare texels differ from SSE2 results; this guard sets its
// precision control to double for a scope. Elsewhere it does nothing.
#pragma once

namespace zu {

#if defined(__i386__) && !defined(__SSE2_MATH__)
class ScopedX87Double {
public:
    ScopedX87Double()
    {
        __asm__ __volatile__("fnstcw %0" : "=m"(saved_));
        unsigned short cw = static_cast<unsigned short>((saved_ & ~0x0300u) | 0x0200u);
        __asm__ __volatile__("fldcw %0" : : "m"(cw));
    }
    ~ScopedX87Double() { __asm__ __volatile__("fldcw %0" : : "m"(saved_)); }
    ScopedX87Double(const ScopedX87Double &) = delete;
    ScopedX87Double &operator=(const ScopedX87Double &) = delete;

private:
    unsigned short saved_;
};
#else
class ScopedX87Double {
public:
    ScopedX87Double() {}
};
#endif

}  // namespace zu
