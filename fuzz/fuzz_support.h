// Shared by the fuzz targets: attaches the library to the process once, as
// the loader would, so that traces and locks exist.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "frame/process.h"

namespace zufuzz {

inline void AttachLibraryOnce()
{
    static bool attached = false;
    if (attached)
        return;
    attached = true;
    if (zu::LibraryEntry(nullptr, zu::kProcessAttach, nullptr) != 1) {
        std::fprintf(stderr, "process attach failed\n");
        std::abort();
    }
}

}  // namespace zufuzz
