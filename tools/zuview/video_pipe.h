// A video decoded ahead on a thread of its own, so that decoding the next
// frame overlaps drawing this one: a ring of a few RGBA frames between the
// decoder and the thread that uploads them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "video.h"

namespace zv {

class VideoPipe {
public:
    // Takes an opened video and starts decoding.
    explicit VideoPipe(std::unique_ptr<VideoFile> video);
    ~VideoPipe();
    VideoPipe(const VideoPipe &) = delete;
    VideoPipe &operator=(const VideoPipe &) = delete;

    const VideoFile &Video() const { return *video_; }

    // Waits for the next frame (after the last, the first again). Its rows
    // stay valid until Release. False with a message on a decoding fault.
    bool Take(const unsigned char **pixels, double *seconds, std::string *error);
    // Take without waiting: false when the next frame is not decoded yet (or
    // decoding failed, which Take then tells).
    bool TryTake(const unsigned char **pixels, double *seconds);
    void Release();

    // Decoding goes on from the first frame at or after seconds (past the
    // end: the start). False with a message.
    bool Seek(double seconds, std::string *error);

    // The decoding thread's own time so far: decoding and converting to
    // RGBA, in milliseconds, over frames.
    void Work(double *decodeMs, double *convertMs, unsigned *frames);

private:
    struct Slot {
        std::vector<unsigned char> pixels;
        double seconds = 0;
    };
    void Start();
    void Stop();
    void Decode();
    bool Fill(Slot *slot, bool seek, double seconds, std::string *error);

    std::unique_ptr<VideoFile> video_;
    std::vector<Slot> slots_;
    size_t first_ = 0, count_ = 0;   // the ring's decoded frames
    bool taken_ = false, stop_ = false, failed_ = false;
    std::string error_;
    double decodeMs_ = 0, convertMs_ = 0;
    unsigned worked_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    std::thread decoder_;
};

} // namespace zv
