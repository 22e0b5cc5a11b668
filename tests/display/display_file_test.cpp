// Display type files: the scrambled 244-byte record, its checks and the
// trace entries of each failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "display/display_type.h"

namespace {

std::string TempPath(const char *name)
{
    return testing::TempDir() + "zudis_file_test_" + name;
}

std::vector<unsigned char> ReadAll(const std::string &path)
{
    std::vector<unsigned char> bytes;
    if (std::FILE *file = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(file);
    }
    return bytes;
}

void WriteAll(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), bytes.size(), 1, file), 1u);
    }
    std::fclose(file);
}

bool Exists(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file != nullptr)
        std::fclose(file);
    return file != nullptr;
}

// A record with a distinct value in every byte behind the magic, so that a
// moved, dropped or unscrambled byte shows.
DisplayType Sample()
{
    DisplayType type;
    unsigned char *bytes = reinterpret_cast<unsigned char *>(&type);
    for (size_t i = 0; i < sizeof type; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    std::memset(type.magic, 0, sizeof type.magic);
    std::strcpy(type.magic, ZU_DISPLAY_MAGIC);
    type.magic[14] = 'x';  // after the terminator: carried, never compared
    return type;
}

void ResetTrace() { ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr); }

// The trace holds code and exactly one failed check at line with result.
void ExpectTrace(unsigned int code, unsigned int line, int result)
{
    char text[2000];
    EXPECT_EQ(ZuTraceGet(text, sizeof text), code);
    char expected[64];
    std::snprintf(expected, sizeof expected, "AT %04u: check %d failed", line, result);
    EXPECT_NE(std::strstr(text, expected), nullptr) << text;
    EXPECT_NE(std::strstr(text, "ZuDis:"), nullptr) << text;
    int entries = 0;
    for (const char *at = std::strstr(text, "AT "); at != nullptr; at = std::strstr(at + 1, "AT "))
        ++entries;
    EXPECT_EQ(entries, 1) << text;
}

class DisplayFile : public testing::Test {
protected:
    void SetUp() override
    {
        ResetTrace();
        path_ = TempPath(testing::UnitTest::GetInstance()->current_test_info()->name());
        std::remove(path_.c_str());
    }
    void TearDown() override
    {
        std::remove(path_.c_str());
        ResetTrace();
    }
    std::string path_;
};

TEST_F(DisplayFile, RoundTripKeepsEveryByteAndStoresThemScrambled)
{
    const DisplayType original = Sample();
    DisplayType copy = original;
    ASSERT_EQ(ZuDis2Save(&copy, path_.c_str()), 1);
    EXPECT_EQ(std::memcmp(&copy, &original, sizeof copy), 0) << "save changed the caller's record";

    const std::vector<unsigned char> stored = ReadAll(path_);
    ASSERT_EQ(stored.size(), 244u);
    const unsigned char *plain = reinterpret_cast<const unsigned char *>(&original);
    // The files' scramble is fixed: every byte XOR 0xA7, as every shipped
    // display type file has it.
    for (size_t i = 0; i < stored.size(); ++i)
        ASSERT_EQ(stored[i], plain[i] ^ 0xA7) << "offset " << i;
    EXPECT_NE(std::memcmp(stored.data(), ZU_DISPLAY_MAGIC, sizeof ZU_DISPLAY_MAGIC), 0);

    DisplayType loaded;
    std::memset(&loaded, 0x55, sizeof loaded);
    ASSERT_EQ(ZuDis2Load(&loaded, path_.c_str()), 1);
    EXPECT_EQ(std::memcmp(&loaded, &original, sizeof loaded), 0);
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
}

TEST_F(DisplayFile, ScrambleIsItsOwnInverse)
{
    const DisplayType original = Sample();
    unsigned char once[244], twice[244];
    zu::ScrambleCopy(once, &original, sizeof once);
    zu::ScrambleCopy(twice, once, sizeof twice);
    EXPECT_EQ(std::memcmp(twice, &original, sizeof twice), 0);
    zu::ScrambleCopy(once, once, sizeof once);  // in place
    EXPECT_EQ(std::memcmp(once, &original, sizeof once), 0);
}

// Files of other lengths or contents: a short one leaves the record alone, a
// long one is read up to 244 bytes, a wrong mark overwrites the record.
TEST_F(DisplayFile, LoadByFileContent)
{
    const DisplayType original = Sample();
    std::vector<unsigned char> valid(244);
    zu::ScrambleCopy(valid.data(), &original, valid.size());

    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        int loaded;
        unsigned int code, line;
        int result;
    };
    std::vector<unsigned char> longer = valid;
    longer.push_back(0x42);
    const Case cases[] = {
        {"empty", {}, 0, ZU_ERR_ARG_OR_IO, 793, 3},
        {"243 bytes", std::vector<unsigned char>(valid.begin(), valid.end() - 1), 0,
         ZU_ERR_ARG_OR_IO, 793, 3},
        {"244 bytes", valid, 1, 0, 0, 0},
        {"245 bytes", longer, 1, 0, 0, 0},
        {"244 zero bytes", std::vector<unsigned char>(244, 0), 0, ZU_ERR_ARGUMENT, 798, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetTrace();
        WriteAll(path_, c.bytes);
        DisplayType target;
        std::memset(&target, 0x11, sizeof target);
        EXPECT_EQ(ZuDis2Load(&target, path_.c_str()), c.loaded);
        const unsigned char *got = reinterpret_cast<const unsigned char *>(&target);
        if (c.loaded) {
            EXPECT_EQ(std::memcmp(&target, &original, sizeof target), 0);
            EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
            continue;
        }
        ExpectTrace(c.code, c.line, c.result);
        // Failing early leaves the record as it was; failing at the mark
        // leaves the unscrambled file there.
        const unsigned char expected = c.line == 798 ? zu::kDisplayScrambleMask : 0x11;
        for (size_t i = 0; i < sizeof target; ++i)
            ASSERT_EQ(got[i], expected) << "offset " << i;
    }
}

// Only the 13 bytes of the mark and its terminator are compared.
TEST_F(DisplayFile, SaveRefusesAWrongMarkAndCreatesNoFile)
{
    for (size_t i = 0; i < sizeof ZU_DISPLAY_MAGIC; ++i) {
        SCOPED_TRACE(i);
        ResetTrace();
        DisplayType type = Sample();
        type.magic[i] ^= 0x20;
        EXPECT_EQ(ZuDis2Save(&type, path_.c_str()), 0);
        ExpectTrace(ZU_ERR_ARG_OR_IO, 769, 1);
        EXPECT_FALSE(Exists(path_));
    }
    ResetTrace();
    EXPECT_EQ(ZuDis2Save(nullptr, path_.c_str()), 0);
    ExpectTrace(ZU_ERR_ARG_OR_IO, 769, 1);
    EXPECT_FALSE(Exists(path_));
}

TEST_F(DisplayFile, ArgumentAndOpenFailures)
{
    const DisplayType type = Sample();
    DisplayType target = type;
    const std::string missingDir = TempPath("no_such_dir/x/t.zudis");
    struct Case {
        const char *what;
        int (*call)(const DisplayType *, DisplayType *, const char *);
        const char *path;
        unsigned int line;
        int result;
    };
    auto save = [](const DisplayType *t, DisplayType *, const char *p) { return ZuDis2Save(t, p); };
    auto load = [](const DisplayType *, DisplayType *t, const char *p) { return ZuDis2Load(t, p); };
    auto loadNull = [](const DisplayType *, DisplayType *, const char *p) {
        return ZuDis2Load(nullptr, p);
    };
    const Case cases[] = {
        {"save, null path", save, nullptr, 769, 2},
        {"save, empty path", save, "", 769, 2},
        {"save, missing folder", save, missingDir.c_str(), 769, 2},
        {"load, null record", loadNull, path_.c_str(), 793, 1},
        {"load, null path", load, nullptr, 793, 2},
        {"load, empty path", load, "", 793, 2},
        {"load, missing file", load, path_.c_str(), 793, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetTrace();
        EXPECT_EQ(c.call(&type, &target, c.path), 0);
        ExpectTrace(ZU_ERR_ARG_OR_IO, c.line, c.result);
        EXPECT_EQ(std::memcmp(&target, &type, sizeof target), 0);
    }
}

// A full disk shows only when the buffered record is flushed; that still
// counts as a failed write.
// Under Wine the Unix device is reachable through the drive of the root.
TEST_F(DisplayFile, FailedWriteIsReported)
{
#if defined(_WIN32)
    const char *full = "Z:\\dev\\full";
#else
    const char *full = "/dev/full";
#endif
    if (!Exists(full))
        GTEST_SKIP() << "no full device";
    const DisplayType type = Sample();
    EXPECT_EQ(ZuDis2Save(&type, full), 0);
    ExpectTrace(ZU_ERR_WRITE, 774, 1);
}

}  // namespace
