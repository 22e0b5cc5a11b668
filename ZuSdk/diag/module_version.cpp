// The file version of a loaded module, read from its version resource.
#include <cstdint>

#include "diag/bounded_text.h"
#include "platform/platform.h"

namespace zu {

namespace {

// "VS_VERSION_INFO" in UTF-16 little-endian with its terminating zero.
const unsigned char kVersionKey[32] = {
    'V', 0, 'S', 0, '_', 0, 'V', 0, 'E', 0, 'R', 0, 'S', 0, 'I', 0,
    'O', 0, 'N', 0, '_', 0, 'I', 0, 'N', 0, 'F', 0, 'O', 0, 0,   0,
};
// The fixed-file-information signature 0xFEEF04BD as stored.
const unsigned char kFixedInfoSignature[4] = {0xBD, 0x04, 0xEF, 0xFE};

uint32_t ReadLittle32(const unsigned char *bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

}  // namespace

void ModuleVersionAppend(char **cursor, char *end, const char *module)
{
    if (module == nullptr || *module == '\0')
        return;
    size_t size = 0;
    const unsigned char *resource =
        static_cast<const unsigned char *>(PlatModuleVersionResource(module, &size));
    if (resource == nullptr)
        return;

    size_t keyArea = size < 99 ? size : 99;
    const unsigned char *key =
        ByteSearch(resource, keyArea, kVersionKey, sizeof kVersionKey);
    if (key == nullptr)
        return;
    size_t left = size - static_cast<size_t>(key - resource);
    const unsigned char *fixed =
        ByteSearch(key, left < 10 ? left : 10, kFixedInfoSignature, sizeof kFixedInfoSignature);
    // Behind the signature: structure version, then the two version halves.
    if (fixed == nullptr || static_cast<size_t>(fixed - resource) + 12 > size)
        return;
    uint32_t high = ReadLittle32(fixed + 4);
    uint32_t low = ReadLittle32(fixed + 8);
    BoundedAppend(cursor, end, "(%d.%d.%d.%d)", int(high >> 16), int(high & 0xFFFF),
                  int(low >> 16), int(low & 0xFFFF));
}

}  // namespace zu
