#include "view_pipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>

#include "trace_text.h"
#include "work_pool.h"

namespace zi {
namespace {

using Clock = std::chrono::steady_clock;

// The rows of the picture a thread takes at a time: one piece of the PNG
// encoder, several bands of the composite.
const unsigned kUnitRows = zutool::PngPieces::PieceRows();

// What is known of one image of a group while it is decoded.
struct ImageState {
    unsigned rows = 0;                     // rows from the top that are final
    const unsigned char *pixels = nullptr; // its top left pixel, once known
    bool wide = false;                     // 16 bits a channel
    unsigned width = 0;
};

// One group of images and the work on it; lock guards the states, the
// failure and the times.
struct Group {
    const PipelineJob *job = nullptr;
    Accumulator *sum = nullptr;
    unsigned first = 0, end = 0;   // its images
    bool clear = false;            // the first group clears the sum's bands
    bool encode = false;           // the last group deflates the rows it finishes
    std::vector<zutool::Picture> pictures;
    std::vector<ImageState> states;
    std::vector<std::string> errors;
    std::mutex lock;
    std::condition_variable changed;
    bool failed = false;
    std::string compositeError;
    std::exception_ptr thrown;
    Clock::time_point lastDecoded;

    // Marks the work failed (lock held): every waiting thread gives up.
    void FailLocked()
    {
        failed = true;
        changed.notify_all();
        if (job->png != nullptr)
            job->png->Abandon();
    }
    void Decode(unsigned k, unsigned threads);
    void Unit(unsigned u);
    bool Ready(unsigned top, unsigned rows) const;
    std::vector<ViewLayer> BandLayers() const;
};

void Group::Decode(unsigned k, unsigned threads)
{
    const unsigned index = first + k;
    const SourceImage &image = job->plan->images[index];
    zutool::Picture &picture = pictures[k];
    // Told by the decoder, on this thread, once the pixels have their place.
    auto tell = [&](unsigned w, unsigned h, unsigned rows) {
        if (w != image.width || h != image.height)
            return;
        std::lock_guard<std::mutex> hold(lock);
        ImageState &state = states[k];
        state.pixels = picture.rgba.data();
        state.wide = false;
        state.width = w;
        state.rows = rows;
        changed.notify_all();
    };
    std::string error;
    bool ok = false;
    try {
        ok = LoadSource(*job->plan, *job->testViews, index, &picture, &error, threads, tell);
    } catch (...) {
        std::lock_guard<std::mutex> hold(lock);
        if (!thrown)
            thrown = std::current_exception();
        FailLocked();
        return;
    }
    std::lock_guard<std::mutex> hold(lock);
    lastDecoded = Clock::now();
    if (!ok) {
        errors[k] = error;
        FailLocked();
        return;
    }
    ImageState &state = states[k];
    state.wide = !picture.rgba16.empty();
    state.pixels = state.wide ? reinterpret_cast<const unsigned char *>(picture.rgba16.data())
                              : picture.rgba.data();
    state.width = picture.width;
    state.rows = picture.height;
    changed.notify_all();
}

// Whether every view of the group has the rows that picture rows top to
// top + rows read: a view read one to one needs its own rows there (and
// the next, which the sampling may touch); a scaled one, all of them.
bool Group::Ready(unsigned top, unsigned rows) const
{
    const ViewPlan &plan = *job->plan;
    for (size_t i = 0; i < plan.views.size(); ++i) {
        const ViewTile &tile = plan.views[i];
        if (tile.image < first || tile.image >= end)
            continue;
        const ImageState &state = states[tile.image - first];
        const unsigned height = plan.images[tile.image].height;
        const unsigned need = (*job->layers)[i].scaled
                                  ? height
                                  : std::min(height, tile.top + top + rows + 1);
        if (state.pixels == nullptr || state.rows < need)
            return false;
    }
    return true;
}

std::vector<ViewLayer> Group::BandLayers() const
{
    const ViewPlan &plan = *job->plan;
    std::vector<ViewLayer> layers;
    for (size_t i = 0; i < plan.views.size(); ++i) {
        const ViewTile &tile = plan.views[i];
        if (tile.image < first || tile.image >= end)
            continue;
        const ImageState &state = states[tile.image - first];
        ViewLayer layer = (*job->layers)[i];
        const size_t bytes = state.wide ? 8 : 4;
        layer.pixels = state.pixels +
                       (static_cast<size_t>(tile.top) * state.width + tile.left) * bytes;
        layer.format = state.wide ? PxfRgba64 : PxfRgba32;
        layer.width = tile.width;
        layer.height = tile.height;
        layer.stride = static_cast<int>(state.width * bytes);
        layers.push_back(layer);
    }
    return layers;
}

// Picture rows u * kUnitRows onwards: each band added as soon as the views
// have its rows, then, in the last group, the rows deflated.
void Group::Unit(unsigned u)
{
    const unsigned height = sum->height;
    const unsigned top0 = u * kUnitRows, end0 = std::min(height, top0 + kUnitRows);
    try {
        for (unsigned top = top0; top < end0; top += kBandRows) {
            const unsigned rows = std::min(kBandRows, end0 - top);
            std::vector<ViewLayer> layers;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return failed || Ready(top, rows); });
                if (failed)
                    return;
                layers = BandLayers();
            }
            if (clear)
                std::memset(sum->rgba.data() + static_cast<size_t>(top) * sum->width * 4, 0,
                            static_cast<size_t>(rows) * sum->width * 4 * sizeof(uint16_t));
            zutool::ClearTrace();
            std::string reason;
            if (!AddRows(sum, top, rows, layers, *job->mask, &reason)) {
                std::lock_guard<std::mutex> hold(lock);
                if (!failed) {
                    compositeError = reason;
                    FailLocked();
                }
                return;
            }
        }
        if (encode)
            job->png->Deflate(u, [&](unsigned y, unsigned char *out) {
                NarrowRow(*sum, y, 3, out);
            });
    } catch (...) {
        std::lock_guard<std::mutex> hold(lock);
        if (!thrown)
            thrown = std::current_exception();
        FailLocked();
    }
}

} // namespace

bool RunPipeline(const PipelineJob &job, Accumulator *sum, PipelineTimes *times,
                 std::string *error)
{
    const ViewPlan &plan = *job.plan;
    const unsigned images = static_cast<unsigned>(plan.images.size());
    const unsigned threads = std::max(1u, job.threads);
    const unsigned units = (sum->height + kUnitRows - 1) / kUnitRows;
    for (unsigned first = 0; first < images;) {
        // A 16-bit image takes the room of two.
        auto size = [&](unsigned i) {
            const SourceImage &image = plan.images[i];
            return static_cast<double>(image.width) * image.height * (image.sixteen ? 2 : 1);
        };
        unsigned end = first;
        double pixels = 0;
        do {
            pixels += size(end);
            ++end;
        } while (end < images && pixels + size(end) <= job.groupPixels);

        const Clock::time_point start = Clock::now();
        Group group;
        group.job = &job;
        group.sum = sum;
        group.first = first;
        group.end = end;
        group.clear = first == 0;
        group.encode = end == images && job.png != nullptr && job.png->Count() == units;
        const unsigned count = end - first;
        group.pictures.resize(count);
        group.states.resize(count);
        group.errors.resize(count);
        group.lastDecoded = start;
        // Threads left over when there are fewer images than threads share
        // the decoding of each image (a quilt's above all); the others add
        // and deflate rows as they become ready.
        const unsigned each = count < threads ? threads / count : 1;
        std::atomic<unsigned> nextImage(0), nextUnit(0);
        zutool::ForEachOnThreads(threads, threads, [&](unsigned) {
            for (unsigned k = nextImage++; k < count; k = nextImage++)
                group.Decode(k, each);
            for (unsigned u = nextUnit++; u < units; u = nextUnit++)
                group.Unit(u);
        });
        times->readMs +=
            std::chrono::duration<double, std::milli>(group.lastDecoded - start).count();
        times->compositeMs +=
            std::chrono::duration<double, std::milli>(Clock::now() - group.lastDecoded).count();
        if (group.thrown)
            std::rethrow_exception(group.thrown);
        if (group.failed) {
            for (const std::string &reason : group.errors) {
                if (!reason.empty()) {
                    *error = reason;
                    return false;
                }
            }
            *error = group.compositeError;
            return false;
        }
        if (end < images && job.groupDone)
            job.groupDone(end, images);
        first = end;
    }
    return true;
}

} // namespace zi
