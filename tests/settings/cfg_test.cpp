// ZuCfgGet and ZuCfgSet on the machine's real store: the registry under
// Windows, the folder tree (pointed at a temporary folder) natively.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "platform/platform.h"
#include "support/settings_sandbox.h"

#if !defined(_WIN32)
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

class Cfg : public testing::Test {
protected:
    void SetUp() override { ResetTrace(); }

    static void ResetTrace()
    {
        ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
    }

    static std::string TraceText()
    {
        char text[2100];
        ZuTraceGet(text, sizeof text);
        return text;
    }

    // The trace holds exactly one failed check of ZuCfg. (The version
    // stands behind the module name only where the library is loaded as a
    // module of that name.)
    static void ExpectCheck(unsigned int code, int line, int result)
    {
        char expected[96];
        std::snprintf(expected, sizeof expected,
                      "\nIN ZuSdk.dll ZuCfg:\nAT %04d: check %d failed", line, result);
        std::string text = TraceText();
        size_t version = text.find("(1.4.9.3)");
        if (version != std::string::npos)
            text.erase(version, 9);
        EXPECT_EQ(ZuTraceGet(nullptr, 0), code);
        EXPECT_EQ(text, expected);
    }

    std::string Read(const std::string &name, unsigned int size = 600)
    {
        std::vector<char> buffer(size + 1, '\x7f');
        if (!ZuCfgGet(name.c_str(), buffer.data(), size))
            return "<failed>";
        return buffer.data();
    }

    // The key path and value name a setting name stands for.
    std::string KeyOf(const std::string &name) const
    {
        std::string full = "SOFTWARE\\Tervana\\" + name;
        return full.substr(0, full.rfind('\\'));
    }
    std::string ValueOf(const std::string &name) const
    {
        return name.substr(name.rfind('\\') + 1);
    }

    SettingsSandbox sandbox;
};

// The longest name whose key text still fits 1024 bytes with its terminator.
const std::string kLongestName(1023 - std::strlen("SOFTWARE\\Tervana\\"), 'n');

TEST_F(Cfg, ArgumentChecksComeInTheOrderOfTheirResults)
{
    std::string stored = sandbox.Name("Present");
    ASSERT_EQ(ZuCfgSet(stored.c_str(), "value"), 1);
    const std::string tooLong = kLongestName + "n";
    char buffer[16];

    struct Case {
        const char *what;
        bool get;
        const char *name;
        bool nullData;
        unsigned int size;
        int line, result;
    } cases[] = {
        {"get, null buffer", true, "x", true, 16, 13, 1},
        {"get, null buffer before null name", true, nullptr, true, 16, 13, 1},
        {"get, size 0 on an existing value", true, stored.c_str(), false, 0, 13, 1},
        {"get, null name", true, nullptr, false, 16, 13, 2},
        {"get, empty name", true, "", false, 16, 13, 2},
        {"get, key text of 1025 bytes", true, tooLong.c_str(), false, 16, 13, 3},
        {"set, null text", false, "x", true, 0, 38, 1},
        {"set, null text before empty name", false, "", true, 0, 38, 1},
        {"set, null name", false, nullptr, false, 0, 38, 2},
        {"set, empty name", false, "", false, 0, 38, 2},
        {"set, key text of 1025 bytes", false, tooLong.c_str(), false, 0, 38, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetTrace();
        int ok = c.get ? ZuCfgGet(c.name, c.nullData ? nullptr : buffer, c.size)
                       : ZuCfgSet(c.name, c.nullData ? nullptr : "text");
        EXPECT_EQ(ok, 0);
        ExpectCheck(ZU_ERR_ARGUMENT, c.line, c.result);
    }

    // One byte shorter passes the argument check and gets as far as the store.
    ResetTrace();
    EXPECT_EQ(ZuCfgGet(kLongestName.c_str(), buffer, sizeof buffer), 0);
    EXPECT_EQ(ZuTraceGet(nullptr, 0), ZU_ERR_ARG_OR_IO);
}

TEST_F(Cfg, WrittenValuesReadBackAtTheirAddress)
{
    struct Case {
        std::string name, text;
    } cases[] = {
        {sandbox.Name("ZuSdk\\DisplayDes"), "C:\\Types\\*.zudis"},
        {sandbox.Name("Flag"), "1"},
        {sandbox.Name("ZuSdk\\"), "default value"},
        {sandbox.Name("ZuSdk"), "value beside the key of that name"},
        {sandbox.Name("A\\B\\C\\D\\Deep"), "missing keys are created"},
        {sandbox.Name("Latin1"), "\xe4\xf6\xfc \xdf"},
    };
    for (const Case &c : cases)
        ASSERT_EQ(ZuCfgSet(c.name.c_str(), c.text.c_str()), 1) << c.name;
    for (const Case &c : cases)
        EXPECT_EQ(Read(c.name), c.text) << c.name;

    // Names are case-insensitive, as registry names are.
    EXPECT_EQ(Read(sandbox.Key() + "\\zusdk\\DISPLAYDES"), "C:\\Types\\*.zudis");
    // A new write replaces the value whole, longer or shorter.
    ASSERT_EQ(ZuCfgSet(cases[0].name.c_str(), "short"), 1);
    EXPECT_EQ(Read(cases[0].name), "short");
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
}

TEST_F(Cfg, TheBufferMustHoldTheValueAndItsTerminator)
{
    std::string name = sandbox.Name("Sized");
    ASSERT_EQ(ZuCfgSet(name.c_str(), "12345"), 1);
    EXPECT_EQ(Read(name, 6), "12345");
    EXPECT_EQ(Read(name, 5), "<failed>");
    ExpectCheck(ZU_ERR_ARG_OR_IO, 24, 1);

    // The empty string is stored as its terminator alone: one byte.
    ResetTrace();
    std::string empty = sandbox.Name("Empty");
    ASSERT_EQ(ZuCfgSet(empty.c_str(), ""), 1);
    char one = 'x';
    EXPECT_EQ(ZuCfgGet(empty.c_str(), &one, 1), 1);
    EXPECT_EQ(one, '\0');
}

TEST_F(Cfg, ReadingNeverCreatesAKeyAndWritingCreatesAllMissingOnes)
{
    std::string missing = sandbox.Name("New\\Sub\\Value");
    EXPECT_EQ(Read(missing), "<failed>");
    ExpectCheck(ZU_ERR_ARG_OR_IO, 18, 1);
    // Still no key: its default value fails at opening the key, not at the
    // query.
    ResetTrace();
    EXPECT_EQ(Read(sandbox.Name("New\\Sub\\")), "<failed>");
    ExpectCheck(ZU_ERR_ARG_OR_IO, 18, 1);
    ResetTrace();
    EXPECT_EQ(Read(sandbox.Name("New\\")), "<failed>");
    ExpectCheck(ZU_ERR_ARG_OR_IO, 18, 1);

    ResetTrace();
    ASSERT_EQ(ZuCfgSet(missing.c_str(), "v"), 1);
    // Every key on the way exists now; they have no default values.
    for (const char *key : {"New\\", "New\\Sub\\"}) {
        ResetTrace();
        EXPECT_EQ(Read(sandbox.Name(key)), "<failed>") << key;
        ExpectCheck(ZU_ERR_ARG_OR_IO, 24, 1);
    }
    EXPECT_EQ(Read(missing), "v");
}

TEST_F(Cfg, ValuesOfAnotherTypeFailAtTheQuery)
{
    const uint32_t number = 7;
    const char expandable[] = "%SystemRoot%\\x";
    const unsigned char binary[] = {'a', 'b', 0};
    struct Case {
        const char *value;
        uint32_t type;
        const void *data;
        uint32_t count;
    } cases[] = {
        {"Number", zu::kCfgTypeNumber, &number, sizeof number},
        {"Expandable", zu::kCfgTypeExpandString, expandable, sizeof expandable},
        {"Binary", zu::kCfgTypeBinary, binary, sizeof binary},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        std::string name = sandbox.Name(c.value);
        ASSERT_EQ(zu::PlatCfgWriteTyped(KeyOf(name).c_str(), ValueOf(name).c_str(), c.type,
                                        c.data, c.count),
                  zu::PlatCfgStatus::kOk);
        ResetTrace();
        EXPECT_EQ(Read(name), "<failed>");
        ExpectCheck(ZU_ERR_ARG_OR_IO, 24, 1);
    }
    // A value missing from an existing key fails there too.
    ResetTrace();
    EXPECT_EQ(Read(sandbox.Name("Absent")), "<failed>");
    ExpectCheck(ZU_ERR_ARG_OR_IO, 24, 1);
}

TEST_F(Cfg, AStringStoredWithoutItsTerminatorReadsTerminated)
{
    // The byte after the three stored is no terminator, so the registry
    // cannot take one from there.
    std::string name = sandbox.Name("Bare");
    ASSERT_EQ(zu::PlatCfgWriteTyped(KeyOf(name).c_str(), ValueOf(name).c_str(),
                                    zu::kCfgTypeString, "abcd", 3),
              zu::PlatCfgStatus::kOk);
    EXPECT_EQ(Read(name, 4), "abc");
    EXPECT_EQ(Read(name, 3), "<failed>");
}

#if defined(_WIN32)

// A 64-bit host and a 32-bit one find the same settings: both libraries work
// in the 32-bit registry view.
TEST_F(Cfg, SettingsLiveInTheThirtyTwoBitRegistryViewInEveryBuild)
{
    std::string name = sandbox.Name("View");
    ASSERT_EQ(ZuCfgSet(name.c_str(), "shared"), 1);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0,
                            KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key),
              ERROR_SUCCESS);
    char text[16] = {};
    DWORD size = sizeof text - 1;
    EXPECT_EQ(RegQueryValueExA(key, ValueOf(name).c_str(), nullptr, nullptr,
                               reinterpret_cast<BYTE *>(text), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_STREQ(text, "shared");
}

#endif

#if !defined(_WIN32)

// Natively: the store's layout, and the failures of the store itself.

bool IsFile(const std::string &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> Entries(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, ".."))
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

TEST_F(Cfg, NamesStayInsideTheStoreWhateverTheyHold)
{
    struct Case {
        const char *name, *file;
    } cases[] = {
        {"..\\..\\..\\escape", "software/tervana/%2E%2E/%2E%2E/%2E%2E/escape.v"},
        {"../../../escape", "software/tervana/%2E%2E%2F%2E%2E%2F%2E%2E%2Fescape.v"},
        {"..", "software/tervana/%2E%2E.v"},
        {"%2E%2E", "software/tervana/%252e%252e.v"},
        {"\\\\Leading", "software/tervana/leading.v"},
        {"a\\\\\\b\\Doubled", "software/tervana/a/b/doubled.v"},
        {"/etc/passwd", "software/tervana/%2Fetc%2Fpasswd.v"},
        {"C:\\Windows\\win.ini", "software/tervana/c%3A/windows/win%2Eini.v"},
        {"\\\\?\\UNC\\host\\share", "software/tervana/%3F/unc/host/share.v"},
        {"Key\\", "software/tervana/key/.v"},
        {"~tmp.1.1", "software/tervana/%7Etmp%2E1%2E1.v"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(ZuCfgSet(c.name, c.name), 1) << c.name;
        EXPECT_TRUE(IsFile(sandbox.Root() + "/" + c.file)) << c.name;
    }
    // Each reads back its own value; ".." and its escaped spelling differ.
    for (const Case &c : cases)
        EXPECT_EQ(Read(c.name), c.name);
    // Nothing was written beside the store, and no temporary file is left.
    EXPECT_EQ(Entries(sandbox.Folder()), std::vector<std::string>{"store"});
    EXPECT_EQ(Entries(sandbox.Root()), std::vector<std::string>{"software"});
    for (const std::string &entry : Entries(sandbox.Root() + "/software/tervana"))
        EXPECT_EQ(entry.find("~"), std::string::npos) << entry;
}

TEST_F(Cfg, AStoreThatCannotBeWrittenFailsAtTheKeyOrTheValue)
{
    // A sub-key whose encoded name is longer than a file name can be: the key
    // cannot be created.
    std::string longKey = std::string(200, '.') + "\\Value";
    EXPECT_EQ(ZuCfgSet(longKey.c_str(), "x"), 0);
    ExpectCheck(ZU_ERR_ARG_OR_IO, 43, 1);

    // The same for a value name: the key exists, the value cannot be written.
    ResetTrace();
    std::string longValue = "Key\\" + std::string(200, '.');
    EXPECT_EQ(ZuCfgSet(longValue.c_str(), "x"), 0);
    ExpectCheck(ZU_ERR_ARG_OR_IO, 49, 1);

    // A store root that is not a folder.
    ResetTrace();
    std::string file = sandbox.Folder() + "/plain-file";
    FILE *plain = std::fopen(file.c_str(), "w");
    ASSERT_NE(plain, nullptr);
    std::fclose(plain);
    setenv("ZUSDK_SETTINGS", file.c_str(), 1);
    EXPECT_EQ(ZuCfgSet("Key\\Value", "x"), 0);
    ExpectCheck(ZU_ERR_ARG_OR_IO, 43, 1);
    ResetTrace();
    char buffer[8];
    EXPECT_EQ(ZuCfgGet("Key\\Value", buffer, sizeof buffer), 0);
    ExpectCheck(ZU_ERR_ARG_OR_IO, 18, 1);
}

// True when text is one of the values the writers below store: one letter
// repeated 1000 to 1499 times.
bool IsWrittenValue(const char *text)
{
    size_t length = std::strlen(text);
    if (length < 1000 || length >= 1500 || (text[0] != 'A' && text[0] != 'B'))
        return false;
    for (size_t i = 1; i < length; ++i)
        if (text[i] != text[0])
            return false;
    return true;
}

// A FIFO where a value file belongs is no value, and reading it does not
// wait for a writer.
TEST_F(Cfg, AFifoInTheStoreIsNoValue)
{
    ASSERT_EQ(ZuCfgSet("Pipe\\Other", "x"), 1);
    std::string fifo = sandbox.Root() + "/software/tervana/pipe/value.v";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        char buffer[16];
        _exit(ZuCfgGet("Pipe\\Value", buffer, sizeof buffer) == 0 ? 0 : 1);
    }
    int status = 0;
    for (int i = 0; i < 500 && waitpid(reader, &status, WNOHANG) == 0; ++i)
        usleep(10000);
    if (waitpid(reader, &status, WNOHANG) == 0) {
        kill(reader, SIGKILL);
        waitpid(reader, &status, 0);
        FAIL() << "reading the FIFO waited";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Writers killed between creating their temporary file and the rename leave
// it behind; the next write into the folder removes those of dead processes
// and keeps those of live ones.
TEST_F(Cfg, TemporaryFilesOfKilledWritersAreRemoved)
{
    ASSERT_EQ(ZuCfgSet("Left\\Value", "x"), 1);
    const std::string folder = sandbox.Root() + "/software/tervana/left/";
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string stale = "~tmp." + std::to_string(dead) + ".3";
    const std::string live = "~tmp." + std::to_string(getpid()) + ".999999";
    for (const std::string &name : {stale, live}) {
        FILE *f = std::fopen((folder + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    ASSERT_EQ(ZuCfgSet("Left\\Value", "y"), 1);
    std::vector<std::string> entries = Entries(folder);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"value.v", live}));
}

TEST_F(Cfg, TwoProcessesWritingOneValueNeverLeaveAMix)
{
    const char *name = "Shared\\Value";
    ASSERT_EQ(ZuCfgSet(name, std::string(1000, 'A').c_str()), 1);

    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            bool ok = true;
            for (int i = 0; i < 1000; ++i)
                ok = ZuCfgSet(name, std::string(1000 + (i * 7 + w) % 500, "AB"[w]).c_str()) && ok;
            _exit(ok ? 0 : 1);
        }
    }

    // Read while they write: every read sees one whole written value.
    int reads = 0, torn = 0;
    for (;;) {
        int status = 0;
        bool running = waitpid(writers[0], &status, WNOHANG) == 0 ||
                       waitpid(writers[1], &status, WNOHANG) == 0;
        char buffer[2048];
        ++reads;
        if (!ZuCfgGet(name, buffer, sizeof buffer) || !IsWrittenValue(buffer))
            ++torn;
        if (!running)
            break;
    }
    for (pid_t writer : writers) {
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";

    char buffer[2048];
    ASSERT_EQ(ZuCfgGet(name, buffer, sizeof buffer), 1);
    EXPECT_TRUE(IsWrittenValue(buffer));
    for (const std::string &entry : Entries(sandbox.Root() + "/software/tervana/shared"))
        EXPECT_EQ(entry, "value.v");
}

#endif

}  // namespace
