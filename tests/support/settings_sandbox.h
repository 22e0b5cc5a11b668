// A settings store of a test's own. Natively the store is pointed at a fresh
// temporary folder for the sandbox's life. Under Windows the registry cannot
// be redirected: tests put their settings below a test key of their own
// (Key()), which the sandbox deletes at the end.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
// The registry view the library's settings live in: the 32-bit one in every
// build, so 32-bit and 64-bit hosts share one configuration.
#if defined(_WIN64)
constexpr REGSAM kZuRegistryView = KEY_WOW64_32KEY;
#else
constexpr REGSAM kZuRegistryView = 0;
#endif
#endif

class SettingsSandbox {
public:
    SettingsSandbox()
    {
#if defined(_WIN32)
        key_ = "ZuSdkTest" + std::to_string(GetCurrentProcessId());
        Remove();
#else
        char folder[] = "/tmp/zusdk-settings-XXXXXX";
        if (mkdtemp(folder) != nullptr)
            folder_ = folder;
        const char *previous = getenv("ZUSDK_SETTINGS");
        hadPrevious_ = previous != nullptr;
        if (hadPrevious_)
            previous_ = previous;
        root_ = folder_ + "/store";
        setenv("ZUSDK_SETTINGS", root_.c_str(), 1);
        key_ = "ZuSdkTest";
#endif
    }

    ~SettingsSandbox()
    {
        Remove();
#if !defined(_WIN32)
        if (hadPrevious_)
            setenv("ZUSDK_SETTINGS", previous_.c_str(), 1);
        else
            unsetenv("ZUSDK_SETTINGS");
#endif
    }

    SettingsSandbox(const SettingsSandbox &) = delete;
    SettingsSandbox &operator=(const SettingsSandbox &) = delete;

    // The test key's name, to start the names of a test's settings with.
    const std::string &Key() const { return key_; }
    // A setting name below the test key.
    std::string Name(const std::string &rest) const { return key_ + "\\" + rest; }

#if !defined(_WIN32)
    // The temporary folder (holding the store folder "store") and the store.
    const std::string &Folder() const { return folder_; }
    const std::string &Root() const { return root_; }
#endif

private:
    void Remove()
    {
#if defined(_WIN32)
        HKEY maker;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tervana", 0,
                          KEY_ALL_ACCESS | kZuRegistryView, &maker) == ERROR_SUCCESS) {
            RegDeleteTreeA(maker, key_.c_str());
            RegDeleteKeyA(maker, key_.c_str());
            RegCloseKey(maker);
        }
#else
        if (!folder_.empty())
            nftw(folder_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
#endif
    }

#if !defined(_WIN32)
    static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
    {
        remove(path);
        return 0;
    }
    std::string folder_, root_, previous_;
    bool hadPrevious_ = false;
#endif
    std::string key_;
};
