// Delivers the library's process attach and detach when the shared object is
// loaded and unloaded.
#include <dlfcn.h>

#include "frame/process.h"

namespace {

__attribute__((constructor)) void LibraryLoaded()
{
    Dl_info info = {};
    dladdr(reinterpret_cast<void *>(&LibraryLoaded), &info);
    zu::LibraryEntry(info.dli_fbase, zu::kProcessAttach, nullptr);
}

__attribute__((destructor)) void LibraryUnloaded()
{
    zu::LibraryEntry(zu::zuModule, zu::kProcessDetach, nullptr);
}

}  // namespace
