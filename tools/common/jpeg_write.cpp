// Writing JPEG pictures through the header-only stb_image_write, compiled in
// here (its functions kept private to this file) so every build writes the
// same bytes.
#include "image_io.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace zutool {
namespace {

void Append(void *context, void *data, int size)
{
    auto *bytes = static_cast<std::vector<unsigned char> *>(context);
    const unsigned char *p = static_cast<const unsigned char *>(data);
    bytes->insert(bytes->end(), p, p + size);
}

} // namespace

std::vector<unsigned char> EncodeJpeg(const Picture &picture, int quality)
{
    std::vector<unsigned char> bytes;
    if (picture.width == 0 || picture.height == 0 || picture.width > 65535 ||
        picture.height > 65535)
        return bytes;
    // Alpha is dropped: the encoder gets an RGB copy.
    std::vector<unsigned char> rgb(static_cast<size_t>(picture.width) * picture.height * 3);
    for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
        rgb[j] = picture.rgba[i];
        rgb[j + 1] = picture.rgba[i + 1];
        rgb[j + 2] = picture.rgba[i + 2];
    }
    if (!stbi_write_jpg_to_func(Append, &bytes, static_cast<int>(picture.width),
                                static_cast<int>(picture.height), 3, rgb.data(), quality))
        bytes.clear();
    return bytes;
}

} // namespace zutool
