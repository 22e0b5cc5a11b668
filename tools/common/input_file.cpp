/*
 * Turns a path into a C stream only when it leads to a regular file. Each platform has its own
 * Open behind the two public functions, and both give the same two texts for a folder and for a
 * pipe or device. The deciding type test is made on what was opened, not on the path, so the file
 * tested is the file read.
 */
#include "input_file.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zutool {
namespace {

const char kFolder[] = "it is a folder";
const char kNotRegular[] = "it is not a regular file (a FIFO or a device)";

#if defined(_WIN32)
// Common faults are mapped to errno texts so that they read as the C library words them; other
// codes keep their number.
std::string WindowsReason(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return std::strerror(EACCES);
    default: return "Windows error " + std::to_string(code);
    }
}

// A disk file's handle, so that a named pipe or a device is never read.
std::FILE *Open(const std::string &path, std::string *error)
{
    // Asked first because CreateFileA refuses a folder as access denied, which would hide the real
    // reason.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *error = kFolder;
        return nullptr;
    }
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = WindowsReason(GetLastError());
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        *error = kNotRegular;
        return nullptr;
    }
    // From here the descriptor owns the handle, so a later failure closes only fd.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        *error = std::strerror(errno);
        return nullptr;
    }
    std::FILE *file = _fdopen(fd, "rb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        _close(fd);
    }
    return file;
}
#else
// Opened without waiting, checked, and only then made blocking again.
std::FILE *Open(const std::string &path, std::string *error)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could
    // refuse it.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == EISDIR ? kFolder : std::strerror(errno);
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = S_ISDIR(info.st_mode) ? kFolder : kNotRegular;
        close(fd);
        return nullptr;
    }
    // Only O_NONBLOCK is cleared, and a failed fcntl leaves file null, so it shares the cleanup
    // below with a failed fdopen.
    int flags = fcntl(fd, F_GETFL);
    std::FILE *file = nullptr;
    if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        file = fdopen(fd, "rb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        close(fd);
    }
    return file;
}
#endif

} // namespace

std::FILE *OpenInputFile(const std::string &path, std::string *error)
{
    return Open(path, error);
}

bool CheckInputFile(const std::string &path, std::string *error)
{
    std::FILE *file = Open(path, error);
    if (file != nullptr)
        std::fclose(file);
    return file != nullptr;
}

} // namespace zutool
