/*
 * Decides which directory entries count as images and in what order they become views.
 * ListFolderImages reads the directory, keeps the names IsImageName accepts, sorts them with
 * NaturalLess and only then appends full paths, so a failed call leaves the caller's list as it
 * was.
 */
#include "view_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace zi {
namespace {

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool IsImageName(const std::string &name)
{
    size_t dot = name.find_last_of('.');
    // An empty name has no dot, so the first test returns before name[0] is looked at.
    if (dot == std::string::npos || name[0] == '.')
        return false;
    std::string ext;
    for (size_t i = dot + 1; i < name.size(); ++i)
        ext += Lower(name[i]);
    return ext == "png" || ext == "jpg" || ext == "jpeg";
}

} // namespace

bool IsFolder(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool NaturalLess(const std::string &a, const std::string &b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (Digit(a[i]) && Digit(b[j])) {
            size_t si = i, sj = j;
            // Leading zeros are skipped so that the lengths of the remaining digits can stand for
            // magnitude.
            while (si < a.size() && a[si] == '0')
                ++si;
            while (sj < b.size() && b[sj] == '0')
                ++sj;
            size_t ei = si, ej = sj;
            while (ei < a.size() && Digit(a[ei]))
                ++ei;
            while (ej < b.size() && Digit(b[ej]))
                ++ej;
            // More digits means a larger number: view2 against view10 compares 1 with 2 and puts
            // view2 first. Nothing is converted to an integer, so long runs cannot overflow.
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            int order = a.compare(si, ei - si, b, sj, ej - sj);
            if (order != 0)
                return order < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // Equal strings give false here, as std::sort requires of its ordering.
    return a < b;
}

bool ListFolderImages(const std::string &folder, std::vector<std::string> *files,
                      std::string *error)
{
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) {
        *error = "view folder '" + folder + "': cannot open: " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir)) {
        if (IsImageName(entry->d_name))
            names.push_back(entry->d_name);
    }
    closedir(dir);
    if (names.empty()) {
        *error = "view folder '" + folder + "' holds no PNG or JPEG file";
        return false;
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    // back() needs a non-empty string; an empty path has already failed in opendir.
    const bool separated = folder.back() == '/' || folder.back() == '\\';
    for (const std::string &name : names)
        files->push_back(folder + (separated ? "" : "/") + name);
    return true;
}

} // namespace zi
