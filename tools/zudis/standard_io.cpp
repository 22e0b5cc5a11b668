/*
 * Gives messages a name for "-" and provides a temporary file that is written and read as a whole.
 * The constructor claims a new, empty file and keeps either its path or the reason it failed; an
 * empty path marks the failure for Made and the destructor. Ask Made before using Path, Write or
 * Read, which do not check this themselves.
 */
#include "standard_io.h"

#include <atomic>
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
#else
#include <unistd.h>
#endif

namespace zudis {

std::string InputName(const std::string &path)
{
    return path == "-" ? "standard input" : path;
}

std::string OutputName(const std::string &path)
{
    return path == "-" ? "standard output" : path;
}

ScratchFile::ScratchFile()
{
    std::error_code code;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(code);
    if (code) {
        error_ = "no temporary folder: " + code.message();
        return;
    }
    // Shared by all objects and atomic, so threads making files at once get different names: in
    // process 812, zudis-812-0.tmp, then zudis-812-1.tmp.
    static std::atomic<unsigned> counter{0};
#if defined(_WIN32)
    const long pid = _getpid();
    const int flags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
#else
    const long pid = getpid();
    const int flags = O_WRONLY | O_CREAT | O_EXCL;
#endif
    // A name of this process's own; one left by a killed run is skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "zudis-" + std::to_string(pid) + "-" +
                                 std::to_string(counter++) + ".tmp";
        const std::string path = (folder / name).string();
#if defined(_WIN32)
        const int fd = _open(path.c_str(), flags, _S_IREAD | _S_IWRITE);
#else
        const int fd = open(path.c_str(), flags, 0600);
#endif
        if (fd >= 0) {
#if defined(_WIN32)
            _close(fd);
#else
            close(fd);
#endif
            path_ = path;
            return;
        }
        // Only a name already taken is worth another try; a cause such as a missing permission
        // would meet the next name too.
        if (errno != EEXIST) {
            error_ = "cannot make a temporary file in " + folder.string() + ": " +
                     std::strerror(errno);
            return;
        }
    }
    error_ = "cannot make a temporary file in " + folder.string();
}

ScratchFile::~ScratchFile()
{
    if (!path_.empty())
        std::remove(path_.c_str());
}

bool ScratchFile::Made(std::string *error) const
{
    if (path_.empty())
        *error = error_;
    return !path_.empty();
}

bool ScratchFile::Write(const std::string &bytes, std::string *error) const
{
    std::FILE *f = std::fopen(path_.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It stands
    // before ok so that the file is closed even after a short write.
    if (f != nullptr)
        ok = std::fclose(f) == 0 && ok;
    if (!ok)
        *error = "cannot write the temporary file " + path_ + ": " + std::strerror(errno);
    return ok;
}

bool ScratchFile::Read(std::string *bytes, std::string *error) const
{
    std::FILE *f = std::fopen(path_.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot read the temporary file " + path_ + ": " + std::strerror(errno);
        return false;
    }
    bytes->clear();
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes->append(buffer, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must come
    // before fclose.
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (!ok)
        *error = "cannot read the temporary file " + path_;
    return ok;
}

}  // namespace zudis
