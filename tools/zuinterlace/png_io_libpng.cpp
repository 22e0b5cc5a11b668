// PNG reading and writing through libpng's simplified interface.
#include "png_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <png.h>

namespace zi {

// If the file cannot be opened, *picture stays as it was; after any later failure it is emptied.
bool ReadPng(const std::string &path, Picture *picture, std::string *error)
{
    // Opened here so that a missing file is told apart from a broken one.
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    // The simplified interface expects a zeroed structure with only the version filled in, and
    // refuses a version it does not know.
    image.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_stdio(&image, file) != 0;
    if (ok && (image.width > kMaxPngSide || image.height > kMaxPngSide)) {
        // Refused before any memory is taken for it.
        std::snprintf(image.message, sizeof image.message, "%u x %u pixels is too large",
                      image.width, image.height);
        ok = false;
    } else if (ok) {
        // The format has to be set before PNG_IMAGE_SIZE, which works out the byte count from
        // format, width and height: 100 x 50 pixels give 20000 bytes.
        image.format = PNG_FORMAT_RGBA;
        picture->width = image.width;
        picture->height = image.height;
        picture->rgba.assign(PNG_IMAGE_SIZE(image), 0);
        ok = png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr) != 0;
    }
    if (!ok) {
        *error = std::string("not a readable PNG image: ") + image.message;
        picture->rgba.clear();
        picture->width = picture->height = 0;
    }
    // Releases what a begun but unfinished read still holds, as after the size refusal; otherwise
    // there is nothing left to free and the call does nothing.
    png_image_free(&image);
    std::fclose(file);
    return ok;
}

bool WritePngRgb(const std::string &path, const Picture &picture, std::string *error)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(picture.width) * picture.height * 3);
    // Pixel i moves from byte 4i to byte 3i, so pixel 2 goes from bytes 8 to 10 into bytes 6 to 8.
    for (size_t i = 0, n = static_cast<size_t>(picture.width) * picture.height; i < n; ++i)
        std::memcpy(&rgb[i * 3], &picture.rgba[i * 4], 3);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    // The data is already 8-bit, so no conversion is asked for, and a stride of 0 means rows
    // without padding.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        *error = image.message;
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    return true;
}

} // namespace zi
