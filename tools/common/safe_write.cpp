/*
 * Puts new content in place by way of a sibling temporary file. ReplaceContent resolves links,
 * creates the temporary file, lets the fill callback write it by path, then flushes and renames
 * it; ReplaceContentWith supplies WriteBytes as that callback. The small wrappers at the top give
 * Windows and POSIX calls one shape, so the steps below them need no platform branches.
 */
#include "safe_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zutool {
namespace {

std::string SystemReason(int code) { return std::strerror(code); }

#if defined(_WIN32)
// Exclusive creation fails with EEXIST on a taken name, which ReplaceContent relies on to try the
// next one.
int OpenNew(const char *path) { return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE); }
int OpenExisting(const char *path) { return _open(path, _O_WRONLY | _O_BINARY); }
// Opened for writing too, because _commit needs a writable descriptor; fsync on the POSIX side
// accepts a read-only one.
int OpenForFlush(const char *path) { return _open(path, _O_RDWR | _O_BINARY); }
int Flush(int fd) { return _commit(fd); }
int Close(int fd) { return _close(fd); }
long ProcessId() { return _getpid(); }
int WriteSome(int fd, const unsigned char *data, size_t count)
{
    // _write returns an int, so a piece is capped at 1 GiB to keep the count positive; 2.5 GiB
    // goes out in at least three calls.
    unsigned chunk = count > (1u << 30) ? (1u << 30) : static_cast<unsigned>(count);
    return _write(fd, data, chunk);
}
bool RenameOver(const std::string &from, const std::string &to, std::string *reason)
{
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *reason = "Windows error " + std::to_string(GetLastError());
    return false;
}
// False for an existing folder entry that is no plain file: a device name
// such as NUL has none.
bool IsReplaceable(const std::string &path)
{
    // A path without attributes usually does not exist yet, and counts as replaceable so that a
    // new file also goes through the temporary one.
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}
#else
int OpenNew(const char *path) { return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
int OpenExisting(const char *path) { return open(path, O_WRONLY | O_CLOEXEC); }
int OpenForFlush(const char *path) { return open(path, O_RDONLY | O_CLOEXEC); }
int Flush(int fd) { return fsync(fd); }
int Close(int fd) { return close(fd); }
long ProcessId() { return static_cast<long>(getpid()); }
ssize_t WriteSome(int fd, const unsigned char *data, size_t count) { return write(fd, data, count); }
bool RenameOver(const std::string &from, const std::string &to, std::string *reason)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    *reason = SystemReason(errno);
    return false;
}
// False for an existing path that is no regular file (nor a link to one).
bool IsReplaceable(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}
#endif

// The file a symbolic link names, or path itself.
std::string Resolved(const std::string &path)
{
    // Renaming over a link would replace the link itself, so the caller works on the file behind
    // it. If resolving fails, the path is used unchanged.
    std::error_code code;
    if (!std::filesystem::is_symlink(path, code))
        return path;
    std::filesystem::path target = std::filesystem::weakly_canonical(path, code);
    return code ? path : target.string();
}

} // namespace

bool WriteBytes(const std::string &path, const std::vector<unsigned char> &bytes,
                std::string *error)
{
    // Neither creates nor truncates: the file must exist, and bytes past the new content would
    // stay, so ReplaceContent passes an empty one.
    int fd = OpenExisting(path.c_str());
    if (fd < 0) {
        *error = "cannot open: " + SystemReason(errno);
        return false;
    }
    const unsigned char *data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        auto done = WriteSome(fd, data, left);
        if (done < 0 && errno == EINTR)
            continue;
        // A write that accepts nothing sets no errno, so zero is reported as a full disk; this
        // also keeps the loop from spinning.
        if (done <= 0) {
            *error = "write failed: " + SystemReason(done < 0 ? errno : ENOSPC);
            Close(fd);
            return false;
        }
        data += done;
        left -= static_cast<size_t>(done);
    }
    // Some file systems report a delayed write error only on close.
    if (Close(fd) != 0) {
        *error = "write failed: " + SystemReason(errno);
        return false;
    }
    return true;
}

bool ReplaceContent(const std::string &path,
                 const std::function<bool(const std::string &target, std::string *error)> &fill,
                 std::string *error)
{
    const std::string target = Resolved(path);
    if (!IsReplaceable(target))
        return fill(target, error);

    // A name of this process's own in the target's folder.
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // For target out.png, process 412 and counter 0 this gives out.png.412.0.tmp; staying in
        // the same folder keeps the rename within one file system.
        temp = target + "." + std::to_string(ProcessId()) + "." + std::to_string(counter++) + ".tmp";
        fd = OpenNew(temp.c_str());
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = "cannot create a file beside it: " + SystemReason(errno);
        return false;
    }
    Close(fd);
    bool ok = fill(temp, error);
    if (ok) {
        // Flushing must come before the rename, or a crash could leave the final name on
        // incomplete data.
        fd = OpenForFlush(temp.c_str());
        ok = fd >= 0 && Flush(fd) == 0;
        if (!ok)
            *error = "cannot flush it to the disk: " + SystemReason(errno);
        // The descriptor is closed even after a failed flush, but the first error is the one kept.
        if (fd >= 0 && Close(fd) != 0 && ok) {
            *error = "cannot flush it to the disk: " + SystemReason(errno);
            ok = false;
        }
    }
    std::string reason;
    if (ok && !RenameOver(temp, target, &reason)) {
        *error = "cannot put it in place: " + reason;
        ok = false;
    }
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

bool ReplaceContentWith(const std::string &path, const std::vector<unsigned char> &bytes,
                     std::string *error)
{
    return ReplaceContent(path, [&](const std::string &target, std::string *reason) {
        return WriteBytes(target, bytes, reason);
    }, error);
}

bool SameFile(const std::string &a, const std::string &b)
{
    std::error_code code;
    // A missing file sets the error code and so compares as different.
    return std::filesystem::equivalent(a, b, code) && !code;
}

} // namespace zutool
