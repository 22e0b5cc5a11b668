// Where the CPU composite samples each view and the view mask, row by row:
// the start and step of every sampler as ZuRastQuad sets them up when a
// picture adds its views one quadrilateral each. The shader walks from these
// values with the same integer arithmetic, so it reads the same texels with
// the same weights.
#pragma once

#include <cstdint>

#include "ZuSdk.h"

namespace zu {

// Texels (four 32-bit integers each) of one table row.
constexpr uint32_t kRowInfo = 0;      // first and last column drawn, source filter and
                                      // box start (filter + 2 first), window 0's u
constexpr uint32_t kRowGrid = 1;      // source grid walk: u, v, du, dv (16.16)
constexpr uint32_t kRowBoxAt = 2;     // box filter: u, du, v, dv (float bits)
constexpr uint32_t kRowBoxSize = 3;   // box filter: hu, dhu, hv, dhv (float bits)
constexpr uint32_t kRowWindows = 4;   // mask walk of window k at kRowWindows + k: u, du,
                                      // and of window k + 1 (modulo the count)

constexpr int32_t kRowFilterGrid = 0;
constexpr int32_t kRowFilterBox = 1;

struct RowTableInput {
    uint32_t width = 0, height = 0;          // the picture
    uint32_t viewWidth = 0, viewHeight = 0;  // every view's rectangle, in texels
    uint32_t maskWidth = 0, maskRows = 0;
    PixelFormat maskFormat = 0;
    uint32_t windows = 0;
    const float (*maskQuads)[8] = nullptr;   // per window, fractions of the mask
    // The source corners (top left, top right, bottom left, bottom right) as
    // fractions of the view, rows from the top: a part of the view scaled
    // over the picture. nullptr: the whole view, read one to one when it has
    // the picture's size and scaled with its outermost pixel centres on the
    // picture's edges otherwise.
    const float *sourceQuad = nullptr;
    // width pairs: the box filter's u and half-width at each column, walked
    // by repeated addition as the CPU walks them (the same for every row of
    // a rectangle); left alone unless the views are shrunk.
    float *columns = nullptr;
};

inline uint32_t RowTableTexels(uint32_t windows) { return kRowWindows + windows; }

// How the views are read, the same for every row of a picture.
constexpr int kRowReadWhole = 0;   // pixel for pixel (a view of the picture's size)
constexpr int kRowReadGrid = 1;    // the grid walk, nearest to bilinear
constexpr int kRowReadBox = 2;     // the box filter (a shrunk view)

// Fills height rows of RowTableTexels(windows) texels and returns how the
// views are read. Grid walks are stored so that the tap of picture column x
// is start + step * (x + 1), modulo 2^32.
int RowTableFill(const RowTableInput &in, int32_t *table);

}  // namespace zu
