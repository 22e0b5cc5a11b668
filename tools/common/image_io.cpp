// Image reading through the header-only stb_image, compiled in here so that
// every build reads the same bytes into the same pixels.
#include "image_io.h"

#include "image_check.h"
#include "png_read.h"
#include "input_file.h"

#include <algorithm>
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

// The decoder's reason, never empty.
std::string FailureReason()
{
    const char *reason = stbi_failure_reason();
    return reason != nullptr && *reason != '\0' ? reason : "it cannot be decoded";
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

// The whole file into bytes with one read where its size can be told, the
// pages made beforehand by up to threads threads.
bool ReadWholeFile(std::FILE *file, BigVector<unsigned char> *bytes, unsigned threads,
                   std::string *error)
{
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0)
        size = -1;
    if (size > 0) {
        bytes->resize(static_cast<size_t>(size));
        BigTouch(bytes->data(), bytes->size(), threads);
        bytes->resize(std::fread(bytes->data(), 1, bytes->size(), file));
    }
    // Whether a file read whole grew meanwhile is asked with one byte, not
    // by growing the buffer (which would copy the whole file).
    bool more = size <= 0 || bytes->size() == static_cast<size_t>(size);
    unsigned char probe;
    if (size > 0 && more) {
        more = std::fread(&probe, 1, 1, file) == 1;
        if (more)
            bytes->push_back(probe);
    }
    // A file whose size cannot be told, or that grew, is read on to its end.
    for (size_t step = 1u << 20; more;) {
        const size_t at = bytes->size();
        bytes->resize(at + step);
        const size_t got = std::fread(bytes->data() + at, 1, step, file);
        bytes->resize(at + got);
        more = got == step;
        step = at + got;
    }
    if (std::ferror(file) == 0)
        return true;
    *error = "read failed: " + std::string(std::strerror(errno));
    return false;
}

// Checks the bytes of an image file before the decoder reads them: a PNG
// file's chunks, a JPEG file's tables. A PNG file with IDAT chunks without
// data, which the decoder cannot take, is given back in *decodable without
// them; otherwise *decodable stays empty.
bool CheckImageBytes(const unsigned char *bytes, size_t size,
                     std::vector<unsigned char> *decodable, std::string *error)
{
    std::string reason;
    const bool sound = IsPngSignature(bytes, size) ? CheckPngChunks(bytes, size, decodable, &reason)
                                                   : CheckJpegTables(bytes, size, &reason);
    if (!sound)
        *error = kUnreadable + reason;
    return sound;
}

// Checks and decodes the bytes of a PNG or JPEG file into 4 samples a pixel,
// 16-bit ones (*wide) when keep16 and the file has them; null, with the
// reason in *error, on failure. The caller frees the pixels.
void *CheckAndDecode(const unsigned char *bytes, size_t size, double maxPixels, bool keep16,
                     int *w, int *h, bool *wide, std::string *error)
{
    std::vector<unsigned char> decodable;
    if (!CheckImageBytes(bytes, size, &decodable, error))
        return nullptr;
    if (!decodable.empty()) {
        bytes = decodable.data();
        size = decodable.size();
    }
    if (size > 0x7FFFFFFF) {
        *error = std::string(kUnreadable) + "the file is larger than 2 GB";
        return nullptr;
    }
    const int length = static_cast<int>(size);
    int channels = 0;
    if (stbi_info_from_memory(bytes, length, w, h, &channels) == 0) {
        *error = std::string(kUnreadable) + FailureReason();
        return nullptr;
    }
    if (*w <= 0 || *h <= 0 || unsigned(*w) > kMaxImageSide || unsigned(*h) > kMaxImageSide ||
        static_cast<double>(*w) * *h > maxPixels) {
        *error = TooLarge(unsigned(*w), unsigned(*h));
        return nullptr;
    }
    *wide = keep16 && stbi_is_16_bit_from_memory(bytes, length);
    void *pixels = *wide ? static_cast<void *>(stbi_load_16_from_memory(bytes, length, w, h,
                                                                       &channels, 4))
                         : static_cast<void *>(stbi_load_from_memory(bytes, length, w, h,
                                                                     &channels, 4));
    if (pixels == nullptr)
        *error = std::string(kUnreadable) + FailureReason();
    return pixels;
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

// The orientation the EXIF block of a JPEG file's bytes gives (1 to 8: how
// the stored rows are turned to be upright), 1 when it gives none.
unsigned MemoryOrientation(const unsigned char *bytes, size_t size)
{
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return 1;
    for (size_t at = 2; at + 4 <= size && bytes[at] == 0xFF;) {
        const unsigned type = bytes[at + 1];
        const size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (type == 0xDA || type == 0xD9 || length < 2 || at + 2 + length > size)
            break;
        const unsigned char *data = bytes + at + 4;
        const size_t dataSize = length - 2;
        at += 2 + length;
        // "Exif\0\0", then a TIFF header: byte order, 42, offset of the
        // first directory, whose entries are 12 bytes: tag, type, count,
        // value.
        if (type != 0xE1 || dataSize < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
            continue;
        const unsigned char *tiff = data + 6;
        const size_t tiffSize = dataSize - 6;
        const bool big = tiff[0] == 'M';
        auto get16 = [&](size_t p) {
            return big ? unsigned(tiff[p]) << 8 | tiff[p + 1] : unsigned(tiff[p + 1]) << 8 | tiff[p];
        };
        auto get32 = [&](size_t p) {
            return big ? uint32_t(get16(p)) << 16 | get16(p + 2)
                       : uint32_t(get16(p + 2)) << 16 | get16(p);
        };
        const uint32_t directory = get32(4);
        if (directory > tiffSize - 2)
            return 1;
        const unsigned count = get16(directory);
        for (unsigned k = 0; k < count && directory + 2 + 12 * (k + 1) <= tiffSize; ++k) {
            const size_t entry = directory + 2 + 12 * k;
            const unsigned value = get16(entry + 8);
            if (get16(entry) == 0x0112 && get16(entry + 2) == 3 && value >= 1 && value <= 8)
                return value;
        }
        return 1;
    }
    return 1;
}

// The same for a JPEG file, from its first megabyte (the EXIF block lies
// near its start). The file position is left at the start.
unsigned JpegOrientation(std::FILE *file)
{
    std::rewind(file);
    std::vector<unsigned char> head(1 << 20);
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::rewind(file);
    return MemoryOrientation(head.data(), head.size());
}

// Standard input, read whole the first time it is asked for, so that its
// size and then its pixels can be read as a file's are.
const std::vector<unsigned char> *StandardInput(std::string *error)
{
    static std::vector<unsigned char> bytes;
    static bool read = false, failed = false;
    static std::string reason;
    if (!read) {
        read = true;
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        unsigned char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        failed = std::ferror(stdin) != 0;
        if (failed)
            reason = std::string("cannot read standard input: ") + std::strerror(errno);
    }
    if (failed) {
        *error = reason;
        return nullptr;
    }
    return &bytes;
}

int MemorySize(const std::vector<unsigned char> &bytes)
{
    return bytes.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes.size());
}

// The rows of an RGBA picture of width x height turned upright for EXIF
// orientation (2 to 8); *width and *height become the upright size.
template <typename T>
void TurnUpright(unsigned orientation, unsigned *width, unsigned *height, T *rgba)
{
    const unsigned w = *width, h = *height;
    const bool across = orientation >= 5;
    const unsigned ow = across ? h : w, oh = across ? w : h;
    std::vector<T> turned(static_cast<size_t>(w) * h * 4);
    for (unsigned y = 0; y < oh; ++y) {
        for (unsigned x = 0; x < ow; ++x) {
            unsigned sx = x, sy = y;   // where upright pixel (x, y) is stored
            switch (orientation) {
            case 2: sx = w - 1 - x; break;                     // mirrored left to right
            case 3: sx = w - 1 - x; sy = h - 1 - y; break;     // upside down
            case 4: sy = h - 1 - y; break;                     // mirrored top to bottom
            case 5: sx = y; sy = x; break;                     // transposed
            case 6: sx = y; sy = h - 1 - x; break;             // to be turned a quarter clockwise
            case 7: sx = w - 1 - y; sy = h - 1 - x; break;     // transversed
            case 8: sx = w - 1 - y; sy = x; break;             // to be turned a quarter anticlockwise
            default: break;
            }
            const T *from = rgba + (static_cast<size_t>(sy) * w + sx) * 4;
            std::copy(from, from + 4, &turned[(static_cast<size_t>(y) * ow + x) * 4]);
        }
    }
    std::copy(turned.begin(), turned.end(), rgba);
    *width = ow;
    *height = oh;
}

// Moves the decoder's pixels (width x height as stored, 16 bits a channel
// when wide) into *picture, turned upright for orientation, and frees them.
void StoreDecoded(void *pixels, bool wide, unsigned width, unsigned height, unsigned orientation,
                  Picture *picture)
{
    if (orientation != 1 && wide)
        TurnUpright(orientation, &width, &height, static_cast<uint16_t *>(pixels));
    else if (orientation != 1)
        TurnUpright(orientation, &width, &height, static_cast<unsigned char *>(pixels));
    picture->width = width;
    picture->height = height;
    const size_t values = static_cast<size_t>(width) * height * 4;
    if (wide) {
        const uint16_t *p = static_cast<const uint16_t *>(pixels);
        picture->rgba16.assign(p, p + values);
        picture->rgba.clear();
    } else {
        const unsigned char *p = static_cast<const unsigned char *>(pixels);
        picture->rgba.assign(p, p + values);
        picture->rgba16.clear();
    }
    stbi_image_free(pixels);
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
    if (path == "-") {
        const std::vector<unsigned char> *bytes = StandardInput(error);
        if (bytes == nullptr)
            return false;
        // The same checks of the bytes as for a file, before the decoder
        // looks at them.
        std::vector<unsigned char> unused;
        if (!CheckImageBytes(bytes->data(), bytes->size(), &unused, error))
            return false;
        int w = 0, h = 0, channels = 0;
        if (!stbi_info_from_memory(bytes->data(), MemorySize(*bytes), &w, &h, &channels)) {
            *error = std::string(kUnreadable) + FailureReason();
            return false;
        }
        if (w <= 0 || h <= 0 || unsigned(w) > kMaxImageSide || unsigned(h) > kMaxImageSide) {
            *error = TooLarge(unsigned(w), unsigned(h));
            return false;
        }
        const bool turned = MemoryOrientation(bytes->data(), bytes->size()) >= 5;
        *width = static_cast<unsigned>(turned ? h : w);
        *height = static_cast<unsigned>(turned ? w : h);
        return true;
    }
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
    if (!png) {
        // The decoder reads a JPEG file's tables while it looks for the
        // size: they are checked first.
        std::vector<unsigned char> bytes, unused;
        const bool read = ReadAllBytes(file, &bytes, error);
        std::rewind(file);
        if (!read || !CheckImageBytes(bytes.data(), bytes.size(), &unused, error)) {
            std::fclose(file);
            return false;
        }
    }
    int w = 0, h = 0, channels = 0;
    bool ok = stbi_info_from_file(file, &w, &h, &channels) != 0;
    // A JPEG image is given upright: a quarter turn swaps its sides.
    const unsigned orientation = ok ? JpegOrientation(file) : 1;
    std::fclose(file);
    if (!ok) {
        *error = std::string(kUnreadable) + FailureReason();
        return false;
    }
    if (w <= 0 || h <= 0 || unsigned(w) > kMaxImageSide || unsigned(h) > kMaxImageSide) {
        *error = TooLarge(unsigned(w), unsigned(h));
        return false;
    }
    *width = static_cast<unsigned>(orientation >= 5 ? h : w);
    *height = static_cast<unsigned>(orientation >= 5 ? w : h);
    return true;
}

bool DecodeImage(const unsigned char *bytes, size_t size, double maxPixels, Picture *picture,
                 std::string *error)
{
    int w = 0, h = 0;
    bool wide = false;
    void *pixels = CheckAndDecode(bytes, size, maxPixels, false, &w, &h, &wide, error);
    if (pixels == nullptr)
        return false;
    picture->width = static_cast<unsigned>(w);
    picture->height = static_cast<unsigned>(h);
    const unsigned char *p = static_cast<const unsigned char *>(pixels);
    picture->rgba.assign(p, p + static_cast<size_t>(w) * h * 4);
    picture->rgba16.clear();
    stbi_image_free(pixels);
    picture->text = MemoryText(bytes, size);
    return true;
}

namespace {

// The whole of standard input as an image, as ReadImage reads a file.
bool ReadStandardInput(double maxPixels, Picture *picture, std::string *error, bool keep16)
{
    const std::vector<unsigned char> *all = StandardInput(error);
    if (all == nullptr)
        return false;
    const std::vector<unsigned char> &bytes = *all;
    int w = 0, h = 0;
    bool wide = false;
    void *pixels = CheckAndDecode(bytes.data(), bytes.size(), maxPixels, keep16, &w, &h, &wide,
                                  error);
    if (pixels == nullptr)
        return false;
    StoreDecoded(pixels, wide, static_cast<unsigned>(w), static_cast<unsigned>(h),
                 MemoryOrientation(bytes.data(), bytes.size()), picture);
    picture->text = MemoryText(bytes.data(), bytes.size());
    return true;
}

} // namespace

bool IsSixteenBitPng(const std::string &path)
{
    if (path == "-") {
        std::string ignored;
        const std::vector<unsigned char> *bytes = StandardInput(&ignored);
        return bytes != nullptr && bytes->size() >= 25 &&
               std::memcmp(bytes->data(), "\x89PNG\r\n\x1a\n", 8) == 0 &&
               std::memcmp(bytes->data() + 12, "IHDR", 4) == 0 && (*bytes)[24] == 16;
    }
    std::string unused;
    std::FILE *file = OpenInputFile(path, &unused);
    if (file == nullptr)
        return false;
    unsigned char header[25];
    bool wide = std::fread(header, 1, sizeof header, file) == sizeof header &&
                std::memcmp(header, "\x89PNG\r\n\x1a\n", 8) == 0 &&
                std::memcmp(header + 12, "IHDR", 4) == 0 && header[24] == 16;
    std::fclose(file);
    return wide;
}

bool ReadImage(const std::string &path, double maxPixels, Picture *picture, std::string *error,
               bool keep16, unsigned threads,
               const std::function<void(unsigned, unsigned, unsigned)> &rows)
{
    if (path == "-")
        return ReadStandardInput(maxPixels, picture, error, keep16);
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
    const unsigned orientation = JpegOrientation(file);
    BigVector<unsigned char> bytes;
    const bool read = ReadWholeFile(file, &bytes, threads, error);
    std::fclose(file);
    if (!read)
        return false;
    // The commonest PNG files, once checked, are decoded straight into the
    // picture; every other file by the general decoder.
    if (IsPngSignature(bytes.data(), bytes.size())) {
        std::vector<unsigned char> decodable;
        if (!CheckImageBytes(bytes.data(), bytes.size(), &decodable, error))
            return false;
        const unsigned char *data = decodable.empty() ? bytes.data() : decodable.data();
        const size_t size = decodable.empty() ? bytes.size() : decodable.size();
        // The texts are taken first: the file's bytes go back as soon as
        // they are inflated, while the rows are still being undone.
        PictureText text = MemoryText(bytes.data(), bytes.size());
        DecodeHooks hooks;
        hooks.rows = rows;
        hooks.inflated = [&]() {
            std::vector<unsigned char>().swap(decodable);
            BigVector<unsigned char>().swap(bytes);
        };
        if (DecodeCommonPng(data, size, picture, threads, &hooks)) {
            if (picture->width != width || picture->height != height) {
                if (rows) {
                    picture->width = picture->height = 0;
                } else {
                    *picture = Picture();
                }
                *error = std::string(kUnreadable) + "its size changed while it was read";
                return false;
            }
            picture->rgba16.clear();
            picture->text = std::move(text);
            return true;
        }
    }
    int w = 0, h = 0;
    bool wide = false;
    void *pixels = CheckAndDecode(bytes.data(), bytes.size(), maxPixels, keep16, &w, &h, &wide,
                                  error);
    if (pixels == nullptr)
        return false;
    PictureText text = MemoryText(bytes.data(), bytes.size());
    BigVector<unsigned char>().swap(bytes);
    unsigned storedW = static_cast<unsigned>(w), storedH = static_cast<unsigned>(h);
    if ((orientation >= 5 ? storedH : storedW) != width ||
        (orientation >= 5 ? storedW : storedH) != height) {
        // The file changed between the two reads.
        stbi_image_free(pixels);
        *error = std::string(kUnreadable) + "its size changed while it was read";
        return false;
    }
    StoreDecoded(pixels, wide, storedW, storedH, orientation, picture);
    picture->text = std::move(text);
    return true;
}

} // namespace zutool
