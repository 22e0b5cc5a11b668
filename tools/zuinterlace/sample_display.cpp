#include "sample_display.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zi {

namespace {

// The folder holding the running executable, with a trailing separator.
std::string ExecutableFolder()
{
#if defined(_WIN32)
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return std::string();
    std::string folder(path, length);
    size_t cut = folder.find_last_of("\\/");
#else
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
        return std::string();
    std::string folder(path, static_cast<size_t>(length));
    size_t cut = folder.find_last_of('/');
#endif
    return cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
}

}  // namespace

// ZI_SAMPLE_DISPLAY is relative to the executable's folder ("/" separated).
std::string SampleDisplayPath()
{
    std::string folder = ExecutableFolder();
    return folder.empty() ? folder : folder + ZI_SAMPLE_DISPLAY;
}

}  // namespace zi
