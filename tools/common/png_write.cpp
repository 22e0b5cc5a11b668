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
#include <cstring>
#include <functional>
#include <mutex>

#include <zlib.h>

#include "safe_write.h"
#include "standard_stream.h"
#include "work_pool.h"

namespace zutool {

struct PngPiece {
    std::vector<unsigned char> deflated;
    uLong adler = 1;
    uLong crc = 0;       // of the deflated bytes
    double shrunk = 1;   // deflated size over raw size
    bool ok = false;
};

namespace {

constexpr unsigned kPieceRows = 64;
constexpr double kWorthCompressing = 0.85;


// Makes row y of the picture as a PNG scan line's bytes after the filter
// byte.
using RowMaker = PngRowMaker;

// Rows first to first + rows as PNG scan lines of line bytes each (filter
// byte 0, then the row), deflated raw; the last piece ends the stream.
void DeflatePiece(const RowMaker &makeRow, size_t line, unsigned first, unsigned rows, bool last,
                  int level, PngPiece *piece)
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
    piece->crc = crc32(0L, piece->deflated.data(), static_cast<uInt>(piece->deflated.size()));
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


} // namespace

PngPieces::PngPieces(unsigned width, unsigned height, unsigned depth)
    : width_(width), height_(height), depth_(depth),
      line_(static_cast<size_t>(width) * 3 * (depth / 8) + 1)
{
    if (width == 0 || height == 0 || static_cast<double>(line_) > 0x7FFFFFFF / kPieceRows)
        return;
    pieces_.resize((height + kPieceRows - 1) / kPieceRows);
}

PngPieces::~PngPieces() = default;

unsigned PngPieces::PieceRows() { return kPieceRows; }

unsigned PngPieces::Count() const { return static_cast<unsigned>(pieces_.size()); }

// Piece 0 is deflated at the fastest level, and how far it shrinks decides
// the level of all the others (stored when compressing is not worth it).
// A thread with another piece waits here until piece 0 is done.
void PngPieces::Deflate(unsigned k, const RowMaker &makeRow)
{
    const unsigned first = k * kPieceRows;
    const unsigned rows = std::min(kPieceRows, height_ - first);
    const bool last = k + 1 == Count();
    if (k == 0) {
        try {
            DeflatePiece(makeRow, line_, first, rows, last, 1, &pieces_[0]);
        } catch (...) {
            Abandon();
            throw;
        }
        std::lock_guard<std::mutex> hold(lock_);
        level_ = pieces_[0].shrunk < kWorthCompressing ? 1 : 0;
        decided_.notify_all();
        return;
    }
    int level;
    {
        std::unique_lock<std::mutex> hold(lock_);
        decided_.wait(hold, [&] { return level_ >= 0 || abandoned_; });
        if (abandoned_)
            return;
        level = level_;
    }
    DeflatePiece(makeRow, line_, first, rows, last, level, &pieces_[k]);
}

void PngPieces::Abandon()
{
    std::lock_guard<std::mutex> hold(lock_);
    abandoned_ = true;
    decided_.notify_all();
}

// The bytes before the first piece's and those after the last's: the file
// laid out without copying the pieces, the image data's checksums combined
// from the pieces' own. False when it cannot be encoded.
bool PngPieces::Layout(const PictureText &text, std::vector<unsigned char> *head,
                       std::vector<unsigned char> *tail) const
{
    const unsigned count = Count();
    if (count == 0 || abandoned_)
        return false;
    std::vector<unsigned char> header;
    PutWord(&header, width_);
    PutWord(&header, height_);
    const unsigned char rest[5] = {static_cast<unsigned char>(depth_), 2, 0, 0, 0};  // RGB
    header.insert(header.end(), rest, rest + 5);
    std::vector<unsigned char> &bytes = *head;
    bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(&bytes, "IHDR", header);
    for (const auto &entry : text) {
        if (entry.first.empty() || entry.first.size() > 79)
            continue;
        std::vector<unsigned char> data(entry.first.begin(), entry.first.end());
        data.push_back(0);
        data.insert(data.end(), entry.second.begin(), entry.second.end());
        PutChunk(&bytes, "tEXt", data);
    }
    size_t streamSize = 2;
    uLong adler = 1;
    for (unsigned k = 0; k < count; ++k) {
        if (!pieces_[k].ok)
            return false;
        unsigned rows = std::min(kPieceRows, height_ - k * kPieceRows);
        adler = adler32_combine(adler, pieces_[k].adler, static_cast<z_off_t>(line_ * rows));
        streamSize += pieces_[k].deflated.size();
    }
    streamSize += 4;
    if (streamSize > 0x7FFFFFFF)
        return false;
    PutWord(&bytes, static_cast<uLong>(streamSize));
    const unsigned char start[6] = {'I', 'D', 'A', 'T', 0x78, 0x01};
    bytes.insert(bytes.end(), start, start + 6);
    uLong crc = crc32(0L, start, 6);
    for (unsigned k = 0; k < count; ++k)
        crc = crc32_combine(crc, pieces_[k].crc,
                            static_cast<z_off_t>(pieces_[k].deflated.size()));
    tail->clear();
    PutWord(tail, adler);
    crc = crc32(crc, tail->data(), 4);
    PutWord(tail, crc);
    PutChunk(tail, "IEND", {});
    return true;
}

std::vector<unsigned char> PngPieces::File(const PictureText &text, unsigned threads)
{
    std::vector<unsigned char> head, tail;
    if (!Layout(text, &head, &tail))
        return {};
    const unsigned count = Count();
    std::vector<size_t> at(count + 1);
    at[0] = head.size();
    for (unsigned k = 0; k < count; ++k)
        at[k + 1] = at[k] + pieces_[k].deflated.size();
    std::vector<unsigned char> bytes = std::move(head);
    bytes.resize(at[count] + tail.size());
    // The pieces copied into place by the threads.
    ForEachOnThreads(count, threads, [&](unsigned k) {
        std::memcpy(&bytes[at[k]], pieces_[k].deflated.data(), pieces_[k].deflated.size());
        std::vector<unsigned char>().swap(pieces_[k].deflated);
    });
    std::memcpy(&bytes[at[count]], tail.data(), tail.size());
    return bytes;
}

bool PngPieces::Write(const std::string &path, const PictureText &text, std::string *error)
{
    std::vector<unsigned char> head, tail;
    if (!Layout(text, &head, &tail)) {
        *error = "the picture cannot be encoded";
        return false;
    }
    // Written straight from the pieces: no copy of the whole file is made.
    std::vector<WrittenPart> parts;
    parts.push_back({head.data(), head.size()});
    for (const PngPiece &piece : pieces_)
        parts.push_back({piece.deflated.data(), piece.deflated.size()});
    parts.push_back({tail.data(), tail.size()});
    return WriteParts(path, parts, error);
}

namespace {

// An RGB PNG file of depth bits a channel whose rows makeRow makes.
std::vector<unsigned char> EncodePng(unsigned width, unsigned height, unsigned depth,
                                     const RowMaker &makeRow, const PictureText &text,
                                     unsigned threads)
{
    PngPieces pieces(width, height, depth);
    const unsigned count = pieces.Count();
    if (count == 0)
        return {};
    pieces.Deflate(0, makeRow);
    ForEachOnThreads(count - 1, threads, [&](unsigned k) { pieces.Deflate(k + 1, makeRow); });
    return pieces.File(text, threads);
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
    return WriteParts(path, {{bytes.data(), bytes.size()}}, error);
}

bool WriteParts(const std::string &path, const std::vector<WrittenPart> &parts,
                std::string *error)
{
    if (path != "-")
        return ReplaceContentWithParts(path, parts, error);
    if (WriteStandardOutput(parts, error))
        return true;
    *error = "write failed: " + *error;
    return false;
}

bool WritePngRgb(const std::string &path, const Picture &picture, std::string *error,
                 unsigned threads)
{
    return WriteEncoded(path, EncodePngRgb(picture, threads), error);
}

} // namespace zutool
