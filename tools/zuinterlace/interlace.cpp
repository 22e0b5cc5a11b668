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
    const float up = static_cast<float>(top);
    uint16_t *band = sum->rgba.data() + static_cast<size_t>(top) * sum->width * 4;
    for (const ViewLayer &layer : layers) {
        const float corners[8] = {layer.corners[0], layer.corners[1] - up, layer.corners[2],
                                  layer.corners[3] - up, layer.corners[4], layer.corners[5] - up,
                                  layer.corners[6], layer.corners[7] - up};
        const float *source = layer.scaled ? layer.source : nullptr;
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

zutool::Picture ToPicture(const Accumulator &sum, unsigned threads)
{
    zutool::Picture picture;
    picture.width = sum.width;
    picture.height = sum.height;
    picture.rgba.resize(sum.rgba.size());
    const size_t band = static_cast<size_t>(sum.width) * kBandRows * 4;
    const unsigned bands = (sum.height + kBandRows - 1) / kBandRows;
    zutool::ForEachOnThreads(bands, threads, [&](unsigned b) {
        for (size_t i = b * band, end = std::min(sum.rgba.size(), i + band); i < end; ++i)
            picture.rgba[i] = static_cast<unsigned char>((sum.rgba[i] + 128u) / 257u);
    });
    return picture;
}

} // namespace zi
