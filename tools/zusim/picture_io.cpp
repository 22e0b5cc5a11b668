// Images through the header-only stb_image and stb_image_write, compiled in
// here so that every build reads and writes the same bytes.
#include "picture_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "safe_write.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace zs {

bool ReadPicture(const std::string &path, Rgb *picture, std::string *error)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    // The header is read first, so an oversized picture is refused before its pixels are decoded.
    // stbi_info_from_file puts the file position back, so the load below starts at the beginning
    // again.
    int w = 0, h = 0, channels = 0;
    bool known = stbi_info_from_file(file, &w, &h, &channels) != 0;
    // The product is taken in double because w * h could overflow an int. 7680 x 4320 gives
    // 33177600, just under the limit of 33554432.
    if (known && static_cast<double>(w) * h > kMaxPixels) {
        std::fclose(file);
        *error = std::to_string(w) + " x " + std::to_string(h) + " pixels is too large";
        return false;
    }
    unsigned char *pixels = known ? stbi_load_from_file(file, &w, &h, &channels, 3) : nullptr;
    std::fclose(file);
    if (pixels == nullptr) {
        *error = std::string("not a readable PNG or JPEG image: ") + stbi_failure_reason();
        return false;
    }
    // The caller's picture is changed only from here on, so a failed read leaves it as it was.
    picture->width = static_cast<unsigned>(w);
    picture->height = static_cast<unsigned>(h);
    picture->bytes.assign(pixels, pixels + static_cast<size_t>(w) * h * 3);
    stbi_image_free(pixels);
    return true;
}

namespace {

// Matches stb_image_write's callback type; context is the vector that WritePng hands over.
void Append(void *context, void *data, int size)
{
    auto *bytes = static_cast<std::vector<unsigned char> *>(context);
    const unsigned char *p = static_cast<const unsigned char *>(data);
    bytes->insert(bytes->end(), p, p + size);
}

} // namespace

bool WritePng(const std::string &path, const Rgb &picture, std::string *error)
{
    std::vector<unsigned char> png;
    // The last argument is the bytes from one row to the next, width * 3 since rows have no
    // padding. Encoding goes to memory, so a failure here leaves an older file untouched.
    if (!stbi_write_png_to_func(Append, &png, static_cast<int>(picture.width),
                                static_cast<int>(picture.height), 3, picture.bytes.data(),
                                static_cast<int>(picture.width * 3))) {
        *error = "the picture cannot be encoded";
        return false;
    }
    return zutool::ReplaceContentWith(path, png, error);
}

} // namespace zs
