// Source samplers of the quad rasterizer. A sampler is a small record set up
// once per destination span with the position of the first sample and the
// change of position per destination pixel; its next-sample function writes
// one WidePixel and advances the record.
//
// Positions are in source pixels with pixel (i, j) centred at (i + 0.5,
// j + 0.5). The grid sampler walks in 16.16 fixed point held in 64 bits, so
// coordinates far beyond 16 bits keep their exact fraction and index; row
// addresses are computed in pointer-sized arithmetic, so any stride that fits
// an int32 works. Every tap is brought inside the image before it is read:
// a wrapping axis by its power-of-two mask, any other axis by clamping to the
// first and last column or row. No sampler touches memory outside its image.
#pragma once

#include <cstdint>

#include "ZuSdk.h"
#include "raster/pixel_format.h"

namespace zu {

// Writes one sample of the record to *out and advances the record.
typedef void (*NextSample)(void *record, WidePixel *out);

// Mask value that turns wrapping off for an axis.
constexpr uint32_t kNoWrap = 0xFFFFFFFFu;

// The pixels of a repeating source as ready-made 2 x 2 blocks: block
// r * width + c holds the pair of pixel (c, r) and pixel ((c + 1) mod width,
// r), then the same pair of row (r + 1) mod height, each lane halved as the
// filtered variants use it. A bilinear sample reads its four taps with one
// load, a sample along u its two with half of it. A source of one row (a
// view mask) keeps only the pairs: its lower row is its only row, and the
// table takes half the memory, which keeps wide masks in the first-level
// cache. The entries of up to kPairTableLocal pixels (twice as many for one
// row) live in the record; those of larger sources, up to kPairTableMax
// pixels, on the heap.
constexpr uint32_t kPairTableLocal = 1024;
constexpr uint32_t kPairTableMax = 65536;
struct GridPairTable {
    uint32_t width = 0, height = 0;
    WidePixel *entries = nullptr;     // entry k at entries + (k << entryShift), local or heap
    int entryShift = 2;               // 2: 2 x 2 blocks; 1: pairs of a one-row source
    void *heap = nullptr;             // the allocation behind entries, or null
    alignas(32) WidePixel local[kPairTableLocal][4];   // no 32-byte block straddles a cache line

    GridPairTable() = default;
    GridPairTable(const GridPairTable &) = delete;
    GridPairTable &operator=(const GridPairTable &) = delete;
    ~GridPairTable();
};

// The pair of entry k, and the lower row's pair of an entry.
inline const WidePixel *GridPairEntry(const GridPairTable &t, size_t k)
{
    return t.entries + (k << t.entryShift);
}
inline const WidePixel *GridPairLower(const GridPairTable &t, const WidePixel *entry)
{
    return t.entryShift == 2 ? entry + 2 : entry;
}

// Fills table from a repeating source. A source of more than
// kPairTableLocal pixels is taken only when it has no more pixels than
// worth, the number of destination pixels the table may serve (building it
// must pay), and the heap has room; false when it is not taken.
bool GridPairTableBuild(GridPairTable *table, const unsigned char *pixels, uint32_t width,
                        uint32_t height, int32_t bytes, int32_t stride, PixelLoadRoutine load,
                        uint64_t worth);

// Which taps a grid sampler reads per sample.
enum GridVariant { kGridNearest, kGridLinearU, kGridLinearV, kGridBilinear };

struct GridSampler {
    PixelLoadRoutine load;
    PixelFormat format;           // layout code of the source
    int32_t variant;              // GridVariant
    uint32_t uMask, vMask;        // power-of-two wrap masks, or kNoWrap
    int64_t uLast, vLast;         // last column and row of the image
    int32_t bytes;                // bytes per pixel
    int32_t stride;               // row stride in bytes (row r at pixels + r * stride)
    const unsigned char *pixels;  // row 0, column 0
    uint64_t du, dv;              // step per destination pixel, 16.16
    uint64_t tapU[4], tapV[4];    // tap positions, 16.16, one step behind
    uint16_t fracU, fracV;        // fraction accumulators
    uint16_t fracStepU, fracStepV;
    const GridPairTable *pairs;   // the source as pairs when it wraps, or null
};

// Sets up a grid sampler whose first sample lies at (u, v) and which moves by
// (du, dv) per sample; picks nearest, linear along u, linear along v or
// bilinear from the fractions of start and step. uMask and vMask are w - 1
// and h - 1 of a repeating source, or kNoWrap. width and height are the
// image's, used to keep taps of non-wrapping axes inside it; layout is the
// source's. Never fails.
NextSample GridSamplerSetup(GridSampler *s, float u, float du, uint32_t uMask,
                            float v, float dv, uint32_t vMask, int32_t stride,
                            const void *pixels, const PixelLayout &layout,
                            uint32_t width, uint32_t height);

// Writes n samples of a grid sampler, as n calls of its next-sample function
// would, through the fastest variant the processor and the walk allow
// (rast_kernels.h).
void GridSampleRun(GridSampler *s, WidePixel *out, int n);
// The same through the reference arithmetic only.
void GridSampleRunReference(GridSampler *s, WidePixel *out, int n);

struct BoxSampler {
    const PixelLayout *layout;    // the source's layout: code, bytes, load routine
    float du, dv;                 // change of the position per sample
    float u, v;                   // current position in source pixels
    float dhu, dhv;               // change of the half-widths per sample
    float hu, hv;                 // current half-width and half-height
    int32_t bytes;
    int32_t stride;
    const unsigned char *pixels;
    int32_t maxX, maxY;           // last column and row
    bool alphaUnused;             // lane 3 is not wanted: runs may leave it 0
};

// Sets up a box sampler: each sample averages the pixels in the box of
// half-size (hu, hv) around (u, v), weighted by inverse squared distance,
// clamped to columns 0..maxX and rows 0..maxY; layout is the source's and
// must outlive the record (the entries of the layout table do). Every lane
// is wanted until the caller sets alphaUnused (a compositor that takes the
// source's alpha as full never reads lane 3). Never fails.
NextSample BoxSamplerSetup(BoxSampler *s, float u, float du, float hu,
                           float dhu, int32_t maxX, float v, float dv,
                           float hv, float dhv, int32_t maxY, int32_t stride,
                           const void *pixels, const PixelLayout &layout);

// Writes n samples of a box sampler, as n calls of its next-sample function
// would, through the fastest variant the processor and the source allow.
void BoxSampleRun(BoxSampler *s, WidePixel *out, int n);
// The same through the reference arithmetic only.
void BoxSampleRunReference(BoxSampler *s, WidePixel *out, int n);

}  // namespace zu
