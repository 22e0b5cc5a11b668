// The byte scramble of display type files and the record's format mark.
#include <cstring>

#include "display/display_type.h"

namespace zu {

void ScrambleCopy(void *destination, const void *source, size_t count)
{
    unsigned char *to = static_cast<unsigned char *>(destination);
    const unsigned char *from = static_cast<const unsigned char *>(source);
    for (size_t i = 0; i < count; ++i)
        to[i] = static_cast<unsigned char>(from[i] ^ kDisplayScrambleMask);
}

bool DisplayTypeMagicValid(const DisplayType *type)
{
    // The mark and its terminator; the 16-byte field may hold anything after.
    static_assert(sizeof ZU_DISPLAY_MAGIC <= sizeof type->magic, "magic fits");
    return type != nullptr &&
           std::memcmp(type->magic, ZU_DISPLAY_MAGIC, sizeof ZU_DISPLAY_MAGIC) == 0;
}

}  // namespace zu
