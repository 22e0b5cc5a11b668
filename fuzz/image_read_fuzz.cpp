// The tools' image reader on arbitrary file contents (PNG and JPEG). Besides
// memory errors and undefined behaviour it checks what a read promises: a
// success gives a picture of the size it claims, within the limits, with
// four bytes a pixel; a failure always says why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image_io.h"

namespace {

// Small enough that each input decodes quickly.
constexpr double kMaxPixels = 1 << 20;

void Fail(const char *what)
{
    std::fprintf(stderr, "image_read_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zutool::Picture picture;
    std::string error;
    if (zutool::DecodeImage(data, size, kMaxPixels, &picture, &error)) {
        if (picture.width == 0 || picture.height == 0 ||
            static_cast<double>(picture.width) * picture.height > kMaxPixels)
            Fail("a picture outside the limits was read");
        if (picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4)
            Fail("the pixels do not fill the picture");
    } else if (error.empty() || error.back() == ' ') {
        Fail("a refusal without its reason");
    }
    return 0;
}
