// File search on Win32: FindFirstFileA and FindNextFileA on the pattern.
#include <windows.h>

#include <new>

#include "platform/platform.h"

namespace zu {

// State of one search. Each step overwrites the single record in data, and the names handed out
// point into it.
struct PlatFileSearch {
    HANDLE find;
    WIN32_FIND_DATAA data;
};

namespace {

// Folders and devices are no display files.
bool IsFile(const WIN32_FIND_DATAA &data)
{
    return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Tests the entry already in data before fetching another, so data must be filled first: with
// folder, folder, file it advances twice and returns true.
bool SkipToFile(PlatFileSearch *search)
{
    while (!IsFile(search->data))
        if (!FindNextFileA(search->find, &search->data))
            return false;
    return true;
}

}  // namespace

PlatFileSearch *PlatFindFirst(const char *pattern, const char **name)
{
    PlatFileSearch *search = new (std::nothrow) PlatFileSearch;
    if (search == nullptr)
        return nullptr;
    search->find = FindFirstFileA(pattern, &search->data);
    // Deleted directly, because PlatFindClose would hand the invalid handle to FindClose.
    if (search->find == INVALID_HANDLE_VALUE) {
        delete search;
        return nullptr;
    }
    if (!SkipToFile(search)) {
        PlatFindClose(search);
        return nullptr;
    }
    *name = search->data.cFileName;
    return search;
}

bool PlatFindNext(PlatFileSearch *search, const char **name)
{
    // Advance first: data still holds the file returned last, which SkipToFile alone would accept
    // again.
    if (!FindNextFileA(search->find, &search->data) || !SkipToFile(search))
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
