// Writes deterministic photo-like PNG views for timing the interlacing job
// with real decoding: smooth shading that shifts a little from view to view
// (as a scene does between viewpoints) under a fine grain, so that the files
// compress about as much as photographs do (2 to 2.5 bytes a pixel). With
// --quilt the same views go into one quilt file instead, view 1 at the bottom
// left, then left to right, rows upward.
// Usage: photo_views WIDTH HEIGHT VIEWS PREFIX            (PREFIX01.png ...)
//        photo_views WIDTH HEIGHT VIEWS FILE --quilt C R  (one C x R quilt)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <vector>

#include <zlib.h>

#include "work_pool.h"

namespace {

uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

struct Image {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

void Put32(std::vector<unsigned char> *out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out->push_back(static_cast<unsigned char>(v >> s));
}

void Chunk(std::vector<unsigned char> *out, const char *type, const unsigned char *data,
           size_t size)
{
    Put32(out, static_cast<uint32_t>(size));
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data, data + size);
    Put32(out, static_cast<uint32_t>(crc32(0, &(*out)[start], static_cast<uInt>(size + 4))));
}

// An 8-bit RGB PNG as a camera or editor writes one: every row with the Sub
// filter, deflated at the usual level.
bool WritePng(const std::string &path, const Image &image)
{
    const size_t line = static_cast<size_t>(image.width) * 3;
    std::vector<unsigned char> raw((line + 1) * image.height);
    for (unsigned y = 0; y < image.height; ++y) {
        unsigned char *out = &raw[(line + 1) * y];
        const unsigned char *in = &image.rgb[line * y];
        out[0] = 1;
        for (size_t i = 0; i < line; ++i)
            out[1 + i] = static_cast<unsigned char>(in[i] - (i >= 3 ? in[i - 3] : 0));
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> deflated(size);
    if (compress2(deflated.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    Put32(&header, image.width);
    Put32(&header, image.height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(&file, "IHDR", header.data(), header.size());
    Chunk(&file, "IDAT", deflated.data(), size);
    Chunk(&file, "IEND", nullptr, 0);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

// View v's pixel (x, y) of a width x height view into out (RGBA).
void Shade(unsigned v, unsigned x, unsigned y, unsigned width, unsigned height,
           unsigned char *out)
{
    const double fx = (x + 3.0 * v) / width, fy = static_cast<double>(y) / height;
    const double base[3] = {
        0.5 + 0.35 * std::sin(6.1 * fx + 2.3 * fy) * std::cos(3.7 * fy - 1.1 * fx),
        0.5 + 0.30 * std::sin(4.3 * fy + 1.7) * std::cos(9.2 * fx * fy + 0.4),
        0.45 + 0.35 * std::cos(5.3 * fx - 3.1 * fy + 0.7)};
    const uint32_t h = Hash(x * 0x9E3779B1u ^ Hash(y * 0x85EBCA77u ^ v));
    for (int c = 0; c < 3; ++c) {
        const int grain = static_cast<int>((h >> (8 * c)) & 31u) - 16;
        const long value = std::lround(base[c] * 255.0) + grain;
        out[c] = static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 8) {
        std::fprintf(stderr, "usage: photo_views W H VIEWS PREFIX [--quilt COLUMNS ROWS]\n");
        return 2;
    }
    const unsigned width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const unsigned views = std::atoi(argv[3]);
    const std::string target = argv[4];
    const bool quilt = argc == 8;
    const unsigned columns = quilt ? std::atoi(argv[6]) : 1, rows = quilt ? std::atoi(argv[7]) : 1;
    if (width == 0 || height == 0 || views == 0 || (quilt && columns * rows < views)) {
        std::fprintf(stderr, "photo_views: bad sizes\n");
        return 2;
    }
    if (quilt) {
        Image image;
        image.width = width * columns;
        image.height = height * rows;
        image.rgb.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
        zutool::ForEachOnThreads(image.height, 16, [&](unsigned qy) {
            const unsigned tileRow = rows - 1 - qy / height, y = qy % height;
            for (unsigned qx = 0; qx < image.width; ++qx) {
                const unsigned v = tileRow * columns + qx / width;
                if (v < views)
                    Shade(v, qx % width, y, width, height,
                          &image.rgb[(static_cast<size_t>(qy) * image.width + qx) * 3]);
            }
        });
        if (!WritePng(target, image)) {
            std::fprintf(stderr, "photo_views: cannot write %s\n", target.c_str());
            return 1;
        }
        return 0;
    }
    bool ok = true;
    zutool::ForEachOnThreads(views, 16, [&](unsigned v) {
        Image image;
        image.width = width;
        image.height = height;
        image.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                Shade(v, x, y, width, height, &image.rgb[(static_cast<size_t>(y) * width + x) * 3]);
        char name[16];
        std::snprintf(name, sizeof name, "%02u.png", v + 1);
        if (!WritePng(target + name, image))
            ok = false;
    });
    if (!ok) {
        std::fprintf(stderr, "photo_views: cannot write the views\n");
        return 1;
    }
    return 0;
}
