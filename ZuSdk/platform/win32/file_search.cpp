// File search on Win32: FindFirstFileA and FindNextFileA on the pattern.
#include <windows.h>

#include <new>

#include "platform/platform.h"

namespace zu {

struct PlatFileSearch {
    HANDLE find;
    WIN32_FIND_DATAA data;
};

PlatFileSearch *PlatFindFirst(const char *pattern, const char **name)
{
    PlatFileSearch *search = new (std::nothrow) PlatFileSearch;
    if (search == nullptr)
        return nullptr;
    search->find = FindFirstFileA(pattern, &search->data);
    if (search->find == INVALID_HANDLE_VALUE) {
        delete search;
        return nullptr;
    }
    *name = search->data.cFileName;
    return search;
}

bool PlatFindNext(PlatFileSearch *search, const char **name)
{
    if (!FindNextFileA(search->find, &search->data))
        return false;
    *name = search->data.cFileName;
    return true;
}

void PlatFindClose(PlatFileSearch *search)
{
    if (search == nullptr)
        return;
    FindClose(search->find);
    delete search;
}

}  // namespace zu
