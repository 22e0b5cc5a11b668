// The error report: its header line, the separators, line ends, the trace's
// first line feed, an empty trace, overflow at the report's last units, the
// message limits; natively also the console form of ZuErrDlgW.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "ZuSdk.h"
#include "diag/error_report.h"

namespace {

using WText = std::basic_string<ZuWChar>;

// Each byte of text zero-extended to one unit.
WText W(const std::string &text)
{
    WText wide;
    for (unsigned char c : text)
        wide += static_cast<ZuWChar>(c);
    return wide;
}

const WText kSep = W("\r\n" + std::string(94, '-') + "\r\n");

std::string Header(const char *timeText, const char *hostPath)
{
    char header[zu::kReportTextBytes];
    zu::ErrorReportHeader(header, timeText, hostPath);
    return header;
}

// The report composed from header, message and trace, and the details as the
// dialog's edit receives them.
struct Composed {
    WText report, details;
};

Composed Compose(const std::string &header, const WText &message, const std::string &trace)
{
    static zu::ErrorDialogData data;
    data = zu::ErrorDialogData();
    EXPECT_TRUE(zu::ErrorMessageAccept(&data, message.c_str()));
    const size_t details = zu::ErrorReportCompose(&data, header.c_str(), trace.c_str());
    EXPECT_LT(details, zu::kErrorReportUnits);
    return {data.report, data.report + details};
}

TEST(ErrorReport, HeaderLine)
{
    const char *time = "Fri Dec 18 21:05:35 2026\n";
    struct Case {
        const char *timeText, *hostPath, *expected;
    } const cases[] = {
        {time, "C:\\App\\bin\\host.exe", "Fri Dec 18 21:05:35 2026 host.exe"},
        {time, "host.exe", "Fri Dec 18 21:05:35 2026 host.exe"},
        {time, "", "Fri Dec 18 21:05:35 2026 "},
        {time, nullptr, "Fri Dec 18 21:05:35 2026 "},
        {nullptr, "C:\\host.exe", "host.exe"},
        // Only the final line feed of the time becomes a blank.
        {"a\nb\n", "x.exe", "a\nb x.exe"},
        // A module that is not loaded has no version to show.
        {time, "C:\\nowhere\\NoSuchModule.dll", "Fri Dec 18 21:05:35 2026 NoSuchModule.dll"},
#if !defined(_WIN32)
        // Natively the library answers for its own file name with its version.
        {time, "ZuSdk.dll", "Fri Dec 18 21:05:35 2026 ZuSdk.dll(1.4.9.3)"},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Header(c.timeText, c.hostPath), c.expected);
    }
}

TEST(ErrorReport, Composition)
{
    const WText lStroke(1, ZuWChar(0x141));
    struct Case {
        const char *name;
        WText message;
        std::string trace;
        WText report, details;
    } const cases[] = {
        {"empty trace: header, one separator, message", W("Failed."), "",
         W("H") + kSep + W("Failed."), W("")},
        {"a trace of only its line feed is empty", W("Failed."), "\n",
         W("H") + kSep + W("Failed."), W("")},
        {"the trace's first line feed dropped, the others CR-LF", W("Failed."),
         "\nIN ZuSdk.dll ZuDis:\nAT 0294: check 1 failed",
         W("H") + kSep + W("Failed.") + kSep + W("IN ZuSdk.dll ZuDis:\r\nAT 0294: check 1 failed"),
         W("IN ZuSdk.dll ZuDis:\r\nAT 0294: check 1 failed")},
        {"a trace without a leading line feed kept whole", W("m"), "x\n\ny",
         W("H") + kSep + W("m") + kSep + W("x\r\n\r\ny"), W("x\r\n\r\ny")},
        {"CR-LF kept, bare LF made CR-LF, bare CR kept", W("a\r\nb\nc\rd\n"), "",
         W("H") + kSep + W("a\r\nb\r\nc\rd\r\n"), W("")},
        {"8-bit trace text zero-extended, wide units kept", W("x") + lStroke, "\n\xE9",
         W("H") + kSep + W("x") + lStroke + kSep + W("\xE9"), W("\xE9")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Composed composed = Compose("H", c.message, c.trace);
        EXPECT_TRUE(composed.report == c.report);
        EXPECT_TRUE(composed.details == c.details);
    }
}

TEST(ErrorReport, OverflowEndsInTheMarkerAtTheLastUnits)
{
    // Header, separator, a full message, separator, trace: 2195 units beside
    // the header and the trace's tail. A unit is written while three units
    // remain, so 5998 units fit, and a CR-LF pair may end at unit 5999.
    const WText message(1999, ZuWChar('m'));
    const std::string trace1999 = "\n" + std::string(1999, 'x');
    const std::string trace1998lf = "\n" + std::string(1998, 'x') + "\n";
    const WText lf = W("\r\n");
    struct Case {
        const char *name;
        size_t headerLength;
        std::string trace;
        WText fullTail;  // what the trace adds when nothing is cut
        bool cut;
    } const cases[] = {
        {"5998 units fit", 1804, trace1999, WText(1999, 'x'), false},
        {"the 5999th unit is cut", 1805, trace1999, WText(1999, 'x'), true},
        {"a CR-LF starting at unit 5998 fits", 1804, trace1998lf, WText(1998, 'x') + lf, false},
        {"a CR-LF starting at unit 5999 is cut", 1805, trace1998lf, WText(1998, 'x') + lf, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string header(c.headerLength, 'h');
        const WText full = W(header) + kSep + message + kSep + c.fullTail;
        const Composed composed = Compose(header, message, c.trace);
        const WText expected = c.cut ? full.substr(0, 5998) + W("'") : full;
        EXPECT_EQ(composed.report.size(), expected.size());
        EXPECT_TRUE(composed.report == expected);
        EXPECT_TRUE(composed.details == expected.substr(c.headerLength + 2 * kSep.size() + 1999));
    }

    // Cut before the details: nothing more is appended, and the details are
    // empty.
    const std::string header(2047, 'h');
    const WText lines(1999, ZuWChar('\n'));
    WText crlf;
    for (int i = 0; i < 1999; ++i)
        crlf += lf;
    const Composed composed = Compose(header, lines, "\nsome trace");
    EXPECT_TRUE(composed.report == (W(header) + kSep + crlf).substr(0, 5998) + W("'"));
    EXPECT_TRUE(composed.details.empty());
}

TEST(ErrorReport, MessageLimits)
{
    static zu::ErrorDialogData data;
    const WText longest(1999, ZuWChar('m'));
    const WText tooLong(2000, ZuWChar('m'));
    const ZuWChar empty[1] = {0};
    EXPECT_FALSE(zu::ErrorMessageAccept(&data, nullptr));
    EXPECT_FALSE(zu::ErrorMessageAccept(&data, empty));
    EXPECT_FALSE(zu::ErrorMessageAccept(&data, tooLong.c_str()));
    EXPECT_EQ(data.message[0], 0) << "a refused message was copied";
    ASSERT_TRUE(zu::ErrorMessageAccept(&data, longest.c_str()));
    EXPECT_TRUE(WText(data.message) == longest);
}

#if !defined(_WIN32)
// Without Win32 dialogs the report goes to standard error, in UTF-8 with
// LF line ends; the trace is read, not changed.
TEST(ErrorReport, ConsoleFormOnStandardError)
{
    ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR | ZU_ERR_ARGUMENT, nullptr, "src\\ZuDis", 294,
               "check %d failed", 1);
    const ZuWChar message[] = {'G', 'r', 0xFC, 0xDF, 'e', '\r', '\n', 0x141,
                               0xD83D, 0xDE00, '\n', 0xD800, 0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZuErrDlgW(nullptr, message), 1);
    const std::string out = testing::internal::GetCapturedStderr();
    const std::string sep = "\n" + std::string(94, '-') + "\n";
    const std::string body = sep + "Gr\xC3\xBC\xC3\x9F" "e\n\xC5\x81\xF0\x9F\x98\x80\n\xEF\xBF\xBD" +
                             sep + "IN ZuDis:\nAT 0294: check 1 failed\n";
    ASSERT_GT(out.size(), body.size());
    EXPECT_EQ(out.substr(out.size() - body.size()), body);
    // The header: the asctime text, a blank and the executable's whole path.
    EXPECT_TRUE(std::regex_match(out.substr(0, out.size() - body.size()),
                                 std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                                            "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} /.*zusdk_unit")))
        << out;
    char trace[64];
    EXPECT_EQ(ZuTraceGet(trace, sizeof trace), ZU_ERR_ARGUMENT);

    const WText tooLong(2000, ZuWChar('m'));
    const ZuWChar empty[1] = {0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZuErrDlgW(nullptr, tooLong.c_str()), 0);
    EXPECT_EQ(ZuErrDlgW(nullptr, empty), 0);
    EXPECT_EQ(ZuErrDlgW(nullptr, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
}
#endif

}  // namespace
