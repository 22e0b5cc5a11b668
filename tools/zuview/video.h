// Reading a video's frames as 8-bit RGBA pictures, through FFmpeg's
// libraries (native builds only).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zv {

class VideoFile {
public:
    VideoFile();
    ~VideoFile();
    VideoFile(const VideoFile &) = delete;
    VideoFile &operator=(const VideoFile &) = delete;

    // Opens the file and its best video stream. False with a message.
    bool Open(const std::string &path, std::string *error);

    unsigned Width() const;
    unsigned Height() const;
    double FrameRate() const;   // frames per second (30 when the file does not say)

    // Decodes the next frame. False at the end (error left empty) or on a
    // fault (error says what).
    bool Next(std::string *error);
    double Seconds() const;     // presentation time of the last frame

    // Writes the last frame decoded as RGBA, rows bottom first (as OpenGL
    // takes them), Width() * 4 bytes each, into rgba. False with a message
    // when its pixel layout cannot be converted.
    bool Convert(unsigned char *rgba, std::string *error);

    // Goes to the first frame at or after seconds (clamped to the start)
    // and decodes it. False at the end or on a fault, as Next.
    bool Seek(double seconds, std::string *error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace zv
