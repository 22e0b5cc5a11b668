// Checks of image files made before their pixels are decoded: a damaged PNG
// file is refused rather than decoded into a wrong picture, and a JPEG file
// whose tables the decoder would overrun is refused before it reads them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zutool {

// True when bytes start with the PNG signature.
bool IsPngSignature(const unsigned char *bytes, size_t size);

// Walks the chunks of a PNG file (bytes start with the signature) up to its
// IEND chunk: each must lie inside the file, have a type of four ASCII
// letters and a matching CRC. False, with the reason in *reason, for the
// first chunk that does not. A valid file may hold IDAT chunks without data,
// which the decoder cannot take: then *decodable receives the file without
// them; otherwise it is left empty and the file can be decoded as it is.
bool CheckPngChunks(const unsigned char *bytes, size_t size,
                    std::vector<unsigned char> *decodable, std::string *reason);

// Walks the markers of what may be a JPEG file (the decoder also takes one
// that starts with fill bytes), the entropy-coded data between them
// included, as the decoder finds them, and checks the Huffman tables: each
// holds at most 256 codes, and every scan's tables are defined before it.
// False, with the reason in *reason, for the first fault; true for anything
// else, a file of another kind too.
bool CheckJpegTables(const unsigned char *bytes, size_t size, std::string *reason);

} // namespace zutool
