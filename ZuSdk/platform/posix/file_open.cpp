// Opening regular files without waiting on FIFOs: the file is opened
// non-blocking, checked with fstat, and only then made blocking again. The
// log file is also never reached through a final symbolic link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

namespace zu {
namespace {

// The stream of a file opened non-blocking, once it is known to be a regular
// file and blocking again; null (and the descriptor closed) otherwise.
std::FILE *RegularStream(int fd, const char *mode)
{
    if (fd < 0)
        return nullptr;
    struct stat info;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE *file = fdopen(fd, mode);
    if (file == nullptr)
        close(fd);
    return file;
}

}  // namespace

std::FILE *PlatOpenRegularFile(const char *path)
{
    return RegularStream(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC), "rb");
}

std::FILE *PlatOpenLogFile(const char *path)
{
    // O_NOFOLLOW refuses a final symbolic link; O_NONBLOCK keeps the open
    // itself from waiting on a FIFO, which fstat then refuses.
    return RegularStream(
        open(path, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666), "a+");
}

}  // namespace zu
