// The operating-system class the library publishes, for real. On Windows a
// probe program loads the library under each Windows version that Wine can
// pretend to be (HKCU\Software\Wine\AppDefaults\<exe>\Version); the probe
// cancels every window created during the load, so a message box is seen
// and can never wait for a user.
#include <cstdio>
#include <cstring>
#include <string>

#include "ZuSdk.h"
#include "host/library.h"

namespace {

#if defined(_WIN32)

constexpr char kProbeName[] = "zusdk_os_probe.exe";
constexpr char kAppDefaults[] = "Software\\Wine\\AppDefaults\\zusdk_os_probe.exe";

// Sets the Windows version Wine reports to the probe, for the object's life;
// the key is put back as it was found.
class ProbeVersion {
public:
    ProbeVersion()
    {
        DWORD disposition = 0;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kAppDefaults, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key_, &disposition) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        created_ = disposition == REG_CREATED_NEW_KEY;
        DWORD type = 0, size = sizeof old_;
        hadOld_ = RegQueryValueExA(key_, "Version", nullptr, &type,
                                   reinterpret_cast<BYTE *>(old_), &size) == ERROR_SUCCESS &&
                  type == REG_SZ;
        old_[sizeof old_ - 1] = '\0';
    }
    ~ProbeVersion()
    {
        if (key_ == nullptr)
            return;
        if (hadOld_)
            RegSetValueExA(key_, "Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(old_),
                           static_cast<DWORD>(std::strlen(old_) + 1));
        else
            RegDeleteValueA(key_, "Version");
        RegCloseKey(key_);
        if (created_)
            RegDeleteKeyA(HKEY_CURRENT_USER, kAppDefaults);
    }
    ProbeVersion(const ProbeVersion &) = delete;
    ProbeVersion &operator=(const ProbeVersion &) = delete;

    bool Set(const char *version)
    {
        return key_ != nullptr &&
               RegSetValueExA(key_, "Version", 0, REG_SZ,
                              reinterpret_cast<const BYTE *>(version),
                              static_cast<DWORD>(std::strlen(version) + 1)) == ERROR_SUCCESS;
    }

private:
    HKEY key_ = nullptr;
    bool created_ = false;
    bool hadOld_ = false;
    char old_[64] = {};
};

struct ProbeResult {
    bool ran = false;
    std::string output;
    int load = -1, os = -1, windows = -1;
    unsigned platform = 0, major = 0, minor = 0;
};

// Starts the probe beside this executable and reads its one line of output.
ProbeResult RunProbe(const char *argument)
{
    ProbeResult result;
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    while (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/')
        --length;
    path[length] = '\0';
    std::string exe = std::string(path) + kProbeName;
    std::string command = "\"" + exe + "\" " + argument;

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return result;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    std::string line(command);
    const bool started = CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process) != 0;
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return result;
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    else
        result.ran = true;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    char buffer[512];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        result.output.append(buffer, got);
    CloseHandle(readEnd);
    if (std::sscanf(result.output.c_str(), "load=%d os=%d windows=%d reported=%u.%u.%u",
                    &result.load, &result.os, &result.windows, &result.platform,
                    &result.major, &result.minor) != 6)
        result.ran = false;
    return result;
}

TEST(OsClass, EachWindowsVersionAsWineReportsIt)
{
    struct Case {
        const char *version;
        unsigned platform, major, minor;  // what Wine reports for it
        int load, os;
    };
    const Case cases[] = {
        {"win95", 1, 4, 0, 0, -1},  {"win98", 1, 4, 10, 1, 1}, {"winme", 1, 4, 90, 1, 1},
        {"nt40", 2, 4, 0, 0, -1},   {"win2k", 2, 5, 0, 1, 2},  {"winxp", 2, 5, 1, 1, 3},
        {"vista", 2, 6, 0, 1, 2},   {"win7", 2, 6, 1, 1, 3},   {"win8", 2, 6, 2, 1, 3},
    };
    ProbeVersion key;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_TRUE(key.Set(c.version));
        const ProbeResult probe = RunProbe("");
        ASSERT_TRUE(probe.ran) << probe.output;
        // Wine honoured the setting: the probe's own version query agrees.
        EXPECT_EQ(probe.platform, c.platform);
        EXPECT_EQ(probe.major, c.major);
        EXPECT_EQ(probe.minor, c.minor);
        EXPECT_EQ(probe.load, c.load);
        EXPECT_EQ(probe.os, c.os);
        EXPECT_EQ(probe.windows, 0) << "a window was created during the load";
    }
}

TEST(OsClass, TheProbeSeesAMessageBox)
{
    // Without this, "no window during the load" would prove nothing.
    const ProbeResult probe = RunProbe("box");
    ASSERT_TRUE(probe.ran) << probe.output;
    EXPECT_EQ(probe.windows, 1);
    EXPECT_EQ(probe.load, 1);
}

#else

TEST(OsClass, PosixPublishesClassThree)
{
    Library library;
    ASSERT_TRUE(library.Load());
    auto os = static_cast<const int *>(library.Symbol("zuOsVersion"));
    ASSERT_NE(os, nullptr);
    EXPECT_EQ(*os, 3);
}

#endif

}  // namespace
