// Image reading through the header-only stb_image, compiled in here so that
// every build reads the same bytes into the same pixels.
#include "image_io.h"

#include "input_file.h"
#include "image_check.h"

#include <cerrno>
#include <cstdint>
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
    std::FILE *file = OpenInputFile(path, error);
    if (file == nullptr)
        *error = "cannot open: " + *error;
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

uint32_t Word(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// One chunk's text, when it is a tEXt chunk: keyword, a zero byte, text.
void AddText(const char type[4], const std::string &data, PictureText *text)
{
    size_t zero = data.find('\0');
    if (std::memcmp(type, "tEXt", 4) != 0 || zero == std::string::npos || zero == 0 || zero > 79)
        return;
    text->emplace_back(data.substr(0, zero), data.substr(zero + 1));
}

constexpr uint32_t kMaxTextChunk = 1 << 20;

// The tEXt chunks of a PNG file's bytes; nothing for a file that is no PNG.
PictureText MemoryText(const unsigned char *bytes, size_t size)
{
    PictureText text;
    if (size < 8 || std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) != 0)
        return text;
    for (size_t at = 8; at + 8 <= size;) {
        const uint32_t length = Word(&bytes[at]);
        const char *type = reinterpret_cast<const char *>(&bytes[at + 4]);
        if (std::memcmp(type, "IEND", 4) == 0 || length > size - at - 8)
            break;
        if (length <= kMaxTextChunk)
            AddText(type, std::string(reinterpret_cast<const char *>(&bytes[at + 8]), length),
                    &text);
        at += 12 + static_cast<size_t>(length);
    }
    return text;
}

// The rest of the file's bytes.
bool ReadAllBytes(std::FILE *file, std::vector<unsigned char> *bytes, std::string *error)
{
    unsigned char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    if (std::ferror(file) == 0)
        return true;
    *error = "read failed: " + std::string(std::strerror(errno));
    return false;
}

// The decoder's reason, never empty.
std::string FailureReason()
{
    const char *reason = stbi_failure_reason();
    return reason != nullptr && *reason != '\0' ? reason : "it cannot be decoded";
}

} // namespace

std::string FindText(const PictureText &text, const std::string &keyword)
{
    for (const auto &entry : text)
        if (entry.first == keyword)
            return entry.second;
    return std::string();
}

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
    const bool png = PngHeaderSize(file, &pw, &ph);
    if (png && static_cast<double>(pw) * ph * 4 >= (1u << 30)) {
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
    bool ok = false;
    if (png) {
        ok = stbi_info_from_file(file, &w, &h, &channels) != 0;
        std::fclose(file);
    } else {
        // The decoder reads a JPEG file's tables while it looks for the size:
        // they are checked first.
        std::vector<unsigned char> bytes;
        const bool read = ReadAllBytes(file, &bytes, error);
        std::fclose(file);
        if (!read)
            return false;
        std::string reason;
        if (!CheckJpegTables(bytes.data(), bytes.size(), &reason)) {
            *error = kUnreadable + reason;
            return false;
        }
        ok = bytes.size() <= 0x7FFFFFFF &&
             stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h,
                                   &channels) != 0;
    }
    if (!ok) {
        *error = std::string(kUnreadable) + FailureReason();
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

bool DecodeImage(const unsigned char *bytes, size_t size, double maxPixels, Picture *picture,
                 std::string *error)
{
    const unsigned char *original = bytes;
    const size_t originalSize = size;
    std::vector<unsigned char> decodable;
    if (IsPngSignature(bytes, size)) {
        std::string reason;
        if (!CheckPngChunks(bytes, size, &decodable, &reason)) {
            *error = kUnreadable + reason;
            return false;
        }
        if (!decodable.empty()) {
            bytes = decodable.data();
            size = decodable.size();
        }
    } else {
        std::string reason;
        if (!CheckJpegTables(bytes, size, &reason)) {
            *error = kUnreadable + reason;
            return false;
        }
    }
    if (size > 0x7FFFFFFF) {
        *error = std::string(kUnreadable) + "the file is larger than 2 GB";
        return false;
    }
    const int length = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    if (stbi_info_from_memory(bytes, length, &w, &h, &channels) == 0) {
        *error = std::string(kUnreadable) + FailureReason();
        return false;
    }
    if (w <= 0 || h <= 0 || unsigned(w) > kMaxImageSide || unsigned(h) > kMaxImageSide ||
        static_cast<double>(w) * h > maxPixels) {
        *error = TooLarge(unsigned(w), unsigned(h));
        return false;
    }
    unsigned char *pixels = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    if (pixels == nullptr) {
        *error = std::string(kUnreadable) + FailureReason();
        return false;
    }
    picture->width = static_cast<unsigned>(w);
    picture->height = static_cast<unsigned>(h);
    picture->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    picture->text = MemoryText(original, originalSize);
    return true;
}

bool ReadImage(const std::string &path, double maxPixels, Picture *picture, std::string *error)
{
    if (path == "-") {
        // The whole of standard input as an image.
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        std::vector<unsigned char> bytes;
        if (!ReadAllBytes(stdin, &bytes, error)) {
            *error = "cannot read standard input: " + error->substr(std::strlen("read failed: "));
            return false;
        }
        return DecodeImage(bytes.data(), bytes.size(), maxPixels, picture, error);
    }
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
    std::vector<unsigned char> bytes;
    const bool read = ReadAllBytes(file, &bytes, error);
    std::fclose(file);
    if (!read)
        return false;
    if (!DecodeImage(bytes.data(), bytes.size(), maxPixels, picture, error))
        return false;
    if (picture->width != width || picture->height != height) {
        // The file changed between the two reads.
        *error = std::string(kUnreadable) + "its size changed while it was read";
        return false;
    }
    return true;
}

} // namespace zutool
