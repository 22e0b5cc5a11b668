// The host's executable and the path separator on Win32.
#include <windows.h>

#include "platform/platform.h"

namespace zu {

const char kPlatDirSeparator = '\\';

void PlatProcessPath(char *buffer, uint32_t size)
{
    if (size == 0)
        return;
    DWORD length = GetModuleFileNameA(nullptr, buffer, size);
    // Before Vista a cut name is not terminated.
    buffer[length < size ? length : size - 1] = '\0';
}

}  // namespace zu
