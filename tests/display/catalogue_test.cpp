// The display catalogue: type files found through "ZuSdk\DisplayDes", the
// override file, the sort, the configured displays and ZuDis2Conf.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "display/catalogue_test_fixture.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include "platform/platform.h"

namespace {

using Catalogue = CatalogueTest;

TEST_F(Catalogue, TypesAreNumberedInCollationOrderAndBrokenFilesTakeNoNumber)
{
    // Byte order would give A, Ab, B, a.
    Save("1.zudis", MakeType("B"));
    Save("2.zudis", MakeType("a"));
    Save("3.zudis", MakeType("Ab"));
    Save("4.zudis", MakeType("A"));
    SaveBytes("short.zudis", std::string(243, 'x'));
    SaveBytes("zero.zudis", std::string(244, '\0'));
    SaveBytes("other.txt", "not matched");
    UseFolder();

    unsigned int entries = 99;
    ASSERT_EQ(ZuDisInstalled(&entries), 4u);
    EXPECT_EQ(entries, 0u);
    // A and a collate equal, so either may come first.
    std::string first = TypeName(1), second = TypeName(2);
    EXPECT_TRUE((first == "A" && second == "a") || (first == "a" && second == "A"))
        << first << " " << second;
    EXPECT_EQ(TypeName(3), "Ab");
    EXPECT_EQ(TypeName(4), "B");
    // Neither the failed loads nor the missing "ZuSdk\DisplayDev" left a trace.
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
    EXPECT_EQ(TraceText(), "");
}

TEST_F(Catalogue, NoSettingsGiveAnEmptyCatalogueWithoutTrace)
{
    unsigned int entries = 99;
    EXPECT_EQ(ZuDisInstalled(&entries), 0u);
    EXPECT_EQ(entries, 0u);
    // A pattern without a file-name part is not searched.
    ASSERT_EQ(ZuCfgSet("ZuSdk\\DisplayDes", (Path("") ).c_str()), 1);
    Save("x.zudis", MakeType("X"));
    EXPECT_EQ(ZuDisInstalled(nullptr), 0u);
    EXPECT_EQ(TraceText(), "");
    // The catalogue is not loaded while it has no types: the next call scans.
    UseFolder();
    EXPECT_EQ(ZuDisInstalled(nullptr), 1u);
}

TEST_F(Catalogue, ThirtyOneTypesFitAndAThirtySecondMatchEmptiesTheCatalogue)
{
    for (int i = 0; i < 31; ++i)
        Save("t" + std::to_string(i) + ".zudis", MakeType(("T" + std::to_string(i)).c_str()));
    SetDisplays("\"T1\" 700 0 0 0");
    UseFolder();
    unsigned int entries = 99;
    ASSERT_EQ(ZuDisInstalled(&entries), 31u);
    EXPECT_EQ(entries, 1u);

    // A broken file takes no number, so it does not fill the table either.
    SaveBytes("broken.zudis", "short");
    ASSERT_TRUE(Reload());
    EXPECT_EQ(ZuDisInstalled(nullptr), 31u);
    Save("t31.zudis", MakeType("T31"));
    ASSERT_FALSE(Reload());
    entries = 99;
    EXPECT_EQ(ZuDisInstalled(&entries), 0u);
    EXPECT_EQ(entries, 99u);
    EXPECT_EQ(ZuTraceGet(nullptr, 0), ZU_ERR_FAILED);
    std::string text = TraceText();
    EXPECT_NE(text.find("AT 0146: check 1 failed\nAT 0226: check 1 failed"),
              std::string::npos)
        << text;
    EXPECT_EQ(ZuDisNew(1), nullptr);
    EXPECT_NE(TraceText().find("AT 0252: check 1 failed"), std::string::npos);
}

TEST_F(Catalogue, DefaultFileBesideTheExecutableReplacesTheSettings)
{
    Save("a.zudis", MakeType("A"));
    Save("b.zudis", MakeType("B"));
    UseFolder();
    SetDisplays("\"A\" 900 0 5 5 \"B\" 900 0 5 5");
    Save("default.zudis", MakeType("Override", 7));
    ASSERT_TRUE(Reload());

    unsigned int entries = 0;
    ASSERT_EQ(ZuDisInstalled(&entries), 1u);
    ASSERT_EQ(entries, 1u);
    EXPECT_EQ(TypeName(1), "Override");
    ZuHandle *handle = ZuDisNew(-1);
    ASSERT_NE(handle, nullptr);
    DisplayUsage usage;
    EXPECT_EQ(ZuDis2Used(handle, &usage), 1);
    EXPECT_EQ(usage.desktopX, 0);
    EXPECT_EQ(usage.desktopY, 0);
    EXPECT_EQ(usage.viewDistance, 707u);
    EXPECT_EQ(usage.centering, (0x40000001u + 7) & ~1u);
    ZuHandleDel(handle);
}

// Without a pretended executable the file is looked for beside the test
// program itself, found through the system.
TEST_F(Catalogue, DefaultFileIsFoundBesideTheRealExecutable)
{
    char program[520];
    zu::PlatProcessPath(program, sizeof program);
    std::string beside = program;
    beside = beside.substr(0, beside.rfind(zu::kPlatDirSeparator) + 1) + "default.zudis";
    DisplayType type = MakeType("Beside");
    ASSERT_EQ(ZuDis2Save(&type, beside.c_str()), 1) << beside;
    zu::SetCatalogueExecutablePath(nullptr);
    bool loaded = Reload();
    unsigned int types = ZuDisInstalled(nullptr);
    std::string name = TypeName(1);
    std::remove(beside.c_str());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(types, 1u);
    EXPECT_EQ(name, "Beside");
}

#if !defined(_WIN32)
// Natively paths may exceed the Windows limit, so the buffer bound itself
// is reachable: a match whose full path would not fit is skipped, and the
// file at the path cut to the buffer is never loaded in its place.
TEST_F(Catalogue, AMatchWhosePathDoesNotFitIsSkipped)
{
    std::string deep = Path("");
    while (deep.size() < 300) {
        deep += std::string(60, 'd') + "/";
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    std::string longName = std::string(230, 'n') + ".zudis";
    std::string full = deep + longName;
    ASSERT_GT(full.size(), 519u);
    DisplayType type = MakeType("Long");
    ASSERT_EQ(ZuDis2Save(&type, full.c_str()), 1);
    type = MakeType("Cut");
    ASSERT_EQ(ZuDis2Save(&type, full.substr(0, 519).c_str()), 1);
    type = MakeType("Short");
    ASSERT_EQ(ZuDis2Save(&type, (deep + "s.zudis").c_str()), 1);
    ASSERT_EQ(ZuCfgSet("ZuSdk\\DisplayDes", (deep + "*.zudis").c_str()), 1);

    ASSERT_EQ(ZuDisInstalled(nullptr), 1u);
    EXPECT_EQ(TypeName(1), "Short");
}
#endif

TEST_F(Catalogue, ConfiguredDisplaysAreReadWithTheirDefaults)
{
    DisplayType a = MakeType("A", 1);
    Save("a.zudis", a);
    Save("b.zudis", MakeType("B", 2));
    UseFolder();
    SetDisplays("\"B\" 0 0 10 20 \"A\" 650 7 -1 -1");
    ASSERT_TRUE(Reload());

    unsigned int entries = 0;
    ASSERT_EQ(ZuDisInstalled(&entries), 2u);
    ASSERT_EQ(entries, 2u);
    zu::CatalogueLock lock;
    const zu::DisplayEntry &first = zu::CatalogueEntry(0);
    EXPECT_EQ(first.type, 2u);
    EXPECT_EQ(first.viewDistance, 702u);
    EXPECT_EQ(first.centering, (0x40000001u + 2) & ~1u);
    EXPECT_EQ(first.desktopX, 10);
    EXPECT_EQ(first.desktopY, 20);
    const zu::DisplayEntry &second = zu::CatalogueEntry(1);
    EXPECT_EQ(second.type, 1u);
    EXPECT_EQ(second.viewDistance, 650u);
    EXPECT_EQ(second.centering, 6u);
    EXPECT_EQ(second.desktopX, -1);
}

TEST_F(Catalogue, ConfStoresNamesAndReloads)
{
    Save("a.zudis", MakeType("Alpha", 1));
    Save("b.zudis", MakeType("Beta", 2));
    UseFolder();
    ASSERT_EQ(ZuDisInstalled(nullptr), 2u);

    const unsigned int types[] = {2, 1};
    const DisplayUsage usages[] = {{-1, -1, 650, 0}, {100, -200, 0, 4294967295u}};
    ASSERT_EQ(ZuDis2Conf(2, types, usages), 1);
    EXPECT_EQ(Displays(), "\"Beta\" 650 0 -1 -1 \"Alpha\" 0 4294967295 100 -200");
    unsigned int entries = 0;
    ASSERT_EQ(ZuDisInstalled(&entries), 2u);
    ASSERT_EQ(entries, 2u);
    ZuHandle *handle = ZuDisNew(-1);
    DisplayUsage usage;
    EXPECT_EQ(ZuDis2Used(handle, &usage), 2);
    EXPECT_EQ(usage.viewDistance, 650u);
    EXPECT_EQ(usage.centering, (0x40000001u + 2) & ~1u);
    ZuHandleDel(handle);
    handle = ZuDisNew(-2);
    EXPECT_EQ(ZuDis2Used(handle, &usage), 1);
    EXPECT_EQ(usage.viewDistance, 701u);
    EXPECT_EQ(usage.centering, 4294967294u);
    ZuHandleDel(handle);

    ASSERT_EQ(ZuDis2Conf(0, nullptr, nullptr), 1);
    EXPECT_EQ(Displays(), " ");
    entries = 99;
    EXPECT_EQ(ZuDisInstalled(&entries), 2u);
    EXPECT_EQ(entries, 0u);
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
}

TEST_F(Catalogue, ConfRejectsBadRequestsWithoutWriting)
{
    Save("a.zudis", MakeType(std::string(60, 'N').c_str()));
    UseFolder();
    SetDisplays("unchanged");
    const DisplayUsage usage = {-2147483647 - 1, -2147483647 - 1, 4294967295u, 4294967295u};
    struct Case {
        unsigned int count;
        bool nullTypes, nullUsages;
        unsigned int type;
        int line, result;
    };
    const Case cases[] = {
        {1, true, false, 1, 901, 1},
        {1, false, true, 1, 901, 1},
        {1, false, false, 0, 913, 1},
        {1, false, false, 2, 913, 1},
        // 19 longest entries need more than 2047 characters.
        {19, false, false, 1, 913, 2},
    };
    for (const Case &c : cases) {
        ResetTrace();
        unsigned int types[19];
        DisplayUsage usages[19];
        for (int i = 0; i < 19; ++i) {
            types[i] = 1;
            usages[i] = usage;
        }
        types[0] = c.type;
        EXPECT_EQ(ZuDis2Conf(c.count, c.nullTypes ? nullptr : types,
                             c.nullUsages ? nullptr : usages),
                  0);
        EXPECT_EQ(ZuTraceGet(nullptr, 0), ZU_ERR_ARGUMENT) << c.line;
        char expected[64];
        std::snprintf(expected, sizeof expected, "AT %04d: check %d failed", c.line, c.result);
        EXPECT_NE(TraceText().find(expected), std::string::npos) << TraceText();
        EXPECT_EQ(Displays(), "unchanged");
    }
    // 18 of them still fit.
    unsigned int types[18];
    DisplayUsage usages[18];
    for (int i = 0; i < 18; ++i) {
        types[i] = 1;
        usages[i] = usage;
    }
    EXPECT_EQ(ZuDis2Conf(18, types, usages), 1);
    EXPECT_EQ(Displays().size(), 18u * 109 - 1);
}

// A configured display must be found again by its name after the reload: a
// type whose name the list cannot hold (a quote, no escape), whose name fills
// the whole field without a terminator, or whose name another installed type
// shares cannot be configured, and nothing is written.
TEST_F(Catalogue, ConfRefusesATypeItsListCouldNotFindAgain)
{
    DisplayType unterminated = MakeType("");
    std::memset(unterminated.name, 'U', sizeof unterminated.name);
    struct Case {
        const char *what;
        std::string prefix;
        std::vector<DisplayType> files;
    } cases[] = {
        {"a quote", "q", {MakeType("Say \"hi\"")}},
        {"no terminator", "u", {unterminated}},
        {"a shared name", "s", {MakeType("Twin"), MakeType("Twin", 2)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < c.files.size(); ++i)
            Save(c.prefix + std::to_string(i) + ".zudis", c.files[i]);
        UseFolder(c.prefix + "*.zudis");
        ASSERT_TRUE(Reload());
        SetDisplays("unchanged");
        const unsigned int types[] = {1};
        const DisplayUsage usages[] = {{0, 0, 700, 0}};
        ResetTrace();
        EXPECT_EQ(ZuDis2Conf(1, types, usages), 0);
        EXPECT_NE(TraceText().find("AT 0913: check 3 failed"), std::string::npos) << TraceText();
        EXPECT_EQ(Displays(), "unchanged");
    }
}

#if !defined(_WIN32)
// Only regular files are display type files: a FIFO or a folder matching the
// pattern is skipped, and the load does not wait on the FIFO.
TEST_F(Catalogue, FifosAndFoldersAreNoTypeFiles)
{
    Save("a.zudis", MakeType("A"));
    ASSERT_EQ(mkfifo(Path("b.zudis").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(Path("c.zudis").c_str(), 0755), 0);
    UseFolder();
    pid_t loader = fork();
    ASSERT_GE(loader, 0);
    if (loader == 0)
        _exit(Reload() && ZuDisInstalled(nullptr) == 1 ? 0 : 1);
    int status = 0;
    for (int i = 0; i < 500 && waitpid(loader, &status, WNOHANG) == 0; ++i)
        usleep(10000);
    bool waited = waitpid(loader, &status, WNOHANG) == 0;
    if (waited) {
        kill(loader, SIGKILL);
        waitpid(loader, &status, 0);
    }
    std::remove(Path("b.zudis").c_str());
    rmdir(Path("c.zudis").c_str());
    ASSERT_FALSE(waited) << "the catalogue load waited on the FIFO";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Catalogue, ConfReportsAFailedWrite)
{
    Save("a.zudis", MakeType("A"));
    UseFolder();
    ASSERT_EQ(ZuDisInstalled(nullptr), 1u);
    // A store below a file cannot be written.
    const char *previous = getenv("ZUSDK_SETTINGS");
    std::string saved = previous != nullptr ? previous : "";
    setenv("ZUSDK_SETTINGS", "/dev/null/store", 1);
    const unsigned int types[] = {1};
    const DisplayUsage usages[] = {{0, 0, 700, 0}};
    EXPECT_EQ(ZuDis2Conf(1, types, usages), 0);
    setenv("ZUSDK_SETTINGS", saved.c_str(), 1);
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0x60000000u);   // the store's own entry comes first
    EXPECT_NE(TraceText().find("ZuDis:\nAT 0924: check 1 failed"), std::string::npos)
        << TraceText();
}
#endif

}  // namespace
