#include "diag/error_report.h"

#include <cstring>
#include <ctime>
#include <type_traits>

#include "diag/bounded_text.h"
#include "platform/platform.h"

namespace zu {

namespace {

const char kSeparator[] =
    "\n----------------------------------------------------------------------------------------------\n";

struct ReportCursor {
    ZuWChar *at;
    ZuWChar *end;
};

// Appends piece, each unit zero-extended to UTF-16. A line feed becomes CR-LF
// unless the piece has a carriage return just before it. A unit is written
// only while three units remain (a CR, an LF and the terminator); when they
// do not, the report ends with an apostrophe and takes nothing more.
template <class Unit> void ReportAppend(ReportCursor *cursor, const Unit *piece)
{
    if (piece == nullptr)
        return;
    typedef typename std::make_unsigned<Unit>::type Code;
    Code previous = 0;
    for (; *piece != 0; ++piece) {
        if (cursor->end - cursor->at < 3) {
            cursor->end[-2] = ZuWChar('\'');
            cursor->end[-1] = 0;
            cursor->at = cursor->end;
            return;
        }
        const Code code = static_cast<Code>(*piece);
        if (code == Code('\n') && previous != Code('\r'))
            *cursor->at++ = ZuWChar('\r');
        *cursor->at++ = static_cast<ZuWChar>(code);
        previous = code;
    }
}

// The asctime text of now in local time, or null.
const char *LocalTimeText(std::time_t now, char buffer[32])
{
#if defined(_WIN32)
    // The Windows run-time keeps these results per thread.
    const std::tm *local = std::localtime(&now);
    const char *text = local != nullptr ? std::asctime(local) : nullptr;
    if (text == nullptr)
        return nullptr;
    std::strncpy(buffer, text, 31);
    buffer[31] = '\0';
    return buffer;
#else
    std::tm local;
    if (localtime_r(&now, &local) == nullptr)
        return nullptr;
    return asctime_r(&local, buffer);
#endif
}

}  // namespace

bool ErrorMessageAccept(ErrorDialogData *data, const ZuWChar *message)
{
    if (message == nullptr || message[0] == 0)
        return false;
    size_t length = 0;
    while (message[length] != 0) {
        if (++length >= kErrorMessageUnits)
            return false;
    }
    std::memcpy(data->message, message, (length + 1) * sizeof *message);
    return true;
}

void ErrorReportHeader(char header[kReportTextBytes], const char *timeText,
                       const char *hostPath)
{
    char *at = header;
    char *const end = header + kReportTextBytes;
    header[0] = '\0';
    BoundedAppend(&at, end, "%s", timeText != nullptr ? timeText : "");
    if (at != header && at[-1] == '\n')
        at[-1] = ' ';
    if (hostPath == nullptr || hostPath[0] == '\0')
        return;
    const char *name = std::strrchr(hostPath, '\\');
    BoundedAppend(&at, end, "%s", name != nullptr ? name + 1 : hostPath);
    ModuleVersionAppend(&at, end, hostPath);
}

size_t ErrorReportCompose(ErrorDialogData *data, const char *header, const char *trace)
{
    ReportCursor cursor = {data->report, data->report + kErrorReportUnits};
    ReportAppend(&cursor, header);
    ReportAppend(&cursor, kSeparator);
    ReportAppend(&cursor, data->message);
    if (trace != nullptr && trace[0] == '\n')
        ++trace;
    ZuWChar *details = cursor.at;
    if (trace != nullptr && trace[0] != '\0') {
        ReportAppend(&cursor, kSeparator);
        details = cursor.at;
        ReportAppend(&cursor, trace);
    }
    if (cursor.at != cursor.end)
        *cursor.at = 0;
    // A report that overflowed before the details shows them empty: its
    // terminator is the last unit.
    if (details == cursor.end)
        details = cursor.end - 1;
    return static_cast<size_t>(details - data->report);
}

size_t ErrorReportBuild(ErrorDialogData *data)
{
    char timeText[32];
    char hostPath[kReportHostPathBytes];
    char header[kReportTextBytes];
    char trace[kReportTextBytes];
    PlatProcessPath(hostPath, sizeof hostPath);
    ErrorReportHeader(header, LocalTimeText(std::time(nullptr), timeText), hostPath);
    ZuTraceGet(trace, sizeof trace);
    return ErrorReportCompose(data, header, trace);
}

}  // namespace zu
