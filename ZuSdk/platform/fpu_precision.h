// Code that evaluates doubles (the mask fill, the rasterizer's row edges)
// must round each operation to 53 bits on every processor. The x87 unit
// rounds to 64 bits unless told otherwise (or to 24 bits, if a host set it
// so), which would make rare results differ from SSE2 arithmetic; this guard
// sets its precision control to double for a scope and puts the host's
// setting back afterwards. With the precision at double, a float result
// stored to memory is rounded exactly as single-precision SSE arithmetic
// rounds it. Elsewhere the guard does nothing.
#pragma once

namespace zu {

// Rounds an intermediate result to single precision. On the x87 stack
// (32-bit builds without SSE math) a float expression, and even a cast to
// float, keeps extra precision until it is stored; storing each intermediate
// makes every operation round exactly as single-precision SSE arithmetic
// does, so float code gives the same bytes in every build and in every SIMD
// variant.
inline float RoundF(float f)
{
#if defined(__i386__) && !defined(__SSE_MATH__)
    volatile float t = f;
    return t;
#else
    return f;
#endif
}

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
