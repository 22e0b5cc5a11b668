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
#include <signal.h>
#include <unistd.h>
#endif

namespace zutool {
namespace {

std::string SystemReason(int code) { return std::strerror(code); }

#if defined(_WIN32)
int OpenNew(const char *path) { return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE); }
int OpenExisting(const char *path) { return _open(path, _O_WRONLY | _O_BINARY); }
int OpenForFlush(const char *path) { return _open(path, _O_RDWR | _O_BINARY); }
int Flush(int fd) { return _commit(fd); }
int Close(int fd) { return _close(fd); }
long ProcessId() { return _getpid(); }
int WriteSome(int fd, const unsigned char *data, size_t count)
{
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
// False for an existing name that is no disk file: a device such as NUL
// (whatever its folder or extension) or a pipe is written to directly.
bool IsReplaceable(const std::string &path)
{
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return true;
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return disk;
}
bool ProcessIsGone(long pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return gone;
}
// Windows keeps a file's rights in its folder's inheritance: nothing to copy.
void KeepMode(const std::string &, const std::string &) {}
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
bool ProcessIsGone(long pid) { return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }
// The replaced file keeps its permission bits (a private 0600 file stays
// private); a new file gets the default ones.
void KeepMode(const std::string &from, const std::string &temp)
{
    struct stat info;
    if (stat(from.c_str(), &info) == 0)
        chmod(temp.c_str(), info.st_mode & 07777);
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

// Temporary files are named ".zutmp.<pid>.<n>" in the target's folder: short,
// so a target name of any legal length leaves room for them, never a device
// name, and recognisable, so a later write can remove those that a killed
// process left behind.
const char kTempPrefix[] = ".zutmp.";

std::string FolderPrefix(const std::string &path)
{
    const size_t cut = path.find_last_of(
#if defined(_WIN32)
        "\\/:"
#else
        "/"
#endif
    );
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Removes the temporary files of processes that no longer run from folder
// (a prefix ending in a separator, or empty for the working folder).
void RemoveStaleTemporaries(const std::string &folder)
{
    std::error_code code;
    std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, code);
    for (; !code && entries != std::filesystem::directory_iterator(); entries.increment(code)) {
        const std::string name = entries->path().filename().string();
        long pid = 0;
        unsigned long number = 0;
        int used = 0;
        if (name.compare(0, sizeof kTempPrefix - 1, kTempPrefix) != 0 ||
            std::sscanf(name.c_str() + sizeof kTempPrefix - 1, "%ld.%lu%n", &pid, &number,
                        &used) != 2 ||
            name.size() != sizeof kTempPrefix - 1 + static_cast<size_t>(used) || pid <= 0 ||
            pid == ProcessId() || !ProcessIsGone(pid))
            continue;
        std::error_code ignored;
        if (entries->is_regular_file(ignored))
            std::filesystem::remove(entries->path(), ignored);
    }
}

} // namespace

bool WriteBytes(const std::string &path, const std::vector<unsigned char> &bytes,
                std::string *error)
{
    return WriteBytes(path, {{bytes.data(), bytes.size()}}, error);
}

bool WriteBytes(const std::string &path, const std::vector<WrittenPart> &parts,
                std::string *error)
{
    int fd = OpenExisting(path.c_str());
    if (fd < 0) {
        *error = "cannot open: " + SystemReason(errno);
        return false;
    }
    for (const WrittenPart &part : parts) {
        const unsigned char *data = part.data;
        size_t left = part.size;
        while (left > 0) {
            auto done = WriteSome(fd, data, left);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                *error = "write failed: " + SystemReason(done < 0 ? errno : ENOSPC);
                Close(fd);
                return false;
            }
            data += done;
            left -= static_cast<size_t>(done);
        }
    }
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
    const std::string folder = FolderPrefix(target);
    RemoveStaleTemporaries(folder);
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = folder + kTempPrefix + std::to_string(ProcessId()) + "." + std::to_string(counter++);
        fd = OpenNew(temp.c_str());
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = "cannot create a file beside it: " + SystemReason(errno);
        return false;
    }
    Close(fd);
    KeepMode(target, temp);
    bool ok = fill(temp, error);
    if (ok) {
        fd = OpenForFlush(temp.c_str());
        ok = fd >= 0 && Flush(fd) == 0;
        if (!ok)
            *error = "cannot flush it to the disk: " + SystemReason(errno);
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

bool ReplaceContentWithParts(const std::string &path, const std::vector<WrittenPart> &parts,
                             std::string *error)
{
    return ReplaceContent(path, [&](const std::string &target, std::string *reason) {
        return WriteBytes(target, parts, reason);
    }, error);
}

bool SameFile(const std::string &a, const std::string &b)
{
    std::error_code code;
    // A missing file sets the error code and so compares as different.
    return std::filesystem::equivalent(a, b, code) && !code;
}

} // namespace zutool
