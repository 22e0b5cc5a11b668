// Reading and writing PNG files as 8-bit RGBA pixels in memory.
#pragma once

#include <string>
#include <vector>

namespace zi {

// An 8-bit RGBA picture, rows top to bottom, 4 bytes a pixel, no padding.
struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgba;
};

// The widest and tallest picture read.
constexpr unsigned kMaxPngSide = 32768;

// Reads the PNG file at path (any PNG colour type and depth) into *picture as
// 8-bit RGBA. On failure returns false and puts the reason into *error:
// "cannot open: <system reason>" when the file cannot be opened, or
// "not a readable PNG image: <reason>" for any other fault.
bool ReadPng(const std::string &path, Picture *picture, std::string *error);

// Writes picture to path as an 8-bit RGB PNG (alpha is dropped). On failure
// returns false with the reason in *error.
bool WritePngRgb(const std::string &path, const Picture &picture, std::string *error);

} // namespace zi
