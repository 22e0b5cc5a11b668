// Loads the real shared library the way an application does and finds its
// exports by name.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <gtest/gtest.h>

class Library {
public:
    Library() = default;
    ~Library() { Unload(); }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    bool Load()
    {
#if defined(_WIN32)
        handle_ = LoadLibraryA(ZU_LIBRARY_FILE);
#else
        handle_ = dlopen(ZU_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
#endif
        return handle_ != nullptr;
    }

    void Unload()
    {
        if (handle_ == nullptr)
            return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
        handle_ = nullptr;
    }

    void *Symbol(const char *name) const
    {
#if defined(_WIN32)
        return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        return dlsym(handle_, name);
#endif
    }

    // The export called name as a function pointer of type F; fails the test
    // when it is missing.
    template <class F> F Get(const char *name) const
    {
        void *address = Symbol(name);
        EXPECT_NE(address, nullptr) << "missing export " << name;
        return reinterpret_cast<F>(address);
    }

    bool loaded() const { return handle_ != nullptr; }

private:
    void *handle_ = nullptr;
};
