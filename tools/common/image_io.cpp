// Image reading through the header-only stb_image, compiled in here so that
// every build reads the same bytes into the same pixels.
#include "image_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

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

namespace {

// The whole of standard input as an image.
bool ReadStandardInput(double maxPixels, Picture *picture, std::string *error)
{
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    if (std::ferror(stdin)) {
        *error = std::string("cannot read standard input: ") + std::strerror(errno);
        return false;
    }
    const int size = bytes.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &channels)) {
        *error = std::string(kUnreadable) + stbi_failure_reason();
        return false;
    }
    if (w <= 0 || h <= 0 || unsigned(w) > kMaxImageSide || unsigned(h) > kMaxImageSide ||
        static_cast<double>(w) * h > maxPixels) {
        *error = TooLarge(unsigned(w), unsigned(h));
        return false;
    }
    unsigned char *pixels = stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 4);
    if (pixels == nullptr) {
        *error = std::string(kUnreadable) + stbi_failure_reason();
        return false;
    }
    picture->width = static_cast<unsigned>(w);
    picture->height = static_cast<unsigned>(h);
    picture->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

} // namespace

bool ReadImage(const std::string &path, double maxPixels, Picture *picture, std::string *error)
{
    if (path == "-")
        return ReadStandardInput(maxPixels, picture, error);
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
    int w = 0, h = 0, channels = 0;
    unsigned char *pixels = stbi_load_from_file(file, &w, &h, &channels, 4);
    std::fclose(file);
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
