#include "png_read.h"

#include "work_pool.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#if defined(ZUTOOL_LIBDEFLATE)
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

namespace zutool {
namespace {

uint32_t Word(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Inflates the zlib stream in into exactly size bytes at out; false when it
// is damaged or does not give exactly that many.
bool Inflate(const unsigned char *in, size_t inSize, unsigned char *out, size_t size)
{
#if defined(ZUTOOL_LIBDEFLATE)
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    if (d == nullptr)
        return false;
    size_t got = 0;
    const libdeflate_result r = libdeflate_zlib_decompress(d, in, inSize, out, size, &got);
    libdeflate_free_decompressor(d);
    return r == LIBDEFLATE_SUCCESS && got == size;
#else
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        return false;
    bool ok = true;
    // zlib counts in 32 bits: the stream is fed and drained in pieces.
    const size_t kPiece = size_t(1) << 30;
    size_t inLeft = inSize, outLeft = size;
    z.next_in = const_cast<unsigned char *>(in);
    z.next_out = out;
    int r = Z_OK;
    while (r == Z_OK) {
        if (z.avail_in == 0 && inLeft > 0) {
            z.avail_in = static_cast<uInt>(inLeft < kPiece ? inLeft : kPiece);
            inLeft -= z.avail_in;
        }
        if (z.avail_out == 0 && outLeft > 0) {
            z.avail_out = static_cast<uInt>(outLeft < kPiece ? outLeft : kPiece);
            outLeft -= z.avail_out;
        }
        const uInt before = z.avail_out + z.avail_in;
        r = inflate(&z, Z_NO_FLUSH);
        if (r == Z_BUF_ERROR || (r == Z_OK && z.avail_out + z.avail_in == before))
            ok = false;
    }
    ok = ok && r == Z_STREAM_END && z.avail_out == 0 && outLeft == 0;
    inflateEnd(&z);
    return ok;
#endif
}

// A buffer of BigAllocate's, left uninitialised (a vector's resize would
// walk every byte first), given back when it goes.
class RawBuffer {
public:
    explicit RawBuffer(size_t size)
        : size_(size), data_(static_cast<unsigned char *>(BigAllocate(size)))
    {
        if (data_ == nullptr)
            throw std::bad_alloc();
    }
    ~RawBuffer() { BigFree(data_); }
    RawBuffer(const RawBuffer &) = delete;
    RawBuffer &operator=(const RawBuffer &) = delete;
    unsigned char *data() { return data_; }
    size_t size() const { return size_; }
    unsigned char &operator[](size_t i) { return data_[i]; }

private:
    size_t size_;
    unsigned char *data_;
};

int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Undoes row filter type of row (n bytes, bpp a pixel) against the row
// above (zeros for the first); false for an unknown type.
bool Unfilter(int type, unsigned char *row, const unsigned char *above, size_t n, size_t bpp)
{
    switch (type) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < n; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < n; ++i)
            row[i] = static_cast<unsigned char>(row[i] + above[i]);
        return true;
    case 3:
        for (size_t i = 0; i < bpp; ++i)
            row[i] = static_cast<unsigned char>(row[i] + (above[i] >> 1));
        for (size_t i = bpp; i < n; ++i)
            row[i] = static_cast<unsigned char>(row[i] + ((row[i - bpp] + above[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < bpp; ++i)
            row[i] = static_cast<unsigned char>(row[i] + above[i]);
        for (size_t i = bpp; i < n; ++i)
            row[i] = static_cast<unsigned char>(
                row[i] + Paeth(row[i - bpp], above[i], above[i - bpp]));
        return true;
    default:
        return false;
    }
}

// Undoes a row filtered by the left neighbour (Bpp bytes a pixel) and
// writes it widened to RGBA at out in the same pass, the running pixel held
// in registers; Keep stores the undone row back for the row below.
template <unsigned Bpp, bool Keep>
void UndoSub(unsigned char *row, unsigned char *out, uint32_t width)
{
    uint32_t r = 0, g = 0, b = 0, a = 0;
    for (uint32_t x = 0; x < width; ++x, row += Bpp, out += 4) {
        r = (r + row[0]) & 255;
        g = (g + row[1]) & 255;
        b = (b + row[2]) & 255;
        if (Bpp == 4)
            a = (a + row[3]) & 255;
        if (Keep) {
            row[0] = static_cast<unsigned char>(r);
            row[1] = static_cast<unsigned char>(g);
            row[2] = static_cast<unsigned char>(b);
            if (Bpp == 4)
                row[3] = static_cast<unsigned char>(a);
        }
        out[0] = static_cast<unsigned char>(r);
        out[1] = static_cast<unsigned char>(g);
        out[2] = static_cast<unsigned char>(b);
        out[3] = static_cast<unsigned char>(Bpp == 4 ? a : 255u);
    }
}

} // namespace

bool DecodeCommonPng(const unsigned char *file, size_t size, Picture *picture, unsigned threads,
                     const DecodeHooks *hooks)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 33 || std::memcmp(file, kSignature, 8) != 0 || Word(file + 8) != 13 ||
        std::memcmp(file + 12, "IHDR", 4) != 0)
        return false;
    const unsigned char *h = file + 16;
    const uint32_t width = Word(h), height = Word(h + 4);
    const int depth = h[8], colour = h[9];
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        depth != 8 || (colour != 2 && colour != 6) || h[10] != 0 || h[11] != 0 || h[12] != 0)
        return false;
    const size_t bpp = colour == 6 ? 4 : 3;
    // The chunks: IDAT data gathered (one chunk needs no copy); a colour
    // key, or anything the general decoder treats specially, leaves the file
    // to it.
    BigVector<unsigned char> joined;
    const unsigned char *data = nullptr;
    size_t dataSize = 0;
    int idats = 0;
    bool ended = false;
    for (size_t at = 33; at + 12 <= size && !ended;) {
        const uint32_t length = Word(file + at);
        const unsigned char *type = file + at + 4;
        if (length > size - at - 12)
            return false;
        const unsigned char *body = file + at + 8;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (idats == 1) {
                joined.assign(data, data + dataSize);
                data = nullptr;
            }
            if (idats == 0) {
                data = body;
                dataSize = length;
            } else {
                joined.insert(joined.end(), body, body + length);
            }
            ++idats;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if (std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "CgBI", 4) == 0 ||
                   std::memcmp(type, "PLTE", 4) == 0 || !(type[0] & 0x20)) {
            // A colour key, an unusual variant, or an unknown chunk that
            // must be understood.
            return false;
        }
        at += 12 + static_cast<size_t>(length);
    }
    if (idats == 0 || !ended)
        return false;
    if (idats > 1) {
        data = joined.data();
        dataSize = joined.size();
    }
    const size_t line = static_cast<size_t>(width) * bpp;
    if (static_cast<double>(line + 1) * height > 3.0e9)
        return false;
    RawBuffer raw((line + 1) * height);
    // Inflating is the one serial step: the pages it writes are made
    // beforehand on all threads (the picture's pages are made by the threads
    // that widen the rows into it, while the inflated rows go back).
    BigTouch(raw.data(), raw.size(), threads);
    if (!Inflate(data, dataSize, raw.data(), raw.size()))
        return false;
    for (uint32_t y = 0; y < height; ++y)
        if (raw[(line + 1) * y] > 4)
            return false;   // an unknown row filter
    // From here on the decoding cannot fail: the file's bytes (and a joined
    // copy of them) are not needed any more.
    BigVector<unsigned char>().swap(joined);
    if (hooks != nullptr && hooks->inflated)
        hooks->inflated();
    // Rows filtered without the row above (none, or by the left neighbour)
    // start a stretch that threads can undo apart from the others.
    std::vector<uint32_t> starts;
    const uint32_t want = threads < 1 ? 1 : threads * 4;
    for (uint32_t y = 0; y < height; ++y)
        if (y == 0 || (raw[(line + 1) * y] <= 1 && y >= starts.back() + height / want))
            starts.push_back(y);
    starts.push_back(height);
    picture->width = width;
    picture->height = height;
    picture->rgba.resize(static_cast<size_t>(width) * height * 4);
    const std::vector<unsigned char> zeros(line, 0);
    // On one thread the rows are undone in order and told in steps of
    // kToldRows; on several, once all are done.
    const bool inOrder = threads < 2 || starts.size() == 2;
    const bool tell = hooks != nullptr && static_cast<bool>(hooks->rows);
    constexpr uint32_t kToldRows = 64;
    // The inflated rows a stretch has undone, but the one above the next,
    // go back to the system as it goes (every kReleaseBytes), so that the
    // picture grows as they shrink.
    constexpr size_t kReleaseBytes = size_t(4) << 20;
    ForEachOnThreads(static_cast<unsigned>(starts.size() - 1), threads, [&](unsigned k) {
        size_t released = (line + 1) * starts[k];
        for (uint32_t y = starts[k]; y < starts[k + 1]; ++y) {
            if (tell && inOrder && y % kToldRows == 0 && y > 0)
                hooks->rows(width, height, y);
            const size_t dead = (line + 1) * (y > starts[k] ? y - 1 : y);
            if (dead - released >= kReleaseBytes) {
                BigRelease(&raw[released], dead - released);
                released = dead;
            }
            unsigned char *row = &raw[(line + 1) * y];
            unsigned char *out = &picture->rgba[static_cast<size_t>(y) * width * 4];
            if (row[0] == 1) {
                // A row filtered by its left neighbour is undone while it is
                // widened; stored back only when the row below reads it.
                const bool below = y + 1 < height && raw[(line + 1) * (y + 1)] >= 2;
                if (bpp == 3)
                    (below ? UndoSub<3, true> : UndoSub<3, false>)(row + 1, out, width);
                else
                    (below ? UndoSub<4, true> : UndoSub<4, false>)(row + 1, out, width);
                continue;
            }
            const unsigned char *above = y == 0 ? zeros.data() : &raw[(line + 1) * (y - 1) + 1];
            Unfilter(row[0], row + 1, above, line, bpp);
            const unsigned char *in = row + 1;
            if (bpp == 4) {
                std::memcpy(out, in, line);
            } else {
                for (uint32_t x = 0; x < width; ++x, in += 3, out += 4) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = 255;
                }
            }
        }
    });
    if (tell)
        hooks->rows(width, height, height);
    return true;
}

} // namespace zutool
