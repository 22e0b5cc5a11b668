// A catalogue of a test's own: a temporary folder for type files, the
// settings "ZuSdk\DisplayDes" and "ZuSdk\DisplayDev" in a store of the test
// (natively a temporary store; under Windows the real values, removed at the
// end), "default.zudis" looked for beside a pretended executable in the
// folder, and a reload on demand.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ZuSdk.h"
#include "display/catalogue.h"
#include "support/display_type_builder.h"
#include "support/settings_sandbox.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <ftw.h>
#include <sys/stat.h>
#include <stdlib.h>
#endif

// A valid record called name whose numbers derive from seed.
inline DisplayType MakeType(const char *name, unsigned int seed = 1)
{
    char text[32];
    std::snprintf(text, sizeof text, "short %u", seed);
    return zutest::DisplayTypeBuilder(name)
        .ShortText(text)
        .Mode(1600 + seed, 1200 + seed)
        .Active(400.0f, 300.0f)
        .Layer(2.0f, 0.5f)
        .Viewer(700 + seed, 0x40000001u + seed)
        .Hints(1.0f, 2.0f, 10.0f);
}

inline void ResetTrace()
{
    ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
}

inline std::string TraceText()
{
    char text[2100];
    ZuTraceGet(text, sizeof text);
    return text;
}

class CatalogueTest : public testing::Test {
protected:
    void SetUp() override
    {
#if defined(_WIN32)
        // A folder no one has used: Wine gives out process numbers again,
        // and a run that was stopped leaves its folder and type files behind
        // in the prefix, where they would join this test's catalogue.
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        const std::string stem = std::string(temp) + "zusdk-catalogue-" +
                                 std::to_string(GetCurrentProcessId()) + "-";
        for (unsigned k = GetTickCount();; ++k) {
            folder_ = stem + std::to_string(k);
            if (CreateDirectoryA(folder_.c_str(), nullptr))
                break;
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << folder_;
        }
#else
        char folder[] = "/tmp/zusdk-catalogue-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
#endif
        RemoveSettings();
        exe_ = Path("host.exe");
        zu::SetCatalogueExecutablePath(exe_.c_str());
        Reload();
        ResetTrace();
    }

    void TearDown() override
    {
        RemoveSettings();
        Reload();
        zu::SetCatalogueExecutablePath(nullptr);
        RemoveFolder();
    }

    std::string Path(const std::string &name) const { return folder_ + Separator() + name; }
    static const char *Separator()
    {
#if defined(_WIN32)
        return "\\";
#else
        return "/";
#endif
    }

    void Save(const std::string &file, const DisplayType &type)
    {
        ASSERT_EQ(ZuDis2Save(&type, Path(file).c_str()), 1) << file;
    }
    void SaveBytes(const std::string &file, const std::string &bytes)
    {
        std::FILE *out = std::fopen(Path(file).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }

    // Points "ZuSdk\DisplayDes" at the files of the folder matching pattern.
    void UseFolder(const std::string &pattern = "*.zudis")
    {
        ASSERT_EQ(ZuCfgSet("ZuSdk\\DisplayDes", Path(pattern).c_str()), 1);
    }
    void SetDisplays(const std::string &text)
    {
        ASSERT_EQ(ZuCfgSet("ZuSdk\\DisplayDev", text.c_str()), 1);
    }
    std::string Displays()
    {
        char text[2048];
        if (!ZuCfgGet("ZuSdk\\DisplayDev", text, sizeof text))
            return "<missing>";
        return text;
    }

    // Reloads as a changed setting would after a restart of the host.
    static bool Reload()
    {
        zu::CatalogueLock lock;
        return zu::LoadCatalogue(true);
    }

    // Name of installed type number.
    static std::string TypeName(unsigned int number)
    {
        zu::CatalogueLock lock;
        return zu::CatalogueType(number).name;
    }

private:
    void RemoveSettings()
    {
#if defined(_WIN32)
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tervana\\ZuSdk", 0,
                          KEY_SET_VALUE | kZuRegistryView,
                          &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "DisplayDes");
            RegDeleteValueA(key, "DisplayDev");
            RegCloseKey(key);
        }
#endif
    }

    void RemoveFolder()
    {
#if defined(_WIN32)
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(Path("*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do
                DeleteFileA(Path(data.cFileName).c_str());
            while (FindNextFileA(find, &data));
            FindClose(find);
        }
        RemoveDirectoryA(folder_.c_str());
#else
        nftw(folder_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
#endif
    }
#if !defined(_WIN32)
    static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
    {
        remove(path);
        return 0;
    }
#endif

#if !defined(_WIN32)
    SettingsSandbox sandbox_;   // natively every test has a fresh store
#endif
    std::string folder_;
    std::string exe_;
};
