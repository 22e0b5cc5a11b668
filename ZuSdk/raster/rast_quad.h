// Internals of ZuRastQuad: the decoded call, shared by the two drawing paths.
#pragma once

#include <cstdint>

#include "ZuSdk.h"
#include "raster/rast_checks.h"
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

// True when the quadrilateral copies source 1 one to one, shifted by a whole
// number of pixels.
bool RastFastPathApplies(const RastQuadGeometry &q);

// The two drawing paths; each returns 1, or 0 after recording a failed
// sampler set-up.
int RastDrawFast(const RastCall &call);
int RastDrawGeneral(const RastCall &call);

}  // namespace zu
