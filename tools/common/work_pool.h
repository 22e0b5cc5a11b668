// Sharing a numbered list of independent jobs out to threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zutool {

// Runs job(k) for every k from 0 to count - 1 on up to threads threads, the
// calling thread among them, each thread taking the next k in turn. When
// the system refuses to start a thread, the threads there are do all jobs.
// An exception thrown by a job (running out of memory, say) stops the
// remaining jobs and is thrown again on the calling thread once all
// threads have ended.
template <typename Job>
void ForEachOnThreads(unsigned count, unsigned threads, Job job)
{
    std::atomic<unsigned> next(0);
    std::mutex lock;
    std::exception_ptr thrown;
    auto work = [&]() {
        for (unsigned k = next++; k < count; k = next++) {
            try {
                job(k);
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock);
                if (!thrown)
                    thrown = std::current_exception();
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    try {
        for (unsigned t = 1; t < std::min(threads, count); ++t)
            pool.emplace_back(work);
    } catch (const std::system_error &) {
    }
    work();
    for (std::thread &thread : pool)
        thread.join();
    if (thrown)
        std::rethrow_exception(thrown);
}

} // namespace zutool
