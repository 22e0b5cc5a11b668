// Reading the interlaced picture and the flat views (PNG or JPEG) and
// writing what the eye sees (PNG).
#pragma once

#include <string>
#include <vector>

namespace zs {

// 8-bit RGB, rows top to bottom, no padding.
struct Rgb {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> bytes;
};

// The largest picture read: 8K fits.
constexpr double kMaxPixels = 1 << 25;

// Reads the PNG or JPEG file at path as 8-bit RGB. On failure returns false
// with the reason in *error.
bool ReadPicture(const std::string &path, Rgb *picture, std::string *error);

// Writes picture as an 8-bit RGB PNG, replacing an older file only once the
// new one is complete. On failure returns false with the reason.
bool WritePng(const std::string &path, const Rgb &picture, std::string *error);

} // namespace zs
