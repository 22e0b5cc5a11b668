// Adding the views, each scaled to the picture and multiplied by its window
// of the view mask, into the interlaced picture, in row bands shared out to
// a pool of threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ZuSdk.h>

#include "image_io.h"
#include "view_mask.h"

namespace zi {

// The picture while views are added: 16 bits a channel (RGBA, alpha unused),
// so that the sum loses nothing to rounding from one view to the next, as it
// would when an 8-bit picture were read and written again for every view.
struct Accumulator {
    unsigned width = 0;
    unsigned height = 0;
    zutool::BigVector<uint16_t> rgba;

    Accumulator(unsigned w, unsigned h)
        : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    // Left uninitialised, for a caller that clears each band itself (on
    // the thread that then adds to it).
    struct Uncleared {};
    Accumulator(unsigned w, unsigned h, Uncleared)
        : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4) {}
};

// One view to add: a rectangle of an RGBA picture of 8 or 16 bits a
// channel, and the mask coordinates of its window at the picture's corners
// (ZuRastQuad's corner order, fractions of the mask).
struct ViewLayer {
    const unsigned char *pixels = nullptr;  // the rectangle's top left pixel
    PixelFormat format = PxfRgba32;         // or PxfRgba64
    unsigned width = 0, height = 0;
    int stride = 0;                         // bytes from one row to the next
    float maskQuad[8] = {};
    // Where it goes in the picture (picture pixels, ZuRastQuad's corner
    // order; by default the whole picture) and, when scaled, the part of the
    // view shown there (fractions of the rectangle).
    float corners[8] = {};
    bool scaled = false;
    float source[8] = {};
};

// Builds the mask of viewCount equal windows for a picture of width x height
// at the distance word distance, and gives each view its layer's mask
// coordinates; reverse gives the first view the last window. On failure
// returns false with a message.
bool PrepareLayers(ZuHandle *handle, unsigned width, unsigned height, unsigned viewCount,
                   unsigned distance, bool reverse, MaskImage *mask,
                   std::vector<ViewLayer> *layers, std::string *error);

// The rows of the picture composited together: the band's part of the sum
// and of every view of a group stays in the cache while the views are added.
constexpr unsigned kBandRows = 16;

// Adds the layers, in order, into sum through the mask, the picture cut into
// bands of kBandRows rows that threads (at least 1) take in turn; every
// layer of a band is added before the thread moves on. The result does not
// depend on the number of threads. On failure returns false with a message.
bool AddLayers(Accumulator *sum, const std::vector<ViewLayer> &layers, const MaskImage &mask,
               unsigned threads, std::string *error);

// Adds the layers, in order, into rows top to top + rows (at most
// kBandRows) of sum, as AddLayers does for that band. On failure returns
// false with a message.
bool AddRows(Accumulator *sum, unsigned top, unsigned rows, const std::vector<ViewLayer> &layers,
             const MaskImage &mask, std::string *error);

// Row y of the sum as 8-bit pixels of channels (3 or 4) bytes, as ToBytes
// makes them.
void NarrowRow(const Accumulator &sum, unsigned y, unsigned channels, unsigned char *out);

// The sum as 8-bit pixels of channels bytes (3: RGB, 4: RGBA, alpha 0),
// each channel rounded to the nearest value, rows rowBytes apart from out on,
// made by up to threads threads.
void ToBytes(const Accumulator &sum, unsigned threads, unsigned channels, unsigned char *out,
             size_t rowBytes);

// The picture of AddLayers and ToBytes for a picture of width x height in
// one pass: each band is written out as 8-bit pixels as soon as its layers
// are added, while it is in the cache.
bool AddLayersInto(unsigned width, unsigned height, const std::vector<ViewLayer> &layers,
                   const MaskImage &mask, unsigned threads, unsigned channels,
                   unsigned char *out, size_t rowBytes, std::string *error);

// The sum as an 8-bit RGBA picture (ToBytes).
zutool::Picture ToPicture(const Accumulator &sum, unsigned threads);

} // namespace zi
