// The rasterizer's one place that chooses its loops: the level in use from
// the processor's features (probed and cached by the platform) and the cap,
// and each kernel family's table for that level.
#include "raster/rast_kernels.h"

#include "platform/platform.h"
#include "platform/simd.h"
#include "raster/sampler_grid_taps.h"

namespace zu {
namespace {

// Starts at the top level, so until a cap is set the processor and the build alone decide. It is
// one value for the whole process.
RastLevel gCap = kRastTopLevel;

// From the platform's cached probe (no guarded local static: in the DLL its
// guard would take a thread-local slot that outlives an unload).
RastLevel CpuLevel()
{
    // Levels are tried from the highest down, and the build switches remove those without loops.
    // An AVX2 processor in a build that has only the SSE2 loops therefore gets kRastSse2.
    const uint32_t features = PlatCpuVectorFeatures();
#if defined(ZU_SIMD_RAST_AVX2)
    if (features & kPlatCpuAvx2)
        return kRastAvx2;
#endif
#if defined(ZU_SIMD_SSE2)
    if (features & kPlatCpuSse2)
        return kRastSse2;
#endif
    (void)features;
    return kRastReference;
}

// Rows for levels this build has no loops for repeat the level below; the
// level in use never reaches them.
const GridKernels kGrid[] = {
    {{GridSampleRunReference, GridSampleRunReference, GridSampleRunReference,
      GridSampleRunReference, GridSampleRunReference, GridSampleRunReference,
      GridSampleRunReference},
     nullptr, nullptr, nullptr},
#if defined(ZU_SIMD_SSE2)
    {{GridRunStill, GridRunPairsSse2, GridRunPairsLinearUSse2, GridRunWrapSse2,
      GridRunInsideSse2, GridRunClampSse2, GridSampleRunReference},
     SwapRedBlueRunSse2, GridRowLerpSse2, GridRowBlendSse2},
#else
    {{GridSampleRunReference, GridSampleRunReference, GridSampleRunReference,
      GridSampleRunReference, GridSampleRunReference, GridSampleRunReference,
      GridSampleRunReference},
     nullptr, nullptr, nullptr},
#endif
#if defined(ZU_SIMD_RAST_AVX2)
    {{GridRunStill, GridRunPairsAvx2, GridRunPairsLinearUSse2, GridRunWrapSse2,
      GridRunInsideAvx2, GridRunClampSse2, GridSampleRunReference},
     SwapRedBlueRunSse2, GridRowLerpAvx2, GridRowBlendAvx2},
#elif defined(ZU_SIMD_SSE2)
    {{GridRunStill, GridRunPairsSse2, GridRunPairsLinearUSse2, GridRunWrapSse2,
      GridRunInsideSse2, GridRunClampSse2, GridSampleRunReference},
     SwapRedBlueRunSse2, GridRowLerpSse2, GridRowBlendSse2},
#else
    {{GridSampleRunReference, GridSampleRunReference, GridSampleRunReference,
      GridSampleRunReference, GridSampleRunReference, GridSampleRunReference,
      GridSampleRunReference},
     nullptr, nullptr, nullptr},
#endif
};

// The level is the row index, and the entries follow the field order of BoxKernels. A null
// swapRedBlue makes BoxSampleRun send RGBA sources to the reference; a null third entry means no
// kept-row loop.
const BoxKernels kBox[] = {
    {BoxSampleRunReference, nullptr, nullptr},
#if defined(ZU_SIMD_SSE2)
    {BoxRunSse2, SwapRedBlueRunSse2, nullptr},
#else
    {BoxSampleRunReference, nullptr, nullptr},
#endif
#if defined(ZU_SIMD_RAST_AVX2)
    {BoxRunAvx2, SwapRedBlueRunSse2, BoxRunRowsAvx2},
#elif defined(ZU_SIMD_SSE2)
    {BoxRunSse2, SwapRedBlueRunSse2, nullptr},
#else
    {BoxSampleRunReference, nullptr, nullptr},
#endif
};

// The run, load and views entries are filled at every level, so their wrappers call them untested.
// The other entries can be null and must be tested first; fused exists only in the AVX2 row.
const CompositeKernels kComposite[] = {
    {RastCompositeRunReference, RastLoadRunReference, nullptr, nullptr, nullptr, nullptr,
     nullptr, RastViewsRowReference},
#if defined(ZU_SIMD_SSE2)
    {RastCompositeRunSse2, RastLoadRunSse2, RastBgra32RowSse2, RastBgra32ConstantSse2,
     RastByteCopySse2, nullptr, RastPatternSse2, RastViewsRowSse2},
#else
    {RastCompositeRunReference, RastLoadRunReference, nullptr, nullptr, nullptr, nullptr,
     nullptr, RastViewsRowReference},
#endif
#if defined(ZU_SIMD_RAST_AVX2)
    {RastCompositeRunAvx2, RastLoadRunSse2, RastBgra32RowAvx2, RastBgra32ConstantSse2,
     RastByteCopySse2, RastFusedPairsAvx2, RastPatternAvx2, RastViewsRowAvx2},
#elif defined(ZU_SIMD_SSE2)
    {RastCompositeRunSse2, RastLoadRunSse2, RastBgra32RowSse2, RastBgra32ConstantSse2,
     RastByteCopySse2, nullptr, RastPatternSse2, RastViewsRowSse2},
#else
    {RastCompositeRunReference, RastLoadRunReference, nullptr, nullptr, nullptr, nullptr,
     nullptr, RastViewsRowReference},
#endif
};

// The tables are indexed by level without a range check, so a new level without its row would read
// past the end. These asserts catch a missing row, but not rows in the wrong order.
static_assert(sizeof kGrid / sizeof kGrid[0] == kRastTopLevel + 1, "one row per level");
static_assert(sizeof kBox / sizeof kBox[0] == kRastTopLevel + 1, "one row per level");
static_assert(sizeof kComposite / sizeof kComposite[0] == kRastTopLevel + 1, "one row per level");

}  // namespace

// Takes the lower of the two, so a cap can hold the level down but not raise it: an AVX2 processor
// capped at SSE2 runs SSE2, and an SSE2 processor with an AVX2 cap still runs SSE2. It is worked
// out at each call, so a new cap counts from the next kernel selection.
RastLevel RastLevelInUse()
{
    const RastLevel level = CpuLevel();
    return level < gCap ? level : gCap;
}

void RastSetLevelCap(RastLevel cap) { gCap = cap; }

const GridKernels &GridKernelsInUse() { return kGrid[RastLevelInUse()]; }
const BoxKernels &BoxKernelsInUse() { return kBox[RastLevelInUse()]; }
const CompositeKernels &CompositeKernelsInUse() { return kComposite[RastLevelInUse()]; }

// The first match wins, so the order matters: the cheap special cases come before the general
// 32-bit ones. The answer holds for the next n samples only, since the inside test depends on the
// position and on n.
GridShape GridShapeOf(const GridSampler &s, int n)
{
    if (s.variant == kGridNearest && s.du == 0 && s.dv == 0)
        return kGridStill;
    if (s.variant == kGridBilinear && GridPairTableCovers(s))
        return kGridPairs;
    if (s.variant == kGridLinearU && GridPairTableCovers(s))
        return kGridPairsLinearU;
    // Past this point the loops read 32-bit pixels directly, so any other layout has to leave
    // here.
    if (s.format != PxfBgra32 && s.format != PxfRgba32)
        return kGridOther;
    // A coordinate masked with uMask cannot exceed uMask, so a mask no larger than the last column
    // keeps every column inside: mask 7 with last column 7 yields 0 to 7. No clamping is then
    // needed. The same goes for the rows.
    const bool wraps = s.uMask != kNoWrap && s.vMask != kNoWrap &&
                       static_cast<int64_t>(s.uMask) <= s.uLast &&
                       static_cast<int64_t>(s.vMask) <= s.vLast;
    if (wraps)
        return kGridBgra32Wrap;
    // Both axes must stay inside for the whole run. A sampler that nears the border may thus get
    // this shape for one run and the clamping one for the next.
    if (GridAxisStaysInside(s.tapU[0], s.du, s.uMask, s.uLast, n) &&
        GridAxisStaysInside(s.tapV[0], s.dv, s.vMask, s.vLast, n))
        return kGridBgra32Inside;
    return kGridBgra32Clamp;
}

void GridSampleRun(GridSampler *s, WidePixel *out, int n)
{
    // An empty run leaves the sampler where it stands.
    if (n <= 0)
        return;
    const GridKernels &k = GridKernelsInUse();
    // Must be settled before the run, which moves the sampler on.
    const GridShape shape = GridShapeOf(*s, n);
    k.run[shape](s, out, n);
    // Just these three shapes read the pixels as BGRA whatever their real order, so only their
    // samples may need the exchange.
    const bool direct = shape == kGridBgra32Wrap || shape == kGridBgra32Inside ||
                        shape == kGridBgra32Clamp;
    // At the reference level the pointer is null and nothing is exchanged, because there every
    // shape runs the reference loop. Exchanging after that would turn red into blue.
    if (direct && s->format == PxfRgba32 && k.swapRedBlue)
        k.swapRedBlue(out, n);
}

void BoxSampleRun(BoxSampler *s, WidePixel *out, int n)
{
    const BoxKernels &k = BoxKernelsInUse();
    const PixelFormat f = s->layout->code;
    if (f == PxfBgra32) {
        // At the reference level this entry is the reference loop itself, so no test is needed.
        k.bgra32(s, out, n);
    } else if (f == PxfRgba32 && k.swapRedBlue) {
        // The loop puts the red of an RGBA source in blue's lane, and the exchange that follows
        // puts it right. The two calls belong together.
        k.bgra32(s, out, n);
        k.swapRedBlue(out, n);
    } else {
        // Takes the other layouts, and RGBA too where the level has no exchange loop.
        BoxSampleRunReference(s, out, n);
    }
}

void RastViewsRowRun(const RastViewsRow &row) { CompositeKernelsInUse().views(row); }

unsigned char *RastCompositeRun(const RastCompositor &c, const RastImage &dst,
                                const WidePixel *s1, const WidePixel *s2,
                                unsigned char *cursor, int count)
{
    // The returned cursor is where the next run goes on; RastGeneralRowDraw stores it back into d
    // between runs.
    return CompositeKernelsInUse().run(c, dst, s1, s2, cursor, count);
}

const unsigned char *RastLoadRun(const RastImage &img, const unsigned char *cursor,
                                 WidePixel *out, int count)
{
    return CompositeKernelsInUse().load(img, cursor, out, count);
}

bool RastCompositeBgra32Row(const RastCompositor &c, const unsigned char *src,
                            const WidePixel *s2, unsigned char *dst, int count)
{
    const CompositeKernels &k = CompositeKernelsInUse();
    // False means that nothing has been written, so the caller can send the same pixels through
    // the general loops. The two wrappers below keep the same rule.
    if (!k.bgra32Row)
        return false;
    k.bgra32Row(c, src, s2, dst, count);
    return true;
}

bool RastCompositeBgra32Constant(const RastCompositor &c, const unsigned char *src,
                                 WidePixel s2, unsigned char *dst, int count)
{
    const CompositeKernels &k = CompositeKernelsInUse();
    if (!k.bgra32Constant)
        return false;
    k.bgra32Constant(c, src, s2, dst, count);
    return true;
}

bool RastByteCopyBgra32(const unsigned char *src, unsigned char *dst, int count)
{
    const CompositeKernels &k = CompositeKernelsInUse();
    if (!k.byteCopy)
        return false;
    k.byteCopy(src, dst, count);
    return true;
}

int RastCompositeFusedBgra32(const RastCompositor &c, const unsigned char *s1Bytes,
                             const WidePixel *s1, GridSampler *s2, unsigned char *dst, int count)
{
    const CompositeKernels &k = CompositeKernelsInUse();
    // Returns the number of pixels finished, which callers must not take to be count. Runs under 8
    // pixels, or a level without the loop, give 0 with the sampler and the destination untouched.
    return k.fused && count >= 8 ? k.fused(c, s1Bytes, s1, s2, dst, count) : 0;
}

int RastCompositePattern(const RastCompositor &c, PixelFormat s1Format,
                         const unsigned char *s1Bytes, const WidePixel *s1, GridSampler *s2,
                         PixelFormat dstFormat, unsigned char *dst, int count)
{
    const CompositeKernels &k = CompositeKernelsInUse();
    // Source 1 comes either as bytes or as samples. Its format matters only for bytes, so a null
    // s1Bytes passes with any format. Of the destinations, 32-bit RGBA is not served, although it
    // is accepted as a source.
    const bool serves = s2->variant != kGridLinearV &&
                        GridPairTableCovers(*s2) &&
                        (!s1Bytes || s1Format == PxfBgra32 || s1Format == PxfRgba32) &&
                        (dstFormat == PxfBgra32 || dstFormat == PxfBgra64 ||
                         dstFormat == PxfRgba64);
    // As with the fused loop, 0 means that nothing was done, and callers finish whatever lies
    // beyond the returned number.
    return k.pattern && serves && count > 0
               ? k.pattern(c, s1Format, s1Bytes, s1, s2, dstFormat, dst, count)
               : 0;
}

}  // namespace zu
