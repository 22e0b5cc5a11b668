// Which vector kernels are compiled, and the attributes they are compiled
// with. Every kernel file takes its guards from here; which compiled kernel
// actually runs is chosen at run time from PlatCpuVectorFeatures(), never
// assumed from the compiler's target, so the 32-bit DLL still runs on a
// processor with MMX only.
//
// ZU_SIMD_SSE2  SSE2 kernels (and the intrinsics headers) exist: the compiler
//               targets x86, 32 or 64 bits.
// ZU_SIMD_MASK_AVX2
//               the view-mask fill's AVX2 kernels exist: wherever SSE2 does,
//               the 32-bit DLL included. The fill holds at most a dozen
//               vectors live (three phases, three fixed lanes, scale, centre,
//               coverage and a few temporaries), which eight registers carry
//               with little spilling, and its phases are 32-bit lanes: at the
//               same width it gains over SSE2 alike in both builds.
// ZU_SIMD_RAST_AVX2
//               the rasterizer's AVX2 kernels exist: whenever the compiler
//               targets x86-64 (the native build and a 64-bit Windows DLL).
//               Its fused bilinear compositing loop keeps fractions, steps,
//               masks, pair-table positions and compositing constants live
//               at once, about fourteen vectors, and walks 16.16 positions
//               in 64-bit integers; the 32-bit target has eight vector
//               registers and 32-bit general registers, so there the loops
//               would spill every iteration and the SSE2 loops are kept.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#define ZU_SIMD_SSE2 1
#define ZU_SIMD_MASK_AVX2 1
#endif

#if defined(__x86_64__)
#define ZU_SIMD_RAST_AVX2 1
#endif

#if defined(ZU_SIMD_SSE2)
#include <immintrin.h>

// Functions that use the instructions of one level; they may only be called
// once the processor is known to have them.
#define ZU_SSE2 __attribute__((target("sse2")))
#define ZU_AVX2 __attribute__((target("avx2")))
// Per-sample steps that must melt into the loops that call them.
#define ZU_AVX2_INLINE __attribute__((target("avx2"), always_inline))
#endif
