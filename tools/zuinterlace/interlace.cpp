#include "interlace.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "trace_text.h"
#include "work_pool.h"

namespace zi {
namespace {

// The rows top to top + rows of a picture width pixels wide, whose sum is
// at band (16 bits a lane, RGBA, rows side by side): every layer added in
// order.
bool AddBand(uint16_t *band, unsigned width, unsigned top, unsigned rows,
             const std::vector<ViewLayer> &layers, const MaskImage &mask, std::string *error)
{
    // The band is its own destination image; the picture's corners, moved
    // up by the band's top, keep every row's sample positions those of the
    // whole picture, so bands join without a seam.
    const float up = static_cast<float>(top);
    // Every view added in order through its window of the mask: the views
    // that go to the same corners (all of them unless fitted apart) in one
    // call.
    const size_t n = layers.size();
    std::vector<float> corners(8 * n);
    std::vector<ZuRastView> views(n);
    for (size_t k = 0; k < n; ++k) {
        const ViewLayer &layer = layers[k];
        for (int c = 0; c < 8; ++c)
            corners[8 * k + c] = layer.corners[c] - (c % 2 == 1 ? up : 0.0f);
        views[k] = ZuRastView{layer.width, layer.height, layer.format, layer.pixels, layer.stride,
                              layer.scaled ? layer.source : nullptr, layer.maskQuad};
    }
    for (size_t first = 0, end = 0; first < n; first = end) {
        for (end = first + 1; end < n && std::memcmp(&corners[8 * end], &corners[8 * first],
                                                      8 * sizeof(float)) == 0;
             ++end) {
        }
        int ok = ZuRastViews(width, rows, PxfRgba64, band, static_cast<int>(width * 8),
                             &corners[8 * first], static_cast<unsigned>(end - first),
                             &views[first], mask.width, mask.height, mask.format,
                             mask.bytes.data(), mask.pitch, ZU_RAST_ADD);
        if (!ok) {
            *error = "compositing failed\n" + zutool::TraceText();
            return false;
        }
    }
    return true;
}

} // namespace

bool PrepareLayers(ZuHandle *handle, unsigned width, unsigned height, unsigned viewCount,
                   unsigned distance, bool reverse, MaskImage *mask,
                   std::vector<ViewLayer> *layers, std::string *error)
{
    if (!BuildMask(handle, width, height, viewCount, distance, mask, error))
        return false;
    layers->assign(viewCount, ViewLayer());
    for (unsigned i = 0; i < viewCount; ++i) {
        unsigned window = reverse ? viewCount - 1 - i : i;
        if (!ViewCoordinates(handle, window, viewCount, (*layers)[i].maskQuad, error))
            return false;
    }
    return true;
}

bool AddLayers(Accumulator *sum, const std::vector<ViewLayer> &layers, const MaskImage &mask,
               unsigned threads, std::string *error)
{
    const unsigned bands = (sum->height + kBandRows - 1) / kBandRows;
    std::atomic<bool> failed(false);
    std::mutex lock;
    zutool::ForEachOnThreads(bands, threads, [&](unsigned b) {
        if (failed)
            return;
        zutool::ClearTrace();
        unsigned top = b * kBandRows;
        uint16_t *band = sum->rgba.data() + static_cast<size_t>(top) * sum->width * 4;
        std::string reason;
        if (!AddBand(band, sum->width, top, std::min(kBandRows, sum->height - top),
                     layers, mask, &reason)) {
            std::lock_guard<std::mutex> hold(lock);
            if (!failed.exchange(true))
                *error = reason;
        }
    });
    return !failed;
}

namespace {

// One row of the sum as 8-bit pixels of Channels bytes: each lane v rounded
// to the nearest of 255 steps, (v + 128) / 257, computed as the product and
// shift that give the same value for every v and that compilers vectorize.
template <unsigned Channels>
void NarrowRow(const uint16_t *in, unsigned char *out, unsigned width)
{
    for (unsigned x = 0; x < width; ++x, in += 4, out += Channels) {
        for (unsigned c = 0; c < Channels; ++c)
            out[c] = static_cast<unsigned char>((in[c] * 255u + 32895u) >> 16);
    }
}

} // namespace

bool AddRows(Accumulator *sum, unsigned top, unsigned rows, const std::vector<ViewLayer> &layers,
             const MaskImage &mask, std::string *error)
{
    uint16_t *band = sum->rgba.data() + static_cast<size_t>(top) * sum->width * 4;
    return AddBand(band, sum->width, top, rows, layers, mask, error);
}

void NarrowRow(const Accumulator &sum, unsigned y, unsigned channels, unsigned char *out)
{
    const uint16_t *in = sum.rgba.data() + static_cast<size_t>(y) * sum.width * 4;
    if (channels == 4)
        NarrowRow<4>(in, out, sum.width);
    else
        NarrowRow<3>(in, out, sum.width);
}

void ToBytes(const Accumulator &sum, unsigned threads, unsigned channels, unsigned char *out,
             size_t rowBytes)
{
    const unsigned bands = (sum.height + kBandRows - 1) / kBandRows;
    zutool::ForEachOnThreads(bands, threads, [&](unsigned b) {
        const unsigned end = std::min(sum.height, (b + 1) * kBandRows);
        for (unsigned y = b * kBandRows; y < end; ++y) {
            const uint16_t *in = sum.rgba.data() + static_cast<size_t>(y) * sum.width * 4;
            if (channels == 4)
                NarrowRow<4>(in, out + y * rowBytes, sum.width);
            else
                NarrowRow<3>(in, out + y * rowBytes, sum.width);
        }
    });
}

bool AddLayersInto(unsigned width, unsigned height, const std::vector<ViewLayer> &layers,
                   const MaskImage &mask, unsigned threads, unsigned channels,
                   unsigned char *out, size_t rowBytes, std::string *error)
{
    Accumulator sum(width, height);
    const unsigned bands = (height + kBandRows - 1) / kBandRows;
    std::atomic<bool> failed(false);
    std::mutex lock;
    zutool::ForEachOnThreads(bands, threads, [&](unsigned b) {
        if (failed)
            return;
        zutool::ClearTrace();
        const unsigned top = b * kBandRows, rows = std::min(kBandRows, height - top);
        uint16_t *band = sum.rgba.data() + static_cast<size_t>(top) * width * 4;
        std::string reason;
        if (!AddBand(band, width, top, rows, layers, mask, &reason)) {
            std::lock_guard<std::mutex> hold(lock);
            if (!failed.exchange(true))
                *error = reason;
            return;
        }
        for (unsigned y = 0; y < rows; ++y) {
            const uint16_t *in = band + static_cast<size_t>(y) * width * 4;
            if (channels == 4)
                NarrowRow<4>(in, out + (top + y) * rowBytes, width);
            else
                NarrowRow<3>(in, out + (top + y) * rowBytes, width);
        }
    });
    return !failed;
}

zutool::Picture ToPicture(const Accumulator &sum, unsigned threads)
{
    zutool::Picture picture;
    picture.width = sum.width;
    picture.height = sum.height;
    picture.rgba.resize(sum.rgba.size());
    ToBytes(sum, threads, 4, picture.rgba.data(), static_cast<size_t>(sum.width) * 4);
    return picture;
}

} // namespace zi
