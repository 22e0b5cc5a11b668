// Internals of ZuRastQuad: the decoded call, shared by the two drawing paths.
#pragma once

#include <cstdint>

#include "ZuSdk.h"
#include "raster/rast_checks.h"
#include "raster/rast_run.h"
#include "raster/sampler.h"
#include "raster/sampler_math.h"

namespace zu {

// One image as the call sees it after set-up: row r starts at
// pixels + r * stride whatever the sign of the stride.
struct RastImage {
    uint32_t width, height;
    int32_t bytes;
    int32_t stride;
    unsigned char *pixels;
    PixelFormat format;        // layout code
    const PixelLayout *layout;
    PixelLoadRoutine load;
    PixelStoreRoutine store;   // destination only
};

// How a pixel's two samples are combined with the destination.
enum RastBlend { kBlendReplace = 0, kBlendAdd = 1, kBlendBlend = 2 };

struct RastCompositor {
    RastBlend blend;
    bool forceAlpha1;   // source 1's alpha lane is taken as 0xFFFF
    bool forceAlpha2;   // source 2's alpha lane is taken as 0xFFFF
};

// Attributes carried by every corner and interpolated over the quadrilateral:
// source-1 u and v, source-2 u and v (source pixels), the half-width and
// half-height of the source-1 filter box.
struct CornerAttributes {
    float a[6];
};
enum { kAttrU1 = 0, kAttrV1 = 1, kAttrU2 = 2, kAttrV2 = 3, kAttrHu = 4, kAttrHv = 5 };

// Each float step rounded to single precision (RoundF).
inline CornerAttributes AttrLerp(const CornerAttributes &from, const CornerAttributes &to, float t)
{
    CornerAttributes r;
    const float s = RoundF(1.0f - t);
    for (int i = 0; i < 6; ++i)
        r.a[i] = RoundF(RoundF(s * from.a[i]) + RoundF(t * to.a[i]));
    return r;
}

// The quadrilateral with its corners in destination pixels and their
// attributes; corners 0 to 3, edges 0-1, 1-3, 3-2, 2-0.
struct RastQuadGeometry {
    float x[4], y[4];
    CornerAttributes attr[4];
};

struct RastCall {
    RastImage dst, src1, src2;
    RastCompositor comp;
    RastQuadGeometry quad;
    const GridPairTable *pairs2;   // source 2 as pairs, or null
};

// One source as a call names it: sizes, layout code, pixels, stride and
// corners as fractions (null: the whole image).
struct RastSource {
    uint32_t width, height;
    PixelFormat format;
    const void *pixels;
    int32_t stride;
    const float *quad;
};

// Sets up *call for one ZuRastQuad call (a missing source as opaque white),
// without its pair table. Returns 0, or the failure number that ZuRastQuad
// records (1 to 6), touching no pixel.
uint32_t RastCallSetup(RastCall *call, uint32_t width, uint32_t height, PixelFormat format,
                       void *pixels, int32_t stride, const float *quad, RastSource s1,
                       RastSource s2, uint32_t flags);

// Builds the pair table of the call's source 2 into pairs when it pays (see
// GridPairTableBuild) and points the call at it; false when not built.
struct GridPairTable;
bool RastPairsBuild(RastCall *call, GridPairTable *pairs);

// Draws a set-up call through the fast or the general path.
int RastDraw(const RastCall &call);

// True when the quadrilateral copies source 1 one to one, shifted by a whole
// number of pixels.
bool RastFastPathApplies(const RastQuadGeometry &q);

// The one-to-one path row by row: the rows and columns it draws, where
// source 1 starts, and the left and right edges' source-2 positions.
struct RastFastPlan {
    int64_t row0, rowEnd, col0, colEnd, srcRow, srcCol;
    int tl, tr;   // the top left and top right corners
    double dlu, dlv, dru, drv, rowWidth, colOffset;
};

// What one row leaves for the next: the byte-copy test of a constant
// source 2, and the sample buffers.
struct RastFastRowState {
    int byteCopy = -1;   // unknown yet for byteCopyFor
    WidePixel byteCopyFor = {{0, 0, 0, 0}};
    RastRunBuffers buf;
};

// The plan of a call that takes the one-to-one path; false when it draws
// nothing.
bool RastFastPlanMake(const RastCall &call, RastFastPlan *plan);
// Row row's source-2 sampler, set up from its first pixel on; false after
// recording a failed set-up.
bool RastFastRowSampler(const RastCall &call, const RastFastPlan &plan, int64_t row,
                        GridSampler *g2);
// Row row's first source-1 pixel and its first destination pixel.
const unsigned char *RastFastRowSource(const RastCall &call, const RastFastPlan &plan,
                                       int64_t row);
unsigned char *RastFastRowTarget(const RastCall &call, const RastFastPlan &plan, int64_t row);
// Draws row row (from plan.row0 to plan.rowEnd - 1); returns 1, or 0 after
// recording a failed sampler set-up.
int RastFastRow(const RastCall &call, const RastFastPlan &plan, int64_t row,
                RastFastRowState *state);

// The two drawing paths; each returns 1, or 0 after recording a failed
// sampler set-up.
int RastDrawFast(const RastCall &call);
int RastDrawGeneral(const RastCall &call);

}  // namespace zu
