// Decoding the commonest PNG files without the general decoder: 8-bit RGB
// or RGBA, not interlaced, no transparent colour key. Their pixels come out
// exactly as the general decoder gives them (inflating is exact, the row
// filters are fixed arithmetic), several times faster, straight into the
// picture's memory.
#pragma once

#include <cstddef>

#include "image_io.h"

namespace zutool {

// Decodes the PNG file's bytes into *picture (8-bit RGBA) when it is of
// that kind and intact, up to threads threads undoing the row filters; false,
// with *picture untouched, for any other file (another kind, damage of any
// sort), which the general decoder then reads. hooks (optional) hear when
// the file's bytes are no longer read and as the picture's rows become final.
bool DecodeCommonPng(const unsigned char *file, size_t size, Picture *picture,
                     unsigned threads = 1, const DecodeHooks *hooks = nullptr);

} // namespace zutool
