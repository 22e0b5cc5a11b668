#include "image_check.h"

#include <cstring>

#if defined(ZUTOOL_LIBDEFLATE)
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

namespace zutool {
namespace {

// The CRC of a chunk's type and data: libdeflate's where it is there (several
// times faster on large image data), zlib's otherwise; the same number.
unsigned long ChunkCrc(const unsigned char *p, size_t n)
{
#if defined(ZUTOOL_LIBDEFLATE)
    return libdeflate_crc32(0, p, n);
#else
    return crc32(crc32(0L, Z_NULL, 0), p, static_cast<uInt>(n));
#endif
}

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

unsigned long Word(const unsigned char *p)
{
    return static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
           static_cast<unsigned long>(p[2]) << 8 | static_cast<unsigned long>(p[3]);
}

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The chunk type as text for a message, with bytes that are no letters shown
// by their numbers.
std::string TypeText(const unsigned char *type)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (IsLetter(type[i])) {
            text += static_cast<char>(type[i]);
        } else {
            text += "\\x";
            const char *digits = "0123456789abcdef";
            text += digits[type[i] >> 4];
            text += digits[type[i] & 15];
        }
    }
    return text;
}

} // namespace

bool IsPngSignature(const unsigned char *bytes, size_t size)
{
    return size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

bool CheckPngChunks(const unsigned char *bytes, size_t size,
                    std::vector<unsigned char> *decodable, std::string *reason)
{
    decodable->clear();
    std::vector<size_t> empty;   // offsets of IDAT chunks without data
    size_t at = sizeof kSignature;
    for (unsigned number = 1;; ++number) {
        if (size - at < 12) {
            *reason = "the file ends inside chunk " + std::to_string(number) +
                      " (cut short or damaged)";
            return false;
        }
        const unsigned long length = Word(bytes + at);
        const unsigned char *type = bytes + at + 4;
        if (length > 0x7FFFFFFFul || length > size - at - 12) {
            *reason = "chunk " + std::to_string(number) + " (" + TypeText(type) +
                      ") runs past the end of the file (cut short or damaged)";
            return false;
        }
        if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3])) {
            *reason = "chunk " + std::to_string(number) + " has the type '" + TypeText(type) +
                      "', which is not four letters (the file is damaged)";
            return false;
        }
        const unsigned long crc = ChunkCrc(type, length + 4);
        if (crc != Word(type + 4 + length)) {
            *reason = "chunk " + std::to_string(number) + " (" + TypeText(type) +
                      ") fails its CRC check (the file is damaged)";
            return false;
        }
        if (length == 0 && std::memcmp(type, "IDAT", 4) == 0)
            empty.push_back(at);
        at += 12 + length;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
    }
    if (!empty.empty()) {
        decodable->reserve(size - 12 * empty.size());
        size_t from = 0;
        for (size_t skip : empty) {
            decodable->insert(decodable->end(), bytes + from, bytes + skip);
            from = skip + 12;
        }
        decodable->insert(decodable->end(), bytes + from, bytes + size);
    }
    return true;
}

bool CheckJpegTables(const unsigned char *bytes, size_t size, std::string *reason)
{
    // Bytes past the end read as 0, as the decoder reads them.
    auto byte = [&](size_t at) -> unsigned { return at < size ? bytes[at] : 0u; };
    // Huffman tables defined so far, DC and AC, numbers 0 to 3: the decoder
    // does not clear its tables, so a scan must not use one left undefined.
    bool defined[2][4] = {};
    bool progressive = false;
    size_t at = 0;
    while (at < size) {
        if (bytes[at] != 0xFF) {
            ++at;   // entropy-coded data, or bytes the decoder skips
            continue;
        }
        size_t next = at + 1;
        while (next < size && bytes[next] == 0xFF)
            ++next;   // fill bytes
        if (next >= size)
            break;
        const unsigned marker = bytes[next];
        at = next + 1;
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01)
            continue;   // a stuffed byte, a restart or a marker without a segment
        if (marker == 0xD9)
            break;      // end of image
        const size_t length = byte(at) << 8 | byte(at + 1);
        if (marker == 0xC2)
            progressive = true;
        if (marker == 0xC4) {
            // The decoder reads tables while the segment has bytes left, each
            // its class and number, 16 counts and as many codes as they add to.
            long left = static_cast<long>(length) - 2;
            size_t table = at + 2;
            while (left > 0) {
                const unsigned kind = byte(table) >> 4, number = byte(table) & 15;
                unsigned codes = 0;
                for (size_t i = 1; i <= 16; ++i)
                    codes += byte(table + i);
                if (codes > 256) {
                    *reason = "a Huffman table holds " + std::to_string(codes) +
                              " codes, more than 256 (the file is damaged)";
                    return false;
                }
                if (kind <= 1 && number <= 3)
                    defined[kind][number] = true;
                left -= 17 + static_cast<long>(codes);
                table += 17 + codes;
            }
        }
        if (marker == 0xDA) {
            // Which tables the scan decodes with: a sequential scan both of
            // each component's; a progressive first DC scan the DC table, an
            // AC scan the AC table, a DC refinement none.
            const unsigned components = byte(at + 2);
            const size_t after = at + 3 + 2 * static_cast<size_t>(components);
            const unsigned start = byte(after), approximation = byte(after + 2) >> 4;
            const bool dc = !progressive || (start == 0 && approximation == 0);
            const bool ac = !progressive || start != 0;
            for (unsigned c = 0; c < components && c < 4; ++c) {
                const unsigned tables = byte(at + 4 + 2 * c);
                const unsigned dcTable = tables >> 4, acTable = tables & 15;
                if ((dc && dcTable <= 3 && !defined[0][dcTable]) ||
                    (ac && acTable <= 3 && !defined[1][acTable])) {
                    *reason = "a scan uses a Huffman table that the file does not define "
                              "(the file is damaged)";
                    return false;
                }
            }
        }
        // The segment's bytes are skipped; a start of scan is followed by
        // entropy-coded data, which the loop walks byte by byte.
        if (length < 2)
            break;
        at += length;
    }
    return true;
}

} // namespace zutool
