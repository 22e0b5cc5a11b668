// Writing 8- and 16-bit RGB PNG files with zlib, made for speed: rows unfiltered
// (an interlaced picture changes colour from one sub-pixel to the next, so
// the prediction filters gain almost nothing on it), the fastest deflate
// level, and the rows compressed in pieces of a fixed number of rows that
// threads take in turn. Each piece ends on a byte boundary (a sync flush),
// so the pieces join into one deflate stream; the file's bytes do not depend
// on the number of threads. A picture interlaced from flat test views
// shrinks tenfold; one from photographs barely shrinks at all (a tenth) at
// many times the cost of storing it, so when the first piece shrinks less
// than kWorthCompressing the others are stored as they are.
#include "image_io.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include <zlib.h>

#include "safe_write.h"
#include "work_pool.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace zutool {
namespace {

constexpr unsigned kPieceRows = 64;
constexpr double kWorthCompressing = 0.85;

struct Piece {
    std::vector<unsigned char> deflated;
    uLong adler = 1;
    double shrunk = 1;   // deflated size over raw size
    bool ok = false;
};

// Makes row y of the picture as a PNG scan line's bytes after the filter
// byte.
using RowMaker = std::function<void(unsigned y, unsigned char *out)>;

// Rows first to first + rows as PNG scan lines of line bytes each (filter
// byte 0, then the row), deflated raw; the last piece ends the stream.
void DeflatePiece(const RowMaker &makeRow, size_t line, unsigned first, unsigned rows, bool last,
                  int level, Piece *piece)
{
    std::vector<unsigned char> raw(line * rows);
    for (unsigned y = 0; y < rows; ++y) {
        raw[line * y] = 0;
        makeRow(first + y, &raw[line * y + 1]);
    }
    piece->adler = adler32(1L, raw.data(), static_cast<uInt>(raw.size()));
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    piece->deflated.resize(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = piece->deflated.data();
    z.avail_out = static_cast<uInt>(piece->deflated.size());
    int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    piece->ok = (last ? status == Z_STREAM_END : status == Z_OK) && z.avail_in == 0;
    piece->deflated.resize(z.total_out);
    piece->shrunk = static_cast<double>(z.total_out) / raw.size();
    deflateEnd(&z);
}

void PutWord(std::vector<unsigned char> *bytes, uLong value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->push_back(static_cast<unsigned char>(value >> shift));
}

void PutChunk(std::vector<unsigned char> *bytes, const char type[4],
              const std::vector<unsigned char> &data)
{
    PutWord(bytes, static_cast<uLong>(data.size()));
    size_t start = bytes->size();
    bytes->insert(bytes->end(), type, type + 4);
    bytes->insert(bytes->end(), data.begin(), data.end());
    PutWord(bytes, crc32(0L, bytes->data() + start, static_cast<uInt>(bytes->size() - start)));
}


// An RGB PNG file of depth bits a channel whose rows makeRow makes.
std::vector<unsigned char> EncodePng(unsigned width, unsigned height, unsigned depth,
                                     const RowMaker &makeRow, const PictureText &text,
                                     unsigned threads)
{
    const unsigned count = (height + kPieceRows - 1) / kPieceRows;
    const size_t line = static_cast<size_t>(width) * 3 * (depth / 8) + 1;
    if (width == 0 || height == 0 || static_cast<double>(line) > 0x7FFFFFFF / kPieceRows)
        return {};
    std::vector<Piece> pieces(count);
    auto deflate = [&](unsigned k, int level) {
        unsigned first = k * kPieceRows;
        DeflatePiece(makeRow, line, first, std::min(kPieceRows, height - first), k + 1 == count,
                     level, &pieces[k]);
    };
    deflate(0, 1);
    const int level = pieces[0].shrunk < kWorthCompressing ? 1 : 0;
    ForEachOnThreads(count - 1, threads, [&](unsigned k) { deflate(k + 1, level); });

    std::vector<unsigned char> stream = {0x78, 0x01};
    uLong adler = 1;
    for (unsigned k = 0; k < count; ++k) {
        if (!pieces[k].ok)
            return {};
        unsigned rows = std::min(kPieceRows, height - k * kPieceRows);
        adler = adler32_combine(adler, pieces[k].adler, static_cast<z_off_t>(line * rows));
        stream.insert(stream.end(), pieces[k].deflated.begin(), pieces[k].deflated.end());
        std::vector<unsigned char>().swap(pieces[k].deflated);
    }
    PutWord(&stream, adler);

    std::vector<unsigned char> header;
    PutWord(&header, width);
    PutWord(&header, height);
    const unsigned char rest[5] = {static_cast<unsigned char>(depth), 2, 0, 0, 0};  // RGB
    header.insert(header.end(), rest, rest + 5);
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(&bytes, "IHDR", header);
    for (const auto &entry : text) {
        if (entry.first.empty() || entry.first.size() > 79)
            continue;
        std::vector<unsigned char> data(entry.first.begin(), entry.first.end());
        data.push_back(0);
        data.insert(data.end(), entry.second.begin(), entry.second.end());
        PutChunk(&bytes, "tEXt", data);
    }
    PutChunk(&bytes, "IDAT", stream);
    PutChunk(&bytes, "IEND", {});
    return bytes;
}

} // namespace

std::vector<unsigned char> EncodePngRgb(const Picture &picture, unsigned threads)
{
    const unsigned width = picture.width;
    return EncodePng(width, picture.height, 8, [&](unsigned y, unsigned char *out) {
        const unsigned char *in = &picture.rgba[static_cast<size_t>(y) * width * 4];
        for (unsigned x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }, picture.text, threads);
}

std::vector<unsigned char> EncodePngRgb16(unsigned width, unsigned height, const uint16_t *rgba,
                                          const PictureText &text, unsigned threads)
{
    return EncodePng(width, height, 16, [&](unsigned y, unsigned char *out) {
        const uint16_t *in = rgba + static_cast<size_t>(y) * width * 4;
        for (unsigned x = 0; x < width; ++x, in += 4)
            for (int c = 0; c < 3; ++c) {
                *out++ = static_cast<unsigned char>(in[c] >> 8);
                *out++ = static_cast<unsigned char>(in[c] & 255);
            }
    }, text, threads);
}

bool WriteEncoded(const std::string &path, const std::vector<unsigned char> &bytes,
                  std::string *error)
{
    if (bytes.empty()) {
        *error = "the picture cannot be encoded";
        return false;
    }
    if (path != "-")
        return ReplaceContentWith(path, bytes, error);
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A reader that goes away (… | head -c 100) makes the write fail with
    // EPIPE, reported below, instead of ending the tool without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    errno = 0;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    ok = std::fflush(stdout) == 0 && ok;
    if (!ok)
        *error = errno == EPIPE ? std::string("write failed: the reader closed the pipe")
                                : std::string("write failed: ") + std::strerror(errno);
    return ok;
}

bool WritePngRgb(const std::string &path, const Picture &picture, std::string *error,
                 unsigned threads)
{
    return WriteEncoded(path, EncodePngRgb(picture, threads), error);
}

} // namespace zutool
