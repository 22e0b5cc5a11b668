// Loads ZuSdk.dll as an application does and prints one line:
//   load=<0|1> os=<zuOsVersion or -1> windows=<n> reported=<platform>.<major>.<minor>
// windows counts the windows that were about to be created on this thread
// while the library loaded; a thread hook cancels each one, so a message box
// can never wait for a user. "reported" is what the version query answers in
// this process, so a caller can tell what the system pretended to be.
//
// With the argument "box" the probe first shows a message box itself, which
// must be counted: that shows the hook sees what it is meant to see.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

int windowsCreated = 0;

LRESULT CALLBACK CancelWindows(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        ++windowsCreated;
        return 1;  // non-zero refuses the creation
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int main(int argc, char **argv)
{
    HHOOK hook = SetWindowsHookExA(WH_CBT, CancelWindows, nullptr, GetCurrentThreadId());
    if (hook == nullptr) {
        std::printf("error=hook %lu\n", GetLastError());
        return 2;
    }
    if (argc > 1 && std::strcmp(argv[1], "box") == 0)
        MessageBoxA(nullptr, "probe", "probe", MB_OK);

    OSVERSIONINFOA reported = {};
    reported.dwOSVersionInfoSize = sizeof reported;
    GetVersionExA(&reported);

    HMODULE library = LoadLibraryA("ZuSdk.dll");
    int os = -1;
    if (library != nullptr) {
        const int *published =
            reinterpret_cast<const int *>(GetProcAddress(library, "zuOsVersion"));
        if (published != nullptr)
            os = *published;
    }
    UnhookWindowsHookEx(hook);

    std::printf("load=%d os=%d windows=%d reported=%lu.%lu.%lu\n", library != nullptr ? 1 : 0,
                os, windowsCreated, reported.dwPlatformId, reported.dwMajorVersion,
                reported.dwMinorVersion);
    std::fflush(stdout);
    if (library != nullptr)
        FreeLibrary(library);
    return 0;
}
