// Reading the PNG pictures the tools write as a strict decoder does: the
// signature, every chunk's CRC, one IHDR first and IEND last, the image data
// inflated by zlib (which checks the stream's Adler-32 and its end) to
// exactly the rows the header announces, and each row's filter undone. A
// file that a lenient reader would accept with a wrong checksum fails here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "image_io.h"

namespace strict_png {

inline uint32_t Word(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline int Paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Decodes the bytes of an 8-bit or 16-bit RGB or RGBA PNG file without
// interlacing (what the tools write) into picture: 8-bit channels into rgba,
// 16-bit ones into rgba16. False with the reason in *error.
inline bool Decode(const std::string &file, zutool::Picture *picture, std::string *error)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(file.data());
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || std::string(file, 0, 8) != std::string(kSignature, kSignature + 8)) {
        *error = "no PNG signature";
        return false;
    }
    uint32_t width = 0, height = 0;
    int channels = 0, depth = 8;
    std::string idat;
    bool ended = false;
    for (size_t at = 8; !ended;) {
        if (file.size() - at < 12) {
            *error = "the file ends inside a chunk or before IEND";
            return false;
        }
        const uint32_t length = Word(bytes + at);
        if (length > file.size() - at - 12) {
            *error = "a chunk runs past the end of the file";
            return false;
        }
        const std::string type(file, at + 4, 4);
        const uLong crc = crc32(0L, bytes + at + 4, static_cast<uInt>(length + 4));
        if (crc != Word(bytes + at + 8 + length)) {
            *error = "wrong CRC in chunk " + type;
            return false;
        }
        const unsigned char *data = bytes + at + 8;
        if ((at == 8) != (type == "IHDR")) {
            *error = "IHDR is not the first chunk";
            return false;
        }
        if (type == "IHDR") {
            if (length != 13 || (data[8] != 8 && data[8] != 16) ||
                (data[9] != 2 && data[9] != 6) || data[10] != 0 || data[11] != 0 ||
                data[12] != 0) {
                *error = "not an 8-bit or 16-bit RGB or RGBA picture without interlacing";
                return false;
            }
            width = Word(data);
            height = Word(data + 4);
            depth = data[8];
            channels = data[9] == 2 ? 3 : 4;
        } else if (type == "IDAT") {
            idat.append(reinterpret_cast<const char *>(data), length);
        } else if (type == "IEND") {
            ended = true;
            if (at + 12 != file.size()) {
                *error = "bytes after IEND";
                return false;
            }
        }
        at += 12 + length;
    }
    if (width == 0 || height == 0 || width > 1u << 16 || height > 1u << 16) {
        *error = "a picture size of " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }

    const size_t pixel = size_t(channels) * depth / 8;   // bytes a pixel
    const size_t line = size_t(width) * pixel + 1;
    std::vector<unsigned char> raw(line * height + 1);  // one byte more: no data beyond
    uLongf got = static_cast<uLongf>(raw.size());
    const int status = uncompress(raw.data(), &got, reinterpret_cast<const Bytef *>(idat.data()),
                                  static_cast<uLong>(idat.size()));
    if (status != Z_OK) {
        *error = std::string("zlib: ") + (status == Z_DATA_ERROR ? "corrupt stream or wrong Adler-32"
                                                                  : zError(status));
        return false;
    }
    if (got != line * height) {
        *error = "the image data holds " + std::to_string(got) + " bytes, not " +
                 std::to_string(line * height);
        return false;
    }

    picture->width = width;
    picture->height = height;
    if (depth == 8)
        picture->rgba.assign(size_t(width) * height * 4, 255);
    else
        picture->rgba16.assign(size_t(width) * height * 4, 65535);
    std::vector<unsigned char> previous(line - 1, 0), row(line - 1);
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char filter = raw[line * y];
        const unsigned char *in = &raw[line * y + 1];
        for (size_t i = 0; i < line - 1; ++i) {
            const int a = i >= pixel ? row[i - pixel] : 0, b = previous[i],
                      c = i >= pixel ? previous[i - pixel] : 0;
            int predicted = 0;
            switch (filter) {
            case 0: predicted = 0; break;
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = Paeth(a, b, c); break;
            default:
                *error = "row " + std::to_string(y) + " has filter " + std::to_string(filter);
                return false;
            }
            row[i] = static_cast<unsigned char>(in[i] + predicted);
        }
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = (size_t(y) * width + x) * 4;
            for (int k = 0; k < channels; ++k) {
                if (depth == 8)
                    picture->rgba[at + k] = row[size_t(x) * pixel + k];
                else
                    picture->rgba16[at + k] = static_cast<uint16_t>(
                        row[size_t(x) * pixel + 2 * k] << 8 | row[size_t(x) * pixel + 2 * k + 1]);
            }
        }
        previous.swap(row);
    }
    return true;
}

// Reads and decodes the PNG file at path.
inline bool Read(const std::string &path, zutool::Picture *picture, std::string *error)
{
    std::string file;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open " + path;
        return false;
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        file.append(buffer, n);
    std::fclose(f);
    return Decode(file, picture, error);
}

}  // namespace strict_png
