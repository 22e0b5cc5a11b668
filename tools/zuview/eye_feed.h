// Eye positions from a tracker or a script: lines "x_mm y_mm z_mm" read on a
// thread of their own from a file or standard input.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "eye_usage.h"

namespace zv {

// The reader may stay blocked on a terminal or pipe until the process ends:
// make the feed once and never destroy it.
class EyeFeed {
public:
    // Starts reading path ("-": standard input). False with a message when
    // the file cannot be opened.
    bool Open(const std::string &path, std::string *error);

    // The newest position read since the last call, dropping older ones;
    // false when none came.
    bool Newest(zutool::EyePosition *eye);
    // The next position in order, waiting for it; false once the feed has
    // ended. For runs of a fixed number of frames: one line a frame.
    bool Next(zutool::EyePosition *eye);
    // Lines that were not three numbers, with the first of them.
    unsigned BadLines(std::string *first);

private:
    void Read(std::FILE *file, bool close);

    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<zutool::EyePosition> queue_;
    bool ended_ = false;
    unsigned bad_ = 0;
    std::string firstBad_;
    std::thread reader_;
};

// Reads "x y z" (numbers, separated by blanks); false for anything else.
bool ParseEyeLine(const std::string &line, zutool::EyePosition *eye);

} // namespace zv
