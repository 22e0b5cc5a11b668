#include "interlace.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "trace_text.h"
#include "work_pool.h"

namespace zi {
namespace {

// The rows top to top + rows of the picture: every layer added in order.
bool AddBand(Accumulator *sum, unsigned top, unsigned rows, const std::vector<ViewLayer> &layers,
             const MaskImage &mask, std::string *error)
{
    // The band is its own destination image; the picture's corners, moved
    // up by the band's top, keep every row's sample positions those of the
    // whole picture, so bands join without a seam.
    const float w = static_cast<float>(sum->width);
    const float up = -static_cast<float>(top), down = static_cast<float>(sum->height) - top;
    const float corners[8] = {0, up, w, up, 0, down, w, down};
    uint16_t *band = sum->rgba.data() + static_cast<size_t>(top) * sum->width * 4;
    for (const ViewLayer &layer : layers) {
        // A view of the picture's size is read one to one. Any other is
        // scaled: its outermost pixel centres go to the picture's edges, a
        // half-pixel inset so that no sample reaches past the view's own
        // pixels (bilinear when it grows, a box average when it shrinks).
        const float x0 = 0.5f / layer.width, x1 = 1.0f - x0;
        const float y0 = 0.5f / layer.height, y1 = 1.0f - y0;
        const float inset[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
        const bool scaled = layer.width != sum->width || layer.height != sum->height;
        const float *source = scaled ? inset : nullptr;
        int ok = ZuRastQuad(sum->width, rows, PxfRgba64, band, static_cast<int>(sum->width * 8),
                            corners, layer.width, layer.height, layer.format, layer.pixels,
                            layer.stride, source, mask.width, mask.height, mask.format,
                            mask.bytes.data(), mask.pitch, layer.maskQuad, ZU_RAST_ADD);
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
        std::string reason;
        if (!AddBand(sum, top, std::min(kBandRows, sum->height - top), layers, mask, &reason)) {
            std::lock_guard<std::mutex> hold(lock);
            if (!failed.exchange(true))
                *error = reason;
        }
    });
    return !failed;
}

void ToBytes(const Accumulator &sum, unsigned threads, unsigned channels, unsigned char *out,
             size_t rowBytes)
{
    const unsigned bands = (sum.height + kBandRows - 1) / kBandRows;
    zutool::ForEachOnThreads(bands, threads, [&](unsigned b) {
        const unsigned end = std::min(sum.height, (b + 1) * kBandRows);
        for (unsigned y = b * kBandRows; y < end; ++y) {
            const uint16_t *in = sum.rgba.data() + static_cast<size_t>(y) * sum.width * 4;
            unsigned char *row = out + y * rowBytes;
            if (channels == 4) {
                for (size_t i = 0; i < static_cast<size_t>(sum.width) * 4; ++i)
                    row[i] = static_cast<unsigned char>((in[i] + 128u) / 257u);
                continue;
            }
            for (unsigned x = 0; x < sum.width; ++x, in += 4, row += channels) {
                for (unsigned c = 0; c < channels; ++c)
                    row[c] = static_cast<unsigned char>((in[c] + 128u) / 257u);
            }
        }
    });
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
