#include "interlace.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "trace_text.h"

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
        float inset[8];
        const float *source = nullptr;
        if (layer.width != sum->width || layer.height != sum->height) {
            const float x0 = 0.5f / layer.width, x1 = 1.0f - x0;
            const float y0 = 0.5f / layer.height, y1 = 1.0f - y0;
            const float fractions[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
            std::copy(fractions, fractions + 8, inset);
            source = inset;
        }
        int ok = ZuRastQuad(sum->width, rows, PxfRgba64, band, static_cast<int>(sum->width * 8),
                            corners, layer.width, layer.height, PxfRgba32, layer.pixels,
                            layer.stride, source, mask.width, mask.height, mask.format,
                            mask.bytes.data(), mask.pitch, layer.maskQuad, ZU_RAST_ADD);
        if (!ok) {
            *error = "compositing failed\n" + TraceText();
            return false;
        }
    }
    return true;
}

} // namespace

bool AddLayers(Accumulator *sum, const std::vector<ViewLayer> &layers, const MaskImage &mask,
               unsigned threads, std::string *error)
{
    const unsigned bands = (sum->height + kBandRows - 1) / kBandRows;
    std::atomic<unsigned> next(0);
    std::atomic<bool> failed(false);
    std::mutex lock;
    auto work = [&]() {
        ClearTrace();
        for (unsigned b = next++; b < bands && !failed; b = next++) {
            unsigned top = b * kBandRows;
            unsigned rows = std::min(kBandRows, sum->height - top);
            std::string reason;
            if (!AddBand(sum, top, rows, layers, mask, &reason)) {
                std::lock_guard<std::mutex> hold(lock);
                if (!failed.exchange(true))
                    *error = reason;
            }
        }
    };
    std::vector<std::thread> pool;
    // Fewer threads than asked only slow the job down: the bands still all
    // get done, by the threads there are.
    try {
        for (unsigned t = 1; t < std::min(threads, bands); ++t)
            pool.emplace_back(work);
    } catch (const std::system_error &) {
    }
    work();
    for (std::thread &thread : pool)
        thread.join();
    return !failed;
}

zutool::Picture ToPicture(const Accumulator &sum)
{
    zutool::Picture picture;
    picture.width = sum.width;
    picture.height = sum.height;
    picture.rgba.resize(sum.rgba.size());
    for (size_t i = 0; i < sum.rgba.size(); ++i)
        picture.rgba[i] = static_cast<unsigned char>((sum.rgba[i] + 128u) / 257u);
    return picture;
}

} // namespace zi
