// ZuErrDlgW where there are no Win32 dialogs: the report the dialog would
// copy is written to standard error, in UTF-8 with the platform's line ends.
#include <cstdio>
#include <new>

#include "ZuSdk.h"
#include "diag/error_report.h"

using namespace zu;

namespace {

// Appends the UTF-8 form of code to out; returns the new end.
char *PutUtf8(char *out, unsigned long code)
{
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | code >> 6);
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | code >> 12);
        *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | code >> 18);
        *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// The report in UTF-8: CR-LF becomes LF, a surrogate pair one character, an
// unpaired surrogate U+FFFD. Three bytes per unit at most.
void ReportToUtf8(const ZuWChar *report, char *out)
{
    for (; *report != 0; ++report) {
        unsigned long code = *report;
        if (code == '\r' && report[1] == '\n')
            continue;
        if (code >= 0xD800 && code < 0xDC00 && report[1] >= 0xDC00 && report[1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (report[1] - 0xDC00);
            ++report;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        out = PutUtf8(out, code);
    }
    *out = '\0';
}

// The report and its UTF-8 text, on the heap: together they are too big for
// a small thread stack.
struct ConsoleReport {
    ErrorDialogData data;
    char text[3 * kErrorReportUnits + 1];
};

}  // namespace

extern "C" int ZUCALL ZuErrDlgW(void *, const ZuWChar *message)
{
    ConsoleReport *report = new (std::nothrow) ConsoleReport();
    if (report == nullptr)
        return 0;
    const bool accepted = ErrorMessageAccept(&report->data, message);
    if (accepted) {
        ErrorReportBuild(&report->data);
        ReportToUtf8(report->data.report, report->text);
        std::fprintf(stderr, "%s\n", report->text);
        std::fflush(stderr);
    }
    delete report;
    return accepted ? 1 : 0;
}
