// File search on POSIX: the directory is read and each name is matched
// against the pattern's last component with fnmatch; only regular files (and
// links to them) count.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstring>
#include <new>

#include "platform/platform.h"

namespace zu {

struct PlatFileSearch {
    DIR *directory;
    char pattern[256];   // the wildcard name
};

namespace {

// A regular file, or a link to one.
bool IsRegular(PlatFileSearch *search, const char *name)
{
    struct stat info;
    return fstatat(dirfd(search->directory), name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

bool NextMatch(PlatFileSearch *search, const char **name)
{
    while (dirent *entry = readdir(search->directory)) {
        if (fnmatch(search->pattern, entry->d_name, 0) == 0 && IsRegular(search, entry->d_name)) {
            *name = entry->d_name;
            return true;
        }
    }
    return false;
}

}  // namespace

PlatFileSearch *PlatFindFirst(const char *pattern, const char **name)
{
    const char *separator = std::strrchr(pattern, '/');
    if (separator == nullptr || std::strlen(separator + 1) >= sizeof PlatFileSearch::pattern)
        return nullptr;
    // The directory is the text before the separator; "/x" names the root.
    size_t length = static_cast<size_t>(separator - pattern);
    char *directory = new (std::nothrow) char[length + 2];
    if (directory == nullptr)
        return nullptr;
    if (length == 0) {
        std::strcpy(directory, "/");
    } else {
        std::memcpy(directory, pattern, length);
        directory[length] = '\0';
    }

    PlatFileSearch *search = new (std::nothrow) PlatFileSearch;
    if (search != nullptr) {
        search->directory = opendir(directory);
        std::strcpy(search->pattern, separator + 1);
    }
    delete[] directory;
    if (search == nullptr)
        return nullptr;
    if (search->directory == nullptr || !NextMatch(search, name)) {
        PlatFindClose(search);
        return nullptr;
    }
    return search;
}

bool PlatFindNext(PlatFileSearch *search, const char **name)
{
    return NextMatch(search, name);
}

void PlatFindClose(PlatFileSearch *search)
{
    if (search == nullptr)
        return;
    if (search->directory != nullptr)
        closedir(search->directory);
    delete search;
}

}  // namespace zu
