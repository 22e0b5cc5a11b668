// Image reading through the header-only stb_image, compiled in here so that
// every build reads the same bytes into the same pixels.
#include "image_io.h"

#include "png_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO_WRITE_UTF8
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace zutool {
namespace {

const char kUnreadable[] = "not a readable PNG or JPEG image: ";

std::FILE *OpenImage(const std::string &path, std::string *error)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        *error = std::string("cannot open: ") + std::strerror(errno);
    return file;
}

std::string TooLarge(unsigned width, unsigned height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels is too large";
}

// The size in a PNG file's header, read here because the decoder refuses to
// tell sizes it would not decode; false for a file that is no PNG.
bool PngHeaderSize(std::FILE *file, unsigned *width, unsigned *height)
{
    static const unsigned char kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                             0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    unsigned char header[24];
    bool png = std::fread(header, 1, sizeof header, file) == sizeof header &&
               std::memcmp(header, kStart, sizeof kStart) == 0;
    std::rewind(file);
    if (!png)
        return false;
    auto word = [&](int at) {
        return unsigned(header[at]) << 24 | unsigned(header[at + 1]) << 16 |
               unsigned(header[at + 2]) << 8 | unsigned(header[at + 3]);
    };
    *width = word(16);
    *height = word(20);
    return true;
}

} // namespace

bool ReadImageSize(const std::string &path, unsigned *width, unsigned *height,
                   std::string *error)
{
    std::FILE *file = OpenImage(path, error);
    if (file == nullptr)
        return false;
    // The decoder does not tell the size of a PNG image that it would not
    // decode (a gigabyte or more): that size comes from the header, and the
    // image is refused as larger than any view.
    unsigned pw = 0, ph = 0;
    if (PngHeaderSize(file, &pw, &ph) && static_cast<double>(pw) * ph * 4 >= (1u << 30)) {
        std::fclose(file);
        if (pw > kMaxImageSide || ph > kMaxImageSide) {
            *error = TooLarge(pw, ph);
            return false;
        }
        *width = pw;
        *height = ph;
        return true;
    }
    int w = 0, h = 0, channels = 0;
    bool ok = stbi_info_from_file(file, &w, &h, &channels) != 0;
    std::fclose(file);
    if (!ok) {
        *error = std::string(kUnreadable) + stbi_failure_reason();
        return false;
    }
    if (w <= 0 || h <= 0 || unsigned(w) > kMaxImageSide || unsigned(h) > kMaxImageSide) {
        *error = TooLarge(unsigned(w), unsigned(h));
        return false;
    }
    *width = static_cast<unsigned>(w);
    *height = static_cast<unsigned>(h);
    return true;
}

bool ReadImage(const std::string &path, double maxPixels, Picture *picture, std::string *error,
               unsigned threads)
{
    unsigned width = 0, height = 0;
    if (!ReadImageSize(path, &width, &height, error))
        return false;
    if (static_cast<double>(width) * height > maxPixels) {
        *error = TooLarge(width, height);
        return false;
    }
    std::FILE *file = OpenImage(path, error);
    if (file == nullptr)
        return false;
    // The whole file in one read; the commonest PNG files are decoded
    // straight into the picture, every other file by the general decoder.
    BigVector<unsigned char> bytes;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    std::rewind(file);
    if (size >= 0) {
        bytes.resize(static_cast<size_t>(size));
        BigTouch(bytes.data(), bytes.size(), threads);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    // A file whose size cannot be told, or that grew, is read on to its end.
    for (size_t more = 1u << 20; size < 0 || bytes.size() == static_cast<size_t>(size);) {
        const size_t at = bytes.size();
        bytes.resize(at + more);
        const size_t got = std::fread(bytes.data() + at, 1, more, file);
        bytes.resize(at + got);
        if (got < more)
            break;
        more = at + got;
        size = -1;
    }
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed) {
        *error = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    if (DecodeCommonPng(bytes.data(), bytes.size(), picture, threads)) {
        if (picture->width != width || picture->height != height) {
            *picture = Picture();
            *error = std::string(kUnreadable) + "its size changed while it was read";
            return false;
        }
        return true;
    }
    if (bytes.size() > static_cast<size_t>(0x7FFFFFFF)) {
        *error = std::string(kUnreadable) + "the file is too large";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char *pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                  &w, &h, &channels, 4);
    BigVector<unsigned char>().swap(bytes);
    if (pixels == nullptr) {
        *error = std::string(kUnreadable) + stbi_failure_reason();
        return false;
    }
    if (static_cast<unsigned>(w) != width || static_cast<unsigned>(h) != height) {
        // The file changed between the two reads.
        stbi_image_free(pixels);
        *error = std::string(kUnreadable) + "its size changed while it was read";
        return false;
    }
    picture->width = width;
    picture->height = height;
    picture->rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return true;
}

} // namespace zutool
