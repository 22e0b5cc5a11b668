// Threads started by the tests that link the library's objects directly get
// no loader notification; this gives such a thread its trace for its life.
#pragma once

#include "frame/process.h"

struct ScopedThreadAttach {
    ScopedThreadAttach() { zu::LibraryEntry(zu::zuModule, zu::kThreadAttach, nullptr); }
    ~ScopedThreadAttach() { zu::LibraryEntry(zu::zuModule, zu::kThreadDetach, nullptr); }
};
