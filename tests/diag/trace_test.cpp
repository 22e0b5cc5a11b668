// The per-thread error trace: codes and flags, how entries and headers are
// written, overflow, suspension, reading the text back, and a thread without
// a trace record.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "frame/process.h"
#include "platform/platform.h"

namespace {

constexpr unsigned kReset = ZU_TRACE_RESET;
constexpr unsigned kClear = ZU_TRACE_CLEAR;

// A module name that is never loaded, so no version is looked up for it.
constexpr const char kNoModule[] = "C:\\nowhere\\NoSuchModule.dll";

std::string Text()
{
    char text[2100];
    ZuTraceGet(text, sizeof text);
    return text;
}

unsigned Code() { return ZuTraceGet(nullptr, 0); }

unsigned CallMFLv(unsigned code, const char *module, const char *source, unsigned line,
                  const char *format, ...)
{
    va_list args;
    va_start(args, format);
    unsigned result = ZuTraceMFLv(code, module, source, line, format, args);
    va_end(args);
    return result;
}

unsigned CallFTLv(unsigned code, const char *source, const char *text, unsigned line,
                  const char *format, ...)
{
    va_list args;
    va_start(args, format);
    unsigned result = ZuTraceFTLv(code, source, text, line, format, args);
    va_end(args);
    return result;
}

class Trace : public testing::Test {
protected:
    // Every test starts with an empty, recording trace, whatever the test
    // before it left behind.
    void SetUp() override
    {
        auto *trace = static_cast<zu::ThreadTrace *>(zu::PlatTlsGet(zu::zuTraceSlot));
        ASSERT_NE(trace, nullptr);
        trace->disabled = 0;
        ZuTraceMFL(kReset | kClear, nullptr, nullptr, 0, nullptr);
        ASSERT_EQ(Code(), 0u);
        ASSERT_EQ(Text(), "");
    }
};

TEST_F(Trace, CheckRecordsOnlyAFailedResultAndReturnsIt)
{
    EXPECT_EQ(zu::TraceCheck(ZU_ERR_ARGUMENT, zu::kSrcZuDis, 294, 0), 0u);
    EXPECT_EQ(Code(), 0u);
    EXPECT_EQ(Text(), "");

    EXPECT_EQ(zu::TraceCheck(ZU_ERR_ARGUMENT, zu::kSrcZuDis, 294, 3), 3u);
    EXPECT_EQ(Code(), ZU_ERR_ARGUMENT);
    const std::string text = Text();
    EXPECT_EQ(text.compare(0, 13, "\nIN ZuSdk.dll"), 0) << text;
    const std::string tail = " ZuDis:\nAT 0294: check 3 failed";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(Trace, TheFirstCodeIsKept)
{
    EXPECT_EQ(ZuTraceMFL(ZU_ERR_ARG_OR_IO, nullptr, "a", 1, "x"), ZU_ERR_ARG_OR_IO);
    EXPECT_EQ(ZuTraceMFL(ZU_ERR_WRITE, nullptr, "b", 2, "y"), ZU_ERR_ARG_OR_IO);
    EXPECT_EQ(Code(), ZU_ERR_ARG_OR_IO);
}

TEST_F(Trace, ResetReplacesTheCodeAndClearEmptiesTheText)
{
    const std::string first = "\nIN first.cpp:\nAT 0001: one";
    struct Case { unsigned value; unsigned code; std::string text; };
    const Case cases[] = {
        {ZU_ERR_WRITE, ZU_ERR_ARG_OR_IO, first + "\nAT 0002: two"},
        {kReset | ZU_ERR_WRITE, ZU_ERR_WRITE, first + "\nAT 0002: two"},
        // Clearing also forgets the last header, so it is written again.
        {kClear | ZU_ERR_WRITE, ZU_ERR_ARG_OR_IO, "\nIN first.cpp:\nAT 0002: two"},
        {kReset | kClear | ZU_ERR_WRITE, ZU_ERR_WRITE, "\nIN first.cpp:\nAT 0002: two"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        SetUp();
        ZuTraceMFL(ZU_ERR_ARG_OR_IO, nullptr, "first.cpp", 1, "one");
        EXPECT_EQ(ZuTraceMFL(c.value, nullptr, "first.cpp", 2, "two"), c.code);
        EXPECT_EQ(Code(), c.code);
        EXPECT_EQ(Text(), c.text);
    }

    // Both flags with nothing else reset the whole trace and append nothing.
    EXPECT_EQ(ZuTraceMFL(kReset | kClear, nullptr, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(Code(), 0u);
    EXPECT_EQ(Text(), "");
}

TEST_F(Trace, EntriesAreMadeOfTheLocationLineAndMessage)
{
    enum Form { kMFL, kMFLv, kFTL, kFTLv };
    struct Case {
        Form form;
        const char *first, *second;  // module and source, or source and free text
        unsigned line;
        const char *format;
        std::string text;
    };
    const Case cases[] = {
        {kMFL, nullptr, "C:\\src\\ZuDis.cpp", 5, "m %d", "\nIN ZuDis.cpp:\nAT 0005: m 7"},
        {kMFLv, nullptr, "C:\\src\\ZuDis.cpp", 5, "m %d", "\nIN ZuDis.cpp:\nAT 0005: m 7"},
        // A module that is not loaded shows no version.
        {kMFL, kNoModule, "src", 5, "m", "\nIN NoSuchModule.dll src:\nAT 0005: m"},
        // A name ending with a backslash is shown whole.
        {kMFL, "dir\\", "a\\b\\", 5, "m", "\nIN dir\\ a\\b\\:\nAT 0005: m"},
        {kMFL, "", "", 5, "m", "\nAT 0005: m"},        // no location, no header
        {kMFL, nullptr, "s", 0, "m %d", "\nIN s:\nm 7"},  // line 0: no AT part
        {kMFL, nullptr, "s", 12345, "m", "\nIN s:\nAT 12345: m"},
        {kMFL, nullptr, "s", 0, nullptr, "\nIN s:"},   // header only
        {kMFL, nullptr, "s", 0, "", "\nIN s:"},
        {kMFL, nullptr, "s", 3, nullptr, "\nIN s:\nAT 0003: "},
        {kMFL, nullptr, nullptr, 0, nullptr, ""},      // nothing but the code
        {kFTL, "C:\\src\\file.cpp", "free text", 12, "m %d", "\nIN file.cpp free text:\nAT 0012: m 7"},
        {kFTLv, "C:\\src\\file.cpp", "free text", 12, "m %d", "\nIN file.cpp free text:\nAT 0012: m 7"},
        // The free text is shown whole, and no version is looked up.
        {kFTL, nullptr, "a\\b", 1, "m", "\nIN a\\b:\nAT 0001: m"},
        {kFTL, "ZuSdk.dll", nullptr, 1, "m", "\nIN ZuSdk.dll:\nAT 0001: m"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "expecting \"" << c.text << '"');
        SetUp();
        unsigned result = 0;
        switch (c.form) {
        case kMFL: result = ZuTraceMFL(ZU_ERR_ARGUMENT, c.first, c.second, c.line, c.format, 7); break;
        case kMFLv: result = CallMFLv(ZU_ERR_ARGUMENT, c.first, c.second, c.line, c.format, 7); break;
        case kFTL: result = ZuTraceFTL(ZU_ERR_ARGUMENT, c.first, c.second, c.line, c.format, 7); break;
        case kFTLv: result = CallFTLv(ZU_ERR_ARGUMENT, c.first, c.second, c.line, c.format, 7); break;
        }
        EXPECT_EQ(result, ZU_ERR_ARGUMENT);
        EXPECT_EQ(Code(), ZU_ERR_ARGUMENT);
        EXPECT_EQ(Text(), c.text);
    }
}

TEST_F(Trace, AHeaderIsWrittenOnlyWhenTheLocationChanges)
{
    ZuTraceMFL(ZU_ERR_ARGUMENT, nullptr, "mod", 1, "a");
    ZuTraceMFL(ZU_ERR_ARGUMENT, nullptr, "mod", 2, "b");
    ZuTraceMFL(ZU_ERR_ARGUMENT, nullptr, "mod", 0, nullptr);  // same header: nothing
    ZuTraceMFL(ZU_ERR_ARGUMENT, nullptr, "mo", 3, "c");       // a prefix is another place
    ZuTraceMFL(ZU_ERR_ARGUMENT, nullptr, "mod", 4, "d");
    ZuTraceFTL(ZU_ERR_ARGUMENT, "mod", nullptr, 5, "e");      // the same location text
    ZuTraceFTL(ZU_ERR_ARGUMENT, "mod", "x", 0, nullptr);
    EXPECT_EQ(Text(),
              "\nIN mod:\nAT 0001: a\nAT 0002: b"
              "\nIN mo:\nAT 0003: c"
              "\nIN mod:\nAT 0004: d\nAT 0005: e"
              "\nIN mod x:");
}

TEST_F(Trace, AFullTextEndsWithTheMarkerAndKeepsIt)
{
    const std::string payload(100, 'x');
    std::string written;
    for (unsigned line = 1; line <= 30; ++line) {
        ZuTraceMFL(ZU_ERR_ARGUMENT, nullptr, "s", line, "%s", payload.c_str());
        char entry[160];
        std::snprintf(entry, sizeof entry, "%s\nAT %04u: %s", line == 1 ? "\nIN s:" : "", line,
                      payload.c_str());
        written += entry;
    }
    ASSERT_GT(written.size(), 1999u);
    const std::string full = written.substr(0, 1998) + "'";
    EXPECT_EQ(Text(), full);

    // Further entries of every kind leave the full text as it is, but a code
    // is still recorded.
    ZuTraceMFL(ZU_ERR_ARGUMENT, nullptr, "other", 31, "y");
    ZuTraceFTL(ZU_ERR_ARGUMENT, nullptr, "free", 0, nullptr);
    ZuTraceMFL(ZU_ERR_ARGUMENT, nullptr, nullptr, 0, "%s", "");
    EXPECT_EQ(Text(), full);
    EXPECT_EQ(ZuTraceMFL(kReset | ZU_ERR_WRITE, nullptr, "s", 32, "z"), ZU_ERR_WRITE);
    EXPECT_EQ(Text(), full);

    // Clearing makes room again.
    ZuTraceMFL(kClear | ZU_ERR_ARGUMENT, nullptr, "s", 33, "m");
    EXPECT_EQ(Text(), "\nIN s:\nAT 0033: m");
}

TEST_F(Trace, ALocationLongerThanItsBufferIsCutWithTheMarker)
{
    const std::string longName(1500, 'q');
    // The location holds 1023 characters: the blank, what fits, the marker.
    const std::string cut = " " + std::string(1021, 'q') + "'";
    struct Case { bool module; const char *first, *second; };
    const Case cases[] = {
        {true, nullptr, longName.c_str()},   // a long source file
        {true, longName.c_str(), "src"},     // a long module name; the source no longer fits
        {false, longName.c_str(), "text"},   // a long source file for the free-text form
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.module ? "module form" : "free-text form");
        SetUp();
        for (unsigned line = 1; line <= 2; ++line) {
            if (c.module)
                ZuTraceMFL(ZU_ERR_ARGUMENT, c.first, c.second, line, "m");
            else
                ZuTraceFTL(ZU_ERR_ARGUMENT, c.first, c.second, line, "m");
        }
        // The second entry has the same location, so it adds no header.
        EXPECT_EQ(Text(), "\nIN" + cut + ":\nAT 0001: m\nAT 0002: m");
    }
}

TEST_F(Trace, SuspensionsNestAndANegativeDepthSuspendsToo)
{
    ZuTraceMFL(ZU_ERR_ARG_OR_IO, nullptr, "s", 1, "kept");
    const std::string kept = "\nIN s:\nAT 0001: kept";

    struct Step { int enable; bool recording; };
    const Step steps[] = {
        {0, false}, {0, false}, {1, false}, {1, true},   // nested suspension
        {1, false}, {1, false}, {0, false}, {0, true},   // resumed below zero
    };
    unsigned line = 10;
    std::string expected = kept;
    for (const Step &step : steps) {
        SCOPED_TRACE(line);
        ZuTraceEnable(step.enable);
        // While suspended nothing changes, not even through the flags, and the
        // calls report the present code.
        EXPECT_EQ(ZuTraceMFL(kReset | kClear | ZU_ERR_WRITE, nullptr, "s", line, "r"),
                  step.recording ? ZU_ERR_WRITE : ZU_ERR_ARG_OR_IO);
        if (step.recording) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "\nIN s:\nAT %04u: r", line);
            expected = entry;
            EXPECT_EQ(Text(), expected);
            // Back to the starting state for the next round.
            ZuTraceMFL(kReset | kClear | ZU_ERR_ARG_OR_IO, nullptr, "s", 1, "kept");
            expected = kept;
        } else {
            EXPECT_EQ(Text(), expected);
            EXPECT_EQ(Code(), ZU_ERR_ARG_OR_IO);
            EXPECT_EQ(ZuTraceFTL(ZU_ERR_WRITE, "s", "t", line, "r"), ZU_ERR_ARG_OR_IO);
            EXPECT_EQ(zu::TraceCheck(ZU_ERR_WRITE, zu::kSrcZuDis, 1, 4), 4u);
            EXPECT_EQ(Text(), expected);
        }
        ++line;
    }
}

TEST_F(Trace, GetCopiesAtMostSizeBytesAndZeroFillsTheRest)
{
    ZuTraceMFL(ZU_ERR_ARGUMENT, nullptr, "s", 1, "abc");
    const std::string text = "\nIN s:\nAT 0001: abc";  // 19 characters

    struct Case { char *buffer; unsigned size; std::string copied; unsigned zeros; };
    char buffer[64];
    const Case cases[] = {
        {nullptr, 64, "", 0},      // only the code
        {buffer, 0, "", 0},        // buffer untouched
        {buffer, 1, "", 1},        // only a terminator
        {buffer, 5, text.substr(0, 4), 1},
        {buffer, 19, text.substr(0, 18), 1},
        {buffer, 20, text, 1},
        {buffer, 40, text, 21},    // the rest of the size filled with zeros
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(ZuTraceGet(c.buffer, c.size), ZU_ERR_ARGUMENT);
        const std::string expected =
            c.copied + std::string(c.zeros, '\0') +
            std::string(sizeof buffer - c.copied.size() - c.zeros, '#');
        EXPECT_EQ(std::string(buffer, sizeof buffer), expected);
    }
}

TEST_F(Trace, AThreadWithoutARecordIsToldSo)
{
    std::string text, shortText;
    unsigned codes[6] = {};
    unsigned checkResult = 0;
    std::thread([&] {
        // Whatever the system gave this thread, it now has no record.
        zu::PlatTlsSet(zu::zuTraceSlot, nullptr);
        codes[0] = ZuTraceMFL(ZU_ERR_ARGUMENT, nullptr, "s", 1, "m");
        codes[1] = ZuTraceFTL(ZU_ERR_ARGUMENT, "s", "t", 1, "m");
        codes[2] = CallMFLv(ZU_ERR_ARGUMENT, nullptr, "s", 1, "m");
        codes[3] = CallFTLv(ZU_ERR_ARGUMENT, "s", "t", 1, "m");
        ZuTraceEnable(0);
        ZuTraceEnable(1);
        checkResult = zu::TraceCheck(ZU_ERR_ARGUMENT, zu::kSrcZuDis, 1, 2);
        codes[4] = ZuTraceGet(nullptr, 0);
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        codes[5] = ZuTraceGet(buffer, sizeof buffer);
        text.assign(buffer, sizeof buffer);
        ZuTraceGet(buffer, 5);
        shortText = buffer;
    }).join();

    for (unsigned code : codes)
        EXPECT_EQ(code, ZU_ERR_NO_TRACE);
    EXPECT_EQ(checkResult, 2u);
    EXPECT_EQ(text, std::string("thread without TLS") + std::string(14, '\0'));
    EXPECT_EQ(shortText, "thre");
    // The main thread's trace saw none of it.
    EXPECT_EQ(Code(), 0u);
    EXPECT_EQ(Text(), "");
}

}  // namespace
