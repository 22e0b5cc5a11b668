/*
 * Runs a VideoFile on a decoding thread that fills a ring of RGBA slots, while the consumer takes
 * the oldest slot and gives it back with Release. The lock guards the ring's counters and flags,
 * not the pixels: a slot belongs to the decoder until it is counted, then to the consumer until
 * released. Seek stops the thread, decodes one frame itself and starts the thread again.
 */
#include "video_pipe.h"


namespace zv {

namespace {
// Frames decoded ahead: one being drawn, the rest a cushion for a slow one.
constexpr size_t kSlots = 3;
} // namespace

// The video must already be opened, as its size is read here. The buffers are never resized
// afterwards, so pointers given out by Take stay put.
VideoPipe::VideoPipe(std::unique_ptr<VideoFile> video) : video_(std::move(video)), slots_(kSlots)
{
    for (Slot &slot : slots_)
        slot.pixels.resize(static_cast<size_t>(video_->Width()) * video_->Height() * 4);
    Start();
}

VideoPipe::~VideoPipe()
{
    Stop();
}

void VideoPipe::Start()
{
    stop_ = false;
    decoder_ = std::thread(&VideoPipe::Decode, this);
}

// The flag is set under the lock so that the decoder cannot miss it between testing its condition
// and going to sleep. A frame being decoded is finished before join returns.
void VideoPipe::Stop()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (decoder_.joinable())
        decoder_.join();
}

// Decodes the next frame (or, seeking, the frame at seconds) straight into
// slot; at the end the video starts again.
bool VideoPipe::Fill(Slot *slot, bool seek, double seconds, std::string *error)
{
    using Clock = std::chrono::steady_clock;
    error->clear();
    const Clock::time_point start = Clock::now();
    bool ok = seek ? video_->Seek(seconds, error) : video_->Next(error);
    // A failure with an empty error means the end, so the video wraps to its start. If that finds
    // no frame either, error is still empty and gets a message below.
    if (!ok && error->empty())
        ok = video_->Seek(0, error);
    if (!ok) {
        if (error->empty())
            *error = "the video holds no frame";
        return false;
    }
    const Clock::time_point decoded = Clock::now();
    if (!video_->Convert(slot->pixels.data(), error))
        return false;
    slot->seconds = video_->Seconds();
    // Locked only for the totals, which Work reads from another thread. Fill must therefore be
    // called without lock_ held.
    std::lock_guard<std::mutex> hold(lock_);
    decodeMs_ += std::chrono::duration<double, std::milli>(decoded - start).count();
    convertMs_ += std::chrono::duration<double, std::milli>(Clock::now() - decoded).count();
    ++worked_;
    return true;
}

void VideoPipe::Work(double *decodeMs, double *convertMs, unsigned *frames)
{
    std::lock_guard<std::mutex> hold(lock_);
    *decodeMs = decodeMs_;
    *convertMs = convertMs_;
    *frames = worked_;
}

void VideoPipe::Decode()
{
    for (;;) {
        size_t index;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [&] { return stop_ || count_ < slots_.size(); });
            if (stop_)
                return;
            // With first_ = 2 and count_ = 2, slots 2 and 0 hold frames and (2 + 2) % 3 = 1 is
            // free. A Release during Fill raises first_ and lowers count_ by one, so the index
            // stays right.
            index = (first_ + count_) % slots_.size();
        }
        // The slot past the ring's end is the decoder's alone until counted.
        std::string error;
        const bool ok = Fill(&slots_[index], false, 0, &error);
        std::lock_guard<std::mutex> hold(lock_);
        if (!ok) {
            // The thread ends here; only Seek starts it again. Frames already counted can still be
            // taken.
            failed_ = true;
            error_ = error;
            changed_.notify_all();
            return;
        }
        ++count_;
        changed_.notify_all();
    }
}

bool VideoPipe::Take(const unsigned char **pixels, double *seconds, std::string *error)
{
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return count_ != 0 || failed_; });
    // Frames decoded before a fault are handed out first; the error shows once the ring is empty.
    if (count_ == 0) {
        *error = error_;
        return false;
    }
    const Slot &slot = slots_[first_];
    *pixels = slot.pixels.data();
    *seconds = slot.seconds;
    taken_ = true;
    return true;
}

bool VideoPipe::TryTake(const unsigned char **pixels, double *seconds)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == 0)
        return false;
    const Slot &slot = slots_[first_];
    *pixels = slot.pixels.data();
    *seconds = slot.seconds;
    taken_ = true;
    return true;
}

void VideoPipe::Release()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Without a frame taken this does nothing, so count_ cannot fall below zero.
        if (!taken_)
            return;
        taken_ = false;
        first_ = (first_ + 1) % slots_.size();
        --count_;
    }
    changed_.notify_all();
}

bool VideoPipe::Seek(double seconds, std::string *error)
{
    // Once the thread is joined, the video and the ring can be changed without the lock. Rows from
    // an earlier Take are no longer valid, as slot 0 is overwritten.
    Stop();
    first_ = count_ = 0;
    taken_ = false;
    failed_ = false;
    const bool ok = Fill(&slots_[0], true, seconds, error);
    if (ok)
        count_ = 1;
    // Started even after a failure, so decoding goes on from wherever the video then stands.
    Start();
    return ok;
}

} // namespace zv
