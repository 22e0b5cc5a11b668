/*
 * Hands eye positions from a text stream to a consumer on another thread. A reader thread parses
 * one line at a time and appends each good position to a queue, from which the consumer either
 * takes just the latest or takes them one by one in order. The queue, the end mark and the record
 * of bad lines share one mutex, and a condition variable wakes a waiting consumer after each
 * parsed line and at the end.
 */
#include "eye_feed.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zv {

bool ParseEyeLine(const std::string &line, zutool::EyePosition *eye)
{
    const char *p = line.c_str();
    double v[3];
    for (double &value : v) {
        char *end = nullptr;
        value = std::strtod(p, &end);
        // strtod leaves end at p when it finds no number. It does accept "nan" and "inf", so "1 2
        // inf" is refused by the second test.
        if (end == p || !std::isfinite(value))
            return false;
        p = end;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    if (*p != '\0')
        return false;
    // Written only once the whole line has passed, so a refused line leaves *eye as it was.
    eye->x = v[0];
    eye->y = v[1];
    eye->z = v[2];
    return true;
}

bool EyeFeed::Open(const std::string &path, std::string *error)
{
    std::FILE *file = path == "-" ? stdin : std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        *error = "cannot open the eye feed '" + path + "': " + std::strerror(errno);
        return false;
    }
    reader_ = std::thread(&EyeFeed::Read, this, file, file != stdin);
    return true;
}

void EyeFeed::Read(std::FILE *file, bool close)
{
    char buffer[512];
    unsigned number = 0;
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        ++number;
        std::string line(buffer);
        if (line.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        zutool::EyePosition eye;
        std::lock_guard<std::mutex> hold(lock_);
        if (ParseEyeLine(line, &eye)) {
            queue_.push_back(eye);
        } else if (bad_++ == 0) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            firstBad_ = "line " + std::to_string(number) + ": '" + line + "'";
        }
        arrived_.notify_all();
    }
    if (close)
        std::fclose(file);
    std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
    arrived_.notify_all();
}

bool EyeFeed::Newest(zutool::EyePosition *eye)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (queue_.empty())
        return false;
    *eye = queue_.back();
    queue_.clear();
    return true;
}

bool EyeFeed::Next(zutool::EyePosition *eye)
{
    std::unique_lock<std::mutex> hold(lock_);
    // The end mark alone does not give false: positions still queued when the stream ends are
    // handed out first.
    arrived_.wait(hold, [&] { return !queue_.empty() || ended_; });
    if (queue_.empty())
        return false;
    *eye = queue_.front();
    queue_.pop_front();
    return true;
}

unsigned EyeFeed::BadLines(std::string *first)
{
    std::lock_guard<std::mutex> hold(lock_);
    *first = firstBad_;
    return bad_;
}

} // namespace zv
