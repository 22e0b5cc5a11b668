// The rasterizer's kernel families as tables of variants, one table per
// instruction-set level: grid sampler runs, box sampler runs and
// compositing. Each family has one selection function that picks its table
// for the level in use (rast_level.h), which is worked out once from the
// platform's cached processor probe; no kernel looks at the processor. A
// level's table names the loops of the levels below it where it has none of
// its own. The entry points in sampler.h and rast_composite.h go through
// these tables.
#pragma once

#include "raster/rast_composite.h"
#include "raster/rast_level.h"
#include "raster/rast_views.h"
#include "raster/sampler.h"

namespace zu {

// Grid sampler runs, by the shape of the walk; each writes n samples as the
// reference does and leaves the record as n reference samples would.
enum GridShape {
    kGridStill,          // nearest and standing still: one pixel over and over
    kGridPairs,          // bilinear over a pair table that covers its wrap masks
    kGridPairsLinearU,   // linear along u over such a pair table
    kGridBgra32Wrap,     // 32-bit BGRA or RGBA, both axes repeating inside the image
    kGridBgra32Inside,   // 32-bit BGRA or RGBA, every tap of the run inside the image
    kGridBgra32Clamp,    // 32-bit BGRA or RGBA, anything else
    kGridOther,          // other layouts: through their load routines
    kGridShapes
};

typedef void (*GridRunFunction)(GridSampler *s, WidePixel *out, int n);

typedef void (*SwapRunFunction)(WidePixel *p, int n);

// Along one row of a 32-bit image read as BGRA: the upper-row blends of the
// bilinear samples at 16.16 positions u + du, u + 2 du, ... (n of them),
// every sample's column and the next lying inside the row, whose last column
// is last.
typedef void (*GridRowLerpFunction)(const unsigned char *row, uint64_t u, uint64_t du,
                                    int64_t last, WidePixel *out, int n);
// The vertical step of n bilinear samples from the blends of their upper and
// lower rows, with the vertical fraction fracV.
typedef void (*GridRowBlendFunction)(const WidePixel *top, const WidePixel *bottom,
                                     uint16_t fracV, WidePixel *out, int n);

// The 32-bit shapes read every pixel as BGRA; for a red-first source the
// samples' lanes 0 and 2 are exchanged afterwards by swapRedBlue (null where
// the level has no such loops and every shape takes the reference). The
// kept-row loops of sampler_grid_rows.h are null where the level has none.
struct GridKernels {
    GridRunFunction run[kGridShapes];
    SwapRunFunction swapRedBlue;
    GridRowLerpFunction rowLerp;
    GridRowBlendFunction rowBlend;
};

// The shape of the next n samples of s.
GridShape GridShapeOf(const GridSampler &s, int n);

const GridKernels &GridKernelsInUse();

// Box sampler runs over 32-bit BGRA sources, and RGBA ones with their
// lanes exchanged afterwards where swapRedBlue is set (others take the
// reference).
typedef void (*BoxRunFunction)(BoxSampler *s, WidePixel *out, int n);
// The same keeping the rows of halving runs (sampler_box_rows.h).
struct BoxRowCache;
typedef void (*BoxRowsRunFunction)(BoxSampler *s, BoxRowCache *cache, int slot, WidePixel *out,
                                   int n);

struct BoxKernels {
    BoxRunFunction bgra32;
    SwapRunFunction swapRedBlue;
    BoxRowsRunFunction bgra32Rows;   // null where the level keeps no rows
};

const BoxKernels &BoxKernelsInUse();

// Compositing. Entries that a level lacks are null; their callers then take
// the general loops.
struct CompositeKernels {
    // Sample runs into any destination (RastCompositeRun).
    unsigned char *(*run)(const RastCompositor &c, const RastImage &dst, const WidePixel *s1,
                          const WidePixel *s2, unsigned char *cursor, int count);
    // A run of source pixels into samples (RastLoadRun).
    const unsigned char *(*load)(const RastImage &img, const unsigned char *cursor,
                                 WidePixel *out, int count);
    // Into a 32-bit BGRA row from a 32-bit BGRA source row and samples.
    void (*bgra32Row)(const RastCompositor &c, const unsigned char *src, const WidePixel *s2,
                      unsigned char *dst, int count);
    // The same with one constant source-2 sample.
    void (*bgra32Constant)(const RastCompositor &c, const unsigned char *src, WidePixel s2,
                           unsigned char *dst, int count);
    // The byte copy of RastIsByteCopy.
    void (*byteCopy)(const unsigned char *src, unsigned char *dst, int count);
    // Source 2 sampled and composited in one loop (RastCompositeFusedBgra32).
    int (*fused)(const RastCompositor &c, const unsigned char *s1Bytes, const WidePixel *s1,
                 GridSampler *s2, unsigned char *dst, int count);
    // Source 2 sampled from its pair table and composited in one loop
    // (RastCompositePattern).
    int (*pattern)(const RastCompositor &c, PixelFormat s1Format, const unsigned char *s1Bytes,
                   const WidePixel *s1, GridSampler *s2, PixelFormat dstFormat,
                   unsigned char *dst, int count);
    // A row of many views through one mask (RastViewsRowRun).
    RastViewsRowFunction views;
};

const CompositeKernels &CompositeKernelsInUse();

// The variants behind the tables, one set per level; each may only run on a
// processor that has its level. Files of one level call the loops of lower
// levels for what they leave over, never those of higher ones.
void GridRunStill(GridSampler *s, WidePixel *out, int n);
void SwapRedBlueRunSse2(WidePixel *p, int n);
void GridRunPairsSse2(GridSampler *s, WidePixel *out, int n);
void GridRunPairsLinearUSse2(GridSampler *s, WidePixel *out, int n);
void GridRunWrapSse2(GridSampler *s, WidePixel *out, int n);
void GridRunInsideSse2(GridSampler *s, WidePixel *out, int n);
void GridRunClampSse2(GridSampler *s, WidePixel *out, int n);
void GridRunPairsAvx2(GridSampler *s, WidePixel *out, int n);
void GridRunInsideAvx2(GridSampler *s, WidePixel *out, int n);
void GridRowLerpSse2(const unsigned char *row, uint64_t u, uint64_t du, int64_t last,
                     WidePixel *out, int n);
void GridRowLerpAvx2(const unsigned char *row, uint64_t u, uint64_t du, int64_t last,
                     WidePixel *out, int n);
void GridRowBlendSse2(const WidePixel *top, const WidePixel *bottom, uint16_t fracV,
                      WidePixel *out, int n);
void GridRowBlendAvx2(const WidePixel *top, const WidePixel *bottom, uint16_t fracV,
                      WidePixel *out, int n);

void BoxRunSse2(BoxSampler *s, WidePixel *out, int n);
void BoxRunAvx2(BoxSampler *s, WidePixel *out, int n);
void BoxRunRowsAvx2(BoxSampler *s, BoxRowCache *cache, int slot, WidePixel *out, int n);

unsigned char *RastCompositeRunSse2(const RastCompositor &c, const RastImage &dst,
                                    const WidePixel *s1, const WidePixel *s2,
                                    unsigned char *cursor, int count);
unsigned char *RastCompositeRunAvx2(const RastCompositor &c, const RastImage &dst,
                                    const WidePixel *s1, const WidePixel *s2,
                                    unsigned char *cursor, int count);
const unsigned char *RastLoadRunReference(const RastImage &img, const unsigned char *cursor,
                                          WidePixel *out, int count);
const unsigned char *RastLoadRunSse2(const RastImage &img, const unsigned char *cursor,
                                     WidePixel *out, int count);
// Into 32-bit BGRA: source 1 from the bytes s1Bytes when set, else from the
// samples s1.
void RastDirectSse2(const RastCompositor &c, const unsigned char *s1Bytes, const WidePixel *s1,
                    const WidePixel *s2, unsigned char *dst, int count);
void RastDirectAvx2(const RastCompositor &c, const unsigned char *s1Bytes, const WidePixel *s1,
                    const WidePixel *s2, unsigned char *dst, int count);
void RastBgra32RowSse2(const RastCompositor &c, const unsigned char *src, const WidePixel *s2,
                       unsigned char *dst, int count);
void RastBgra32RowAvx2(const RastCompositor &c, const unsigned char *src, const WidePixel *s2,
                       unsigned char *dst, int count);
void RastBgra32ConstantSse2(const RastCompositor &c, const unsigned char *src, WidePixel s2,
                            unsigned char *dst, int count);
void RastByteCopySse2(const unsigned char *src, unsigned char *dst, int count);
int RastPatternSse2(const RastCompositor &c, PixelFormat s1Format, const unsigned char *s1Bytes,
                    const WidePixel *s1, GridSampler *s2, PixelFormat dstFormat,
                    unsigned char *dst, int count);
int RastPatternAvx2(const RastCompositor &c, PixelFormat s1Format, const unsigned char *s1Bytes,
                    const WidePixel *s1, GridSampler *s2, PixelFormat dstFormat,
                    unsigned char *dst, int count);
int RastFusedPairsAvx2(const RastCompositor &c, const unsigned char *s1Bytes, const WidePixel *s1,
                       GridSampler *s2, unsigned char *dst, int count);

}  // namespace zu
