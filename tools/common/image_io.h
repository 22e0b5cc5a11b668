// Reading images (PNG and JPEG) and writing PNG pictures, the same way
// on every build: one decoder (stb_image) compiled into the tools, beside
// which the commonest PNG files are decoded to the same pixels by a faster
// reader (png_read.h), and a PNG writer on zlib.
#pragma once

#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "big_buffer.h"
#include "safe_write.h"

namespace zutool {

// Texts a PNG file carries (tEXt chunks): keyword and Latin-1 text.
using PictureText = std::vector<std::pair<std::string, std::string>>;

// An 8-bit RGBA picture, rows top to bottom, 4 bytes a pixel, no padding,
// and the texts read with it or to be written with it.
struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    BigVector<unsigned char> rgba;
    BigVector<uint16_t> rgba16;   // instead of rgba: a 16-bit image read with its 16 bits
    PictureText text;
};

// What a reader that uses a picture while it is decoded is told. rows is
// called with the picture's size and the number of its rows, from the top,
// that are final (more each time) once the picture's pixel buffer has its
// final place; it may not be called at all before the decoding returns.
// inflated is called once the file's bytes are no longer read, so that they
// can be given back early.
struct DecodeHooks {
    std::function<void(unsigned width, unsigned height, unsigned rows)> rows;
    std::function<void()> inflated;
};

// The text of keyword in text; empty when there is none.
std::string FindText(const PictureText &text, const std::string &keyword);

// The widest and tallest image read.
constexpr unsigned kMaxImageSide = 32768;

// Reads only the size that the image file at path claims, without decoding
// it (a JPEG's upright size by its EXIF orientation). On failure returns
// false with the reason in *error: "cannot open: <system reason>" when the
// file cannot be opened, "not a readable PNG or JPEG image: <reason>" for
// any other fault (a damaged PNG file among them), or "W x H pixels is too
// large".
bool ReadImageSize(const std::string &path, unsigned *width, unsigned *height,
                   std::string *error);

// True when path is a PNG file of 16 bits a channel (by its header).
bool IsSixteenBitPng(const std::string &path);

// Reads the PNG or JPEG file at path (any colour type; a JPEG turned upright
// by its EXIF orientation) into *picture as
// 8-bit RGBA (16-bit channels keep their high byte), or with keep16 a 16-bit
// PNG as 16-bit RGBA into rgba16, refusing any image that
// claims more than maxPixels before memory is taken for it. Errors as for
// ReadImageSize. A path of "-" reads the image from standard input. A PNG
// file's text chunks (tEXt) are kept in the picture's text. Up to threads
// threads may share the decoding. rows (optional) is told of the rows that
// are final while the decoding goes on (DecodeHooks); on failure the picture's
// buffers stay where they were, so a reader of those rows is never left
// with freed memory.
bool ReadImage(const std::string &path, double maxPixels, Picture *picture, std::string *error,
               bool keep16 = false, unsigned threads = 1,
               const std::function<void(unsigned, unsigned, unsigned)> &rows = {});

// Decodes the bytes of a PNG or JPEG file into *picture as ReadImage does.
// A PNG file's chunks are checked first (every CRC), so a damaged file is
// refused. Errors as for ReadImage.
bool DecodeImage(const unsigned char *bytes, size_t size, double maxPixels, Picture *picture,
                 std::string *error);

// The picture as an 8-bit RGB PNG file's bytes (alpha is dropped), with its
// texts as tEXt chunks before the image data (keywords of 1 to 79
// characters; others are left out), made by
// up to threads threads; the same bytes for any number of them. Empty when
// it cannot be encoded.
std::vector<unsigned char> EncodePngRgb(const Picture &picture, unsigned threads = 1);

// Makes row y of a picture as a PNG scan line's bytes after the filter byte.
using PngRowMaker = std::function<void(unsigned y, unsigned char *out)>;
struct PngPiece;

// The RGB PNG file of width x height pixels and depth bits a channel that
// EncodePngRgb makes (the same bytes), deflated piece by piece as the rows
// become ready: pieces of PieceRows() rows, which threads may deflate in any
// order and at the same time; piece 0 decides how the others are deflated,
// so a thread with another piece waits in Deflate until piece 0 is done.
class PngPieces {
public:
    PngPieces(unsigned width, unsigned height, unsigned depth);
    ~PngPieces();
    PngPieces(const PngPieces &) = delete;
    PngPieces &operator=(const PngPieces &) = delete;

    static unsigned PieceRows();
    // 0 when the picture cannot be encoded.
    unsigned Count() const;
    // Deflates piece k of the rows makeRow makes.
    void Deflate(unsigned k, const PngRowMaker &makeRow);
    // Gives up: threads waiting in Deflate return, and File gives nothing.
    void Abandon();
    // The file, once every piece is deflated, with text as in EncodePngRgb;
    // empty when it cannot be encoded.
    std::vector<unsigned char> File(const PictureText &text, unsigned threads);
    // Writes that file to path as WriteEncoded does, straight from the
    // pieces.
    bool Write(const std::string &path, const PictureText &text, std::string *error);

private:
    bool Layout(const PictureText &text, std::vector<unsigned char> *head,
                std::vector<unsigned char> *tail) const;

    unsigned width_, height_, depth_;
    size_t line_;
    std::vector<PngPiece> pieces_;
    std::mutex lock_;
    std::condition_variable decided_;
    int level_ = -1;
    bool abandoned_ = false;
};

// The same for a 16-bit RGBA picture (alpha dropped) as a 16-bit RGB PNG.
std::vector<unsigned char> EncodePngRgb16(unsigned width, unsigned height, const uint16_t *rgba,
                                          const PictureText &text, unsigned threads = 1);

// The picture as JPEG bytes at quality 1 to 100 (alpha dropped); empty when
// it cannot be encoded (either side above 65535 pixels).
std::vector<unsigned char> EncodeJpeg(const Picture &picture, int quality);

// Writes encoded bytes to path, replacing an older file only after the new
// one is complete ("-": standard output). On failure returns false with the
// reason in *error, and an older file is kept.
bool WriteEncoded(const std::string &path, const std::vector<unsigned char> &bytes,
                  std::string *error);

// WriteEncoded for a file's content in parts, one after the other.
bool WriteParts(const std::string &path, const std::vector<WrittenPart> &parts,
                std::string *error);

// Writes picture to path as an 8-bit RGB PNG, replacing an older file only
// after the new one is complete ("-": standard output). On failure returns
// false with the reason in *error, and an older file is kept.
bool WritePngRgb(const std::string &path, const Picture &picture, std::string *error,
                 unsigned threads = 1);

} // namespace zutool
