// The log file: where it lies, what it holds, its budget and its name rules.
// Natively the settings store is a temporary one; under Windows the test
// sets the machine's LogToPath in the test prefix and puts the old value back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZuSdk.h"
#include "frame/process.h"
#include "platform/platform.h"
#include "settings/cfg_text.h"
#include "support/settings_sandbox.h"
#include "support/thread_attach.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Checks ZuLog, ZuLogConfig and ZuLogConfigGet by writing real files and comparing their text with
// exact strings or patterns. The fixture gives each test a new directory, points the LogToPath
// setting at it and selects a file name with a budget of 1000 entries. The logger's name, budget
// and open file, and the trace, outlive a single test, so set-up and tear-down switch names to
// close files. Tests usually configure, log, then read the file back through Contents, the budget
// through Budget and recorded errors through TraceText.
const char kLogSetting[] = "ZuSdk\\LogToPath";
// Holds no separator, because ZuLogConfig refuses names that contain one.
const char kName[] = "test.LOG";

class Log : public testing::Test {
protected:
    // Several tests count on the state left here: an empty trace, an empty folder, the name kName
    // and a budget of exactly 1000.
    void SetUp() override
    {
        ResetTrace();
        // The counter separates the tests of one process and the process id separates runs side by
        // side, so no test finds another's log file.
        static int counter = 0;
        folder_ = fs::temp_directory_path() /
                  ("zusdk-log-" + std::to_string(Pid()) + "-" + std::to_string(++counter));
        fs::create_directories(folder_);
#if defined(_WIN32)
        char previous[1024];
        // The machine's value has to be read before SetDirectory overwrites it below; otherwise
        // TearDown would have nothing to put back.
        hadPrevious_ = zu::CfgReadText("SOFTWARE\\Tervana\\ZuSdk", "LogToPath", previous,
                                       sizeof previous, zu::PlatCfgAccess::kRead) ==
                       zu::PlatCfgStatus::kOk;
        if (hadPrevious_)
            previous_ = previous;
#endif
        SetDirectory(Directory());
        // A new name closes whatever an earlier test left open.
        ASSERT_EQ(ZuLogConfig(kName, 1000), 1);
    }

    void TearDown() override
    {
        // Choosing another name closes the test's file, which Windows requires before the folder
        // can be deleted.
        ZuLogConfig("closed.LOG", 1000);
#if defined(_WIN32)
        if (hadPrevious_)
            SetDirectory(previous_);
        else
            RemoveDirectorySetting();
#endif
        // With an error code, remove_all reports a failure instead of throwing, so leftover files
        // do not fail the test.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    static long Pid()
    {
#if defined(_WIN32)
        return long(GetCurrentProcessId());
#else
        return long(getpid());
#endif
    }

    // Leaves the trace without an error, so a later ZuTraceGet result of 0 shows that the calls in
    // between recorded nothing.
    static void ResetTrace()
    {
        ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
    }

    static std::string TraceText()
    {
        char text[2100];
        ZuTraceGet(text, sizeof text);
        std::string result = text;
        size_t version = result.find("(1.4.9.3)");
        if (version != std::string::npos)
            result.erase(version, 9);
        return result;
    }

    // A failed ASSERT in here ends only this helper; the calling test is marked as failed but goes
    // on.
    static void SetDirectory(const std::string &directory)
    {
        ASSERT_EQ(ZuCfgSet(kLogSetting, directory.c_str()), 1);
    }

    // Makes the setting absent, which is a different case from an empty string set through
    // SetDirectory.
    static void RemoveDirectorySetting()
    {
#if defined(_WIN32)
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tervana\\ZuSdk", 0,
                          KEY_SET_VALUE | kZuRegistryView,
                          &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "LogToPath");
            RegCloseKey(key);
        }
#else
        // Deletes the value's file in the settings store directly. ZUSDK_SETTINGS must be set,
        // since a string is built from it unchecked.
        std::remove((std::string(getenv("ZUSDK_SETTINGS")) +
                     "/software/tervana/zusdk/logtopath.v").c_str());
#endif
    }

    std::string Directory() const { return folder_.string(); }
    std::string PathOf(const std::string &name) const
    {
        return Directory() + zu::kPlatDirSeparator + name;
    }

    // A file that cannot be opened yields an empty string. Reading in text mode turns Windows line
    // ends into plain line feeds, so one set of patterns serves both platforms.
    static std::string Contents(const std::string &path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // A null path of size 0 asks for the count alone, so this also works while no log directory is
    // set.
    static int Budget()
    {
        int count = -1;
        EXPECT_EQ(ZuLogConfigGet(nullptr, 0, &count), 1);
        return count;
    }

    static std::string ExecutablePath()
    {
        char path[300] = {};
#if defined(_WIN32)
        GetModuleFileNameA(nullptr, path, sizeof path - 1);
#else
        // readlink adds no terminator and returns -1 on failure, so the end is set by hand and a
        // failure gives an empty path.
        ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        path[length > 0 ? length : 0] = '\0';
#endif
        return path;
    }

    // The text ends in the line feed that asctime supplies. As an entry begins with its own line
    // feed, an empty line follows the header.
    static std::string Header(const char *osText)
    {
        return "LOGGING OF: " + ExecutablePath() + "\nLOGGING ON: level 0\nOS VERSION:" +
               osText + "\nSTARTED AT: " + std::asctime(std::localtime(&zu::zuStartTime));
    }

    // Being a member, it is built before SetUp and destroyed after TearDown, so the settings store
    // exists for all calls of both.
    SettingsSandbox sandbox_;
    fs::path folder_;
    // Used only under Windows, where false means that LogToPath was absent and has to be removed
    // again.
    bool hadPrevious_ = false;
    std::string previous_;
};

TEST_F(Log, ThePathIsTheDirectoryASeparatorAndTheName)
{
    // With or without a separator at its end, the directory must give the same path, with no
    // doubled separator.
    for (const std::string &directory : {Directory(), Directory() + zu::kPlatDirSeparator}) {
        SCOPED_TRACE(directory);
        SetDirectory(directory);
        char path[600];
        int count = -1;
        ASSERT_EQ(ZuLogConfigGet(path, sizeof path, &count), 1);
        EXPECT_EQ(path, PathOf(kName));
        EXPECT_EQ(count, 1000);
    }
    EXPECT_EQ(ZuLog("entry"), 1);
    EXPECT_TRUE(fs::is_regular_file(PathOf(kName)));
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
}

TEST_F(Log, TheFileOpensWithTheHeaderAndEveryEntryStartsALine)
{
    ASSERT_EQ(ZuLog("hello %s %d", "world", 5), 1);
    // Passes 3000 characters as an argument rather than as the format, so the cut applies to the
    // finished message.
    ASSERT_EQ(ZuLog("%s", std::string(3000, 'm').c_str()), 1);
    ASSERT_EQ(ZuLog("last"), 1);
    std::string text = Contents(PathOf(kName));
    std::string header = Header(" WinXP or higher");
    ASSERT_EQ(text.substr(0, header.size()), header);
    // The header's last line feed leaves an empty line; the file's last line
    // has no line end; a long message is cut at 2028 characters.
    std::regex entries("\n\\d{7} ms: hello world 5\n\\d{7} ms: m{2028}\n\\d{7} ms: last");
    // The header is compared exactly above and stripped here, leaving the pattern to cover the
    // variable times. On a mismatch only 80 characters are printed, as the text is over 2000 long.
    EXPECT_TRUE(std::regex_match(text.substr(header.size()), entries)) << text.substr(header.size(), 80);
}

TEST_F(Log, TheHeaderNamesTheOperatingSystemClass)
{
    const int saved = zuOsVersion;
    struct Case {
        int osClass;
        const char *text;
    } cases[] = {
        {1, " Win98 or WinME"}, {2, " Win2k"}, {3, " WinXP or higher"},
        {0, " unrecognized..."}, {4, " unrecognized..."},
    };
    for (const Case &c : cases) {
        // A name of its own per class means a new file, and with it a new header.
        std::string name = "os" + std::to_string(c.osClass) + ".LOG";
        ASSERT_EQ(ZuLogConfig(name.c_str(), 10), 1);
        // Set after ZuLogConfig and still found in the header, because the header is written when
        // the first entry opens the file. The real value returns right after the call, before any
        // check can end the test.
        zuOsVersion = c.osClass;
        EXPECT_EQ(ZuLog("x"), 1);
        zuOsVersion = saved;
        std::string text = Contents(PathOf(name));
        EXPECT_NE(text.find("\nOS VERSION:" + std::string(c.text) + "\nSTARTED AT: "),
                  std::string::npos)
            << c.osClass;
    }
}

TEST_F(Log, TheElapsedTimeHasAtLeastSevenDigits)
{
    const uint32_t saved = zu::zuStartTicks;
    // Read once for all three entries, so the logged times come out slightly larger than the
    // chosen ones as the loop runs.
    const uint32_t now = zu::PlatTickCount();
    for (uint32_t elapsed : {5u, 9999000u, 12345678u}) {
        // Unsigned arithmetic wraps, so the difference stays right even when the tick count is
        // smaller than the elapsed time wanted.
        zu::zuStartTicks = now - elapsed;
        EXPECT_EQ(ZuLog("e"), 1);
    }
    zu::zuStartTicks = saved;
    std::string text = Contents(PathOf(kName));
    // The loose digits absorb the running time: 5 may grow to 99, 9999000 to 9999999 and 12345678
    // to 12349999. The first is padded to seven digits, and the last shows that eight are not cut.
    std::regex entries("[^]*\n\n00000\\d\\d ms: e\n999\\d{4} ms: e\n1234\\d{4} ms: e");
    EXPECT_TRUE(std::regex_match(text, entries)) << text;
}

TEST_F(Log, TheBudgetEndsLoggingAndOnlyNonEmptyFormatsUseIt)
{
    // A small budget makes a wrongly charged call visible: after the null and the empty format it
    // must still be 3.
    ASSERT_EQ(ZuLogConfig(nullptr, 3), 1);
    EXPECT_EQ(ZuLog(nullptr), 0);
    EXPECT_EQ(ZuLog(""), 0);
    EXPECT_EQ(Budget(), 3);

    ASSERT_EQ(ZuLogConfig(nullptr, 1000), 1);
    int written = 0;
    for (int i = 0; i < 1000; ++i)
        written += ZuLog("entry %d", i);
    EXPECT_EQ(written, 1000);
    EXPECT_EQ(Budget(), 0);
    // The call beyond the budget returns 0, and the count stays at 0 instead of going below it.
    EXPECT_EQ(ZuLog("entry 1000"), 0);
    EXPECT_EQ(Budget(), 0);

    std::string text = Contents(PathOf(kName));
    EXPECT_NE(text.find(" ms: entry 999"), std::string::npos);
    EXPECT_EQ(text.find(" ms: entry 1000"), std::string::npos);
}

TEST_F(Log, ConfigChecksTheNameAndClampsTheCount)
{
    const std::string name63(63, 'n'), name64(64, 'n');
    // Has 2 + 62 = 64 characters and a separator, so it breaks both rules; the expected check 1
    // shows that the separator is tested before the length.
    const std::string slashed64 = "a\\" + std::string(62, 'n');
    struct Case {
        const char *name;
        int count;
        // Otherwise the number of the check that the trace must name: 1 for a separator, 2 for the
        // length.
        int result;      // 0: accepted
        int budget;      // afterwards
    } cases[] = {
        {name63.c_str(), 7, 0, 7},
        {name64.c_str(), 7, 2, 42},
        {"a\\b", 7, 1, 42},
        {"a/b", 7, 1, 42},
        {"/absolute", 7, 1, 42},
        {slashed64.c_str(), 7, 1, 42},
        {nullptr, -1, 0, 0x7FFFFFFF},
        {nullptr, INT_MIN, 0, 0x7FFFFFFF},
        {nullptr, 0x7FFFFFFF, 0, 0x7FFFFFFF},
        {nullptr, 0x7FFFFFFE, 0, 0x7FFFFFFE},
        {nullptr, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        // Restores a budget of 42 before each case, so a refused call that still changed the count
        // from 42 to 7 would be noticed.
        ASSERT_EQ(ZuLogConfig(kName, 42), 1);
        ResetTrace();
        EXPECT_EQ(ZuLogConfig(c.name, c.count), c.result == 0 ? 1 : 0);
        EXPECT_EQ(Budget(), c.budget);
        if (c.result == 0) {
            EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
        } else {
            EXPECT_EQ(ZuTraceGet(nullptr, 0), ZU_ERR_ARGUMENT);
            EXPECT_EQ(TraceText(), "\nIN ZuSdk.dll ZuLog:\nAT 0069: check " +
                                       std::to_string(c.result) + " failed");
        }
    }

    // The 63-character name is used as the file's name.
    ASSERT_EQ(ZuLogConfig(name63.c_str(), 5), 1);
    EXPECT_EQ(ZuLog("x"), 1);
    EXPECT_TRUE(fs::is_regular_file(PathOf(name63)));
    // An empty name makes the path composition pick a time-based one.
    ASSERT_EQ(ZuLogConfig("", 5), 1);
    // The path is asked for before anything is logged, and ZuLog must then write to that very
    // path, so the name made up from the time has to stay the same between the two calls.
    char path[600];
    ASSERT_EQ(ZuLogConfigGet(path, sizeof path, nullptr), 1);
    std::string timed = fs::path(path).filename().string();
    EXPECT_TRUE(std::regex_match(timed, std::regex("\\d{10}\\.LOG"))) << timed;
    EXPECT_EQ(ZuLog("x"), 1);
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST_F(Log, ANullNameChangesOnlyTheBudgetAndTheFileStaysOpen)
{
    ASSERT_EQ(ZuLog("one"), 1);
    ASSERT_EQ(ZuLogConfig(nullptr, 5), 1);
    EXPECT_EQ(Budget(), 5);
    ASSERT_EQ(ZuLog("two"), 1);
    std::string text = Contents(PathOf(kName));
    // The search starts at position 1 to step over the header that opens the file at position 0.
    EXPECT_EQ(text.find("LOGGING OF: ", 1), std::string::npos) << "a second header";
    EXPECT_TRUE(std::regex_match(text, std::regex("[^]*\n\\d{7} ms: one\n\\d{7} ms: two")));
}

TEST_F(Log, ReopeningAnExistingFileAppendsOnTheSameLine)
{
    ASSERT_EQ(ZuLog("earlier"), 1);
    // Switching away closes the first file, and switching back makes the next entry open it again,
    // which adds a second header.
    ASSERT_EQ(ZuLogConfig("other.LOG", 10), 1);
    ASSERT_EQ(ZuLogConfig(kName, 10), 1);
    ASSERT_EQ(ZuLog("later"), 1);
    std::string text = Contents(PathOf(kName));
    std::string header = Header(" WinXP or higher");
    // Since the last entry has no line end, the second header follows "earlier" directly on the
    // same line.
    std::regex whole("LOGGING OF: [^]*\n\\d{7} ms: earlier" + std::string("LOGGING OF: ") +
                     "[^]*\n\n\\d{7} ms: later");
    EXPECT_TRUE(std::regex_match(text, whole)) << text;
    EXPECT_NE(text.find("ms: earlier" + header), std::string::npos);
}

TEST_F(Log, WithoutALogDirectoryNothingIsWrittenButTheBudgetIsUsed)
{
    // Stored with a number type below, to show that a value of the wrong type counts as no
    // directory.
    const uint32_t number = 1;
    struct Case {
        const char *what;
        int form;   // 0 missing, 1 empty string, 2 not a string
    } cases[] = {{"missing", 0}, {"empty", 1}, {"a number", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.form == 0)
            RemoveDirectorySetting();
        else if (c.form == 1)
            SetDirectory("");
        else
            ASSERT_EQ(zu::PlatCfgWriteTyped("SOFTWARE\\Tervana\\ZuSdk", "LogToPath",
                                            zu::kCfgTypeNumber, &number, sizeof number),
                      zu::PlatCfgStatus::kOk);
        // Sets the budget to 10, so the single lost entry must leave 9 although nothing reached a
        // file.
        ASSERT_EQ(ZuLogConfig(kName, 10), 1);
        ResetTrace();
        EXPECT_EQ(ZuLog("lost"), 0);
        EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u) << "ZuLog records nothing";
        EXPECT_EQ(Budget(), 9);

        char path[600];
        // An unlikely start value shows that the failing call leaves the caller's count alone.
        int count = -7;
        EXPECT_EQ(ZuLogConfigGet(path, sizeof path, &count), 0);
        EXPECT_EQ(count, -7);
        EXPECT_EQ(ZuTraceGet(nullptr, 0), ZU_ERR_FAILED);
        EXPECT_EQ(TraceText(), "\nIN ZuSdk.dll ZuLog:\nAT 0096: failed");
    }
    // Checked after all three cases: no log file may have been created in the former directory
    // either.
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(Log, ThePathMustFitTheCallersBuffer)
{
    const unsigned int n = unsigned(std::strlen(kName));
    const unsigned int length = unsigned(Directory().size());
    // The directory needs one byte more than the finished path. With a directory of 20 characters
    // and a name of 8, the path takes 29 bytes and its terminator makes 30, yet 30 is refused and
    // 31 accepted.
    struct Case {
        unsigned int size;
        bool fits;
    } cases[] = {
        {n + 3, false},            // never enough for a directory
        {length + n + 2, false},   // the directory does not fit its room
        {length + n + 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        ResetTrace();
        // Sized to exactly the length passed on, so a memory checker would see a write past the
        // end.
        std::vector<char> path(c.size);
        EXPECT_EQ(ZuLogConfigGet(path.data(), c.size, nullptr), c.fits ? 1 : 0);
        if (c.fits) {
            EXPECT_EQ(path.data(), PathOf(kName));
        } else {
            EXPECT_EQ(ZuTraceGet(nullptr, 0), ZU_ERR_ARGUMENT);
            EXPECT_EQ(TraceText(), "\nIN ZuSdk.dll ZuLog:\nAT 0096: failed");
        }
    }
    // A buffer of size 0 asks only for the budget.
    ResetTrace();
    int count = -1;
    // A real buffer passed with size 0 must keep its content.
    char unused = 'u';
    EXPECT_EQ(ZuLogConfigGet(&unused, 0, &count), 1);
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(unused, 'u');
}

#if !defined(_WIN32)
TEST_F(Log, AFailedWriteIsNotReportedAsWritten)
{
    // Together with the name below this gives /dev/full, a device on which writes fail with "no
    // space left". Both calls must return 0, and both are still charged: 10 - 2 = 8.
    SetDirectory("/dev");
    ASSERT_EQ(ZuLogConfig("full", 10), 1);
    EXPECT_EQ(ZuLog("nowhere to go"), 0);
    EXPECT_EQ(ZuLog("nor here"), 0);
    EXPECT_EQ(Budget(), 8);
}
#endif

// Only a regular file reached without a final link takes entries: a FIFO, a
// device or a link at the log's path is refused at once, so no entry
// vanishes with a result of 1 and no call blocks while holding the log lock.
TEST_F(Log, OnlyARegularFileThatIsNoLinkTakesEntries)
{
    struct Case {
        const char *what;
        std::string directory;
        std::string name;
    } cases[] = {
#if defined(_WIN32)
        {"a device", "\\\\.", "NUL"},
#else
        {"a device", "/dev", "null"},
        {"a FIFO", Directory(), "fifo.LOG"},
        {"a link to a file", Directory(), "link.LOG"},
#endif
    };
#if !defined(_WIN32)
    // Nothing reads from this FIFO, so a plain blocking open for writing would wait forever.
    ASSERT_EQ(mkfifo(PathOf("fifo.LOG").c_str(), 0600), 0);
    const std::string target = PathOf("elsewhere.txt");
    std::ofstream(target).close();
    fs::create_symlink(target, PathOf("link.LOG"));
#endif
    // Forty such entries exceed 80000 bytes, more than a pipe's usual 64 KiB, so a writer that did
    // get the FIFO open would block once it filled up.
    const std::string entry(2000, 'e');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetDirectory(c.directory);
        ASSERT_EQ(ZuLogConfig(c.name.c_str(), 100), 1);
        std::atomic<bool> done{false};
        // A plain int is enough, as it is read only after the writer has been joined.
        int written = 0;
        // Logging runs on a thread of its own so that a blocked call shows up as a failed check
        // and does not hang the test.
        std::thread writer([&] {
            ScopedThreadAttach attach;
            for (int i = 0; i < 40; ++i)
                written += ZuLog("%s", entry.c_str());
            done = true;
        });
        // Waits at most 1000 x 10 ms, about ten seconds, and stops as soon as the writer is done.
        for (int wait = 0; wait < 1000 && !done; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(done.load()) << "ZuLog blocked";
#if !defined(_WIN32)
        // Drains a FIFO that a faulty open left blocking, so the test ends.
        int reader = open((c.directory + "/" + c.name).c_str(), O_RDONLY | O_NONBLOCK);
        char sink[4096];
        // The reader is opened non-blocking, so an empty FIFO or one without a writer makes read
        // return 0 or less; the loop then sleeps and tries again until the writer ends.
        while (!done)
            if (reader < 0 || read(reader, sink, sizeof sink) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (reader >= 0)
            close(reader);
#endif
        writer.join();
        EXPECT_EQ(written, 0);
    }
#if !defined(_WIN32)
    // The target was created empty, so any size above 0 would mean that entries went through the
    // link.
    EXPECT_EQ(fs::file_size(target), 0u) << "the link was followed";
    EXPECT_TRUE(fs::is_symlink(PathOf("link.LOG")));
#endif
}

TEST_F(Log, EntriesOfSixteenThreadsNeverInterleaveAndTheBudgetIsExact)
{
    // Makes 16 x 100 = 1600 calls against a budget of 1000, so exactly 600 of them have to return
    // 0.
    constexpr int kThreads = 16, kCalls = 100;
    std::atomic<int> written{0};
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop variable changes while the threads
    // start.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &written] {
            ScopedThreadAttach attach;
            // Each thread fills its entries with a letter of its own, 'a' to 'p', so a mix of two
            // entries breaks the run of equal letters.
            const std::string padding(150, char('a' + t));
            for (int i = 0; i < kCalls; ++i)
                written += ZuLog("T%02d-%03d %s", t, i, padding.c_str());
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(written.load(), 1000);
    EXPECT_EQ(Budget(), 0);

    std::istringstream text(Contents(PathOf(kName)));
    std::string line;
    // Skips the header's four lines and the empty line after them.
    for (int i = 0; i < 5; ++i)
        std::getline(text, line);   // the header and the empty line
    // Captures one letter and demands 149 repeats of it, which makes up the 150 characters of
    // padding.
    std::regex entry("\\d{7} ms: T(\\d\\d)-(\\d{3}) ([a-p])\\3{149}");
    int entries = 0;
    // The call number expected next from each thread. Once the budget is spent, later calls all
    // fail, so a thread's entries must run from 0 upward without a gap.
    std::vector<int> next(kThreads, 0);
    while (std::getline(text, line)) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(line, parts, entry)) << line;
        int t = std::stoi(parts[1]), i = std::stoi(parts[2]);
        EXPECT_EQ(parts[3].str()[0], char('a' + t));
        EXPECT_EQ(i, next[t]) << "thread " << t << " out of order";
        next[t] = i + 1;
        ++entries;
    }
    EXPECT_EQ(entries, 1000);
}

}  // namespace
