// Reading a string setting as a terminated text, the same for every store.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace zu {

// Reads a string value into buffer (size bytes) as a terminated text. A
// value stored without its terminator still reads as a terminated text when
// there is room for one; kTooLong when there is not. On any other status
// the buffer's content is unspecified.
PlatCfgStatus CfgReadText(const char *keyPath, const char *valueName, char *buffer,
                          uint32_t size, PlatCfgAccess access);

}  // namespace zu
