// The settings store on POSIX: a folder tree that mirrors the registry.
//
// The store's root folder stands for the machine root of the registry. It is
// /var/lib/zusdk/settings, or the folder named by the environment variable
// ZUSDK_SETTINGS when that is set and not empty (for tests and per-user
// installations). Below it:
//   - every sub-key is a folder, and every value a file "<name>.v" in the
//     folder of its key; the default value is the file ".v";
//   - each name is encoded: ASCII letters are folded to lower case (names are
//     case-insensitive, as in the registry), digits, "_" and "-" stand for
//     themselves, and every other byte becomes "%XX" (two upper-case hex
//     digits). Encoded names thus never hold ".", "/" or "%" unescaped, so no
//     name can reach outside its key's folder, and folders never collide
//     with value files;
//   - empty sub-key names (a leading, trailing or doubled backslash) are
//     skipped;
//   - a value file holds one header line with its type, "REG_SZ",
//     "REG_EXPAND_SZ", "REG_BINARY", "REG_DWORD" or the type's decimal number,
//     followed by the value's bytes; a string is stored with its terminator,
//     but one written by hand without it reads the same.
// A value is written to a temporary file in its key's folder, flushed to the
// disk and renamed over the old file, so readers and a crash see either the
// old value or the new one; the next write into that folder removes what a
// killed writer left behind. Only regular files are read as values. Folders are walked one at a time without
// following symbolic links.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace zu {

namespace {

constexpr char kDefaultRoot[] = "/var/lib/zusdk/settings";
constexpr char kRootVariable[] = "ZUSDK_SETTINGS";
constexpr char kValueSuffix[] = ".v";
constexpr size_t kNameMax = 255;
constexpr size_t kHeaderMax = 32;

const char *StoreRoot()
{
    const char *root = std::getenv(kRootVariable);
    return root != nullptr && *root != '\0' ? root : kDefaultRoot;
}

// Encodes length bytes of name into out (kNameMax + 1 bytes) followed by
// suffix; false when the result is too long for a file name.
bool EncodeName(const char *name, size_t length, const char *suffix, char *out)
{
    static const char kHex[] = "0123456789ABCDEF";
    size_t at = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (at + 3 > kNameMax)
            return false;
        if (c >= 'A' && c <= 'Z') {
            out[at++] = static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            out[at++] = static_cast<char>(c);
        } else {
            out[at++] = '%';
            out[at++] = kHex[c >> 4];
            out[at++] = kHex[c & 15];
        }
    }
    size_t suffixLength = std::strlen(suffix);
    if (at + suffixLength > kNameMax)
        return false;
    std::memcpy(out + at, suffix, suffixLength + 1);
    return true;
}

// Creates the root folder and its parents.
void CreateRoot(const char *root)
{
    char path[4096];
    size_t length = std::strlen(root);
    if (length >= sizeof path)
        return;
    std::memcpy(path, root, length + 1);
    for (size_t i = 1; i <= length; ++i) {
        if (path[i] == '/' || path[i] == '\0') {
            char kept = path[i];
            path[i] = '\0';
            mkdir(path, 0755);
            path[i] = kept;
        }
    }
}

// Opens the folder of keyPath, creating missing folders when create is set;
// -1 when it cannot.
int OpenKey(const char *keyPath, bool create)
{
    const char *root = StoreRoot();
    if (create)
        CreateRoot(root);
    int dir = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const char *cursor = keyPath;
    while (dir >= 0 && *cursor != '\0') {
        const char *end = std::strchr(cursor, '\\');
        size_t length = end != nullptr ? size_t(end - cursor) : std::strlen(cursor);
        if (length != 0) {
            char encoded[kNameMax + 1];
            int next = -1;
            if (EncodeName(cursor, length, "", encoded)) {
                if (create)
                    mkdirat(dir, encoded, 0755);
                next = openat(dir, encoded, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            close(dir);
            dir = next;
        }
        cursor += length;
        if (*cursor == '\\')
            ++cursor;
    }
    return dir;
}

bool ReadAt(int fd, void *data, size_t count, off_t offset)
{
    char *bytes = static_cast<char *>(data);
    while (count > 0) {
        ssize_t got = pread(fd, bytes, count, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        count -= size_t(got);
        offset += got;
    }
    return true;
}

bool WriteAll(int fd, const void *data, size_t count)
{
    const char *bytes = static_cast<const char *>(data);
    while (count > 0) {
        ssize_t done = write(fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        count -= size_t(done);
    }
    return true;
}

void TypeHeader(uint32_t type, char *out, size_t size)
{
    switch (type) {
    case kCfgTypeString: std::snprintf(out, size, "REG_SZ\n"); break;
    case kCfgTypeExpandString: std::snprintf(out, size, "REG_EXPAND_SZ\n"); break;
    case kCfgTypeBinary: std::snprintf(out, size, "REG_BINARY\n"); break;
    case kCfgTypeNumber: std::snprintf(out, size, "REG_DWORD\n"); break;
    default: std::snprintf(out, size, "%u\n", unsigned(type)); break;
    }
}

// Reads the value file open as fd into buffer.
PlatCfgStatus ReadValue(int fd, char *buffer, uint32_t size, uint32_t *bytes)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return PlatCfgStatus::kFailed;
    char header[kHeaderMax + 1] = {};
    size_t headerRoom = info.st_size < off_t(kHeaderMax) ? size_t(info.st_size) : kHeaderMax;
    if (!ReadAt(fd, header, headerRoom, 0))
        return PlatCfgStatus::kFailed;
    char *lineEnd = static_cast<char *>(std::memchr(header, '\n', headerRoom));
    if (lineEnd == nullptr)
        return PlatCfgStatus::kFailed;
    size_t headerLength = size_t(lineEnd - header) + 1;
    *lineEnd = '\0';
    uint64_t count = uint64_t(info.st_size) - headerLength;
    if (count > size)
        return PlatCfgStatus::kTooLong;
    if (std::strcmp(header, "REG_SZ") != 0)
        return PlatCfgStatus::kNotString;
    if (!ReadAt(fd, buffer, size_t(count), off_t(headerLength)))
        return PlatCfgStatus::kFailed;
    *bytes = uint32_t(count);
    return PlatCfgStatus::kOk;
}

// Removes the temporary files "~tmp.PID.N" that writers left in the key's
// folder when they were killed before their rename: the process PID no
// longer exists. Files of live writers are left alone.
void RemoveStaleTemporaries(int dir)
{
    int copy = dup(dir);
    DIR *list = copy >= 0 ? fdopendir(copy) : nullptr;
    if (list == nullptr) {
        if (copy >= 0)
            close(copy);
        return;
    }
    while (dirent *entry = readdir(list)) {
        long pid = 0, number = 0;
        int used = 0;
        if (std::sscanf(entry->d_name, "~tmp.%ld.%ld%n", &pid, &number, &used) != 2 ||
            entry->d_name[used] != '\0' || pid <= 0)
            continue;
        if (kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            unlinkat(dir, entry->d_name, 0);
    }
    closedir(list);
}

}  // namespace

PlatCfgStatus PlatCfgReadBytes(const char *keyPath, const char *valueName, char *buffer,
                               uint32_t size, PlatCfgAccess, uint32_t *count)
{
    int dir = OpenKey(keyPath, false);
    if (dir < 0)
        return PlatCfgStatus::kNoKey;
    char file[kNameMax + 1];
    PlatCfgStatus status = PlatCfgStatus::kNoValue;
    if (EncodeName(valueName, std::strlen(valueName), kValueSuffix, file)) {
        // Non-blocking, so that a FIFO in the store cannot hold the reader;
        // ReadValue reads nothing but regular files.
        int fd = openat(dir, file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            status = ReadValue(fd, buffer, size, count);
            close(fd);
        } else if (errno != ENOENT) {
            status = PlatCfgStatus::kFailed;
        }
    }
    close(dir);
    return status;
}

PlatCfgStatus PlatCfgWriteTyped(const char *keyPath, const char *valueName, uint32_t type,
                                const void *data, uint32_t count)
{
    int dir = OpenKey(keyPath, true);
    if (dir < 0)
        return PlatCfgStatus::kNoKey;
    char file[kNameMax + 1];
    if (!EncodeName(valueName, std::strlen(valueName), kValueSuffix, file)) {
        close(dir);
        return PlatCfgStatus::kFailed;
    }

    RemoveStaleTemporaries(dir);
    // "~" is always encoded in names, so temporary files never collide with
    // keys or values.
    static volatile int32_t counter = 0;
    char temp[64];
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        std::snprintf(temp, sizeof temp, "~tmp.%ld.%ld", long(getpid()),
                      long(PlatAtomicAdd(&counter, 1)));
        fd = openat(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        close(dir);
        return PlatCfgStatus::kFailed;
    }

    char header[kHeaderMax];
    TypeHeader(type, header, sizeof header);
    bool written = WriteAll(fd, header, std::strlen(header)) && WriteAll(fd, data, count) &&
                   fsync(fd) == 0;
    written = close(fd) == 0 && written;
    written = written && renameat(dir, temp, dir, file) == 0;
    if (!written)
        unlinkat(dir, temp, 0);
    close(dir);
    return written ? PlatCfgStatus::kOk : PlatCfgStatus::kFailed;
}

PlatCfgStatus PlatCfgWrite(const char *keyPath, const char *valueName, const char *text)
{
    return PlatCfgWriteTyped(keyPath, valueName, kCfgTypeString, text,
                             static_cast<uint32_t>(std::strlen(text)) + 1);
}

}  // namespace zu
