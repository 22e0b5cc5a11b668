// PNG reading and writing through the header-only stb_image and
// stb_image_write, compiled in here (the Windows build has no libpng).
#include "png_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#define STBI_ONLY_PNG
// Has to be kept equal to kMaxPngSide. stb_image applies this limit itself while decoding, so
// ReadPng below has no size test.
#define STBI_MAX_DIMENSIONS 32768
#define STBI_NO_STDIO_WRITE_UTF8
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace zi {

// *picture is filled only after decoding has succeeded, so it keeps its old content on failure.
bool ReadPng(const std::string &path, Picture *picture, std::string *error)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds; channels receives the
    // file's own count, which is not used.
    unsigned char *pixels = stbi_load_from_file(file, &width, &height, &channels, 4);
    std::fclose(file);
    if (pixels == nullptr) {
        *error = std::string("not a readable PNG image: ") + stbi_failure_reason();
        return false;
    }
    picture->width = static_cast<unsigned>(width);
    picture->height = static_cast<unsigned>(height);
    // The pixels are copied because the buffer belongs to stb_image and must go back through
    // stbi_image_free. Widening the first factor keeps the product out of int arithmetic.
    picture->rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return true;
}

bool WritePngRgb(const std::string &path, const Picture &picture, std::string *error)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(picture.width) * picture.height * 3);
    for (size_t i = 0, n = static_cast<size_t>(picture.width) * picture.height; i < n; ++i)
        std::memcpy(&rgb[i * 3], &picture.rgba[i * 4], 3);
    // The last argument is the row stride, here exactly three bytes a pixel because rgb has no
    // padding.
    if (stbi_write_png(path.c_str(), static_cast<int>(picture.width),
                       static_cast<int>(picture.height), 3, rgb.data(),
                       static_cast<int>(picture.width * 3)) == 0) {
        *error = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace zi
