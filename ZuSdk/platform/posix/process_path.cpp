// The host's executable and the path separator on POSIX.
#include <unistd.h>

#include "platform/platform.h"

namespace zu {

const char kPlatDirSeparator = '/';

void PlatProcessPath(char *buffer, uint32_t size)
{
    if (size == 0)
        return;
    ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
    buffer[length > 0 ? length : 0] = '\0';
}

}  // namespace zu
