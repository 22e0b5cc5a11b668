// The error report: the caller's message, the thread's trace and a header
// line with the time and the host program, composed as one UTF-16 text with
// CR-LF line ends, ready for the clipboard. No window code: the dialog and
// the console form both show what is composed here.
#pragma once

#include <cstddef>

#include "ZuSdk.h"

namespace zu {

constexpr size_t kErrorMessageUnits = 2000;   // message with its terminator
constexpr size_t kErrorReportUnits = 6000;    // report with its terminator
constexpr size_t kReportTextBytes = 2048;     // header line, trace text
constexpr size_t kReportHostPathBytes = 512;  // the host executable's path

// What the error dialog keeps for its life; zero-filled before use.
struct ErrorDialogData {
    ZuWChar message[kErrorMessageUnits];
    ZuWChar report[kErrorReportUnits];
};

// Copies message into data->message; false, copying nothing, when it is
// null, empty or kErrorMessageUnits units long or longer.
bool ErrorMessageAccept(ErrorDialogData *data, const ZuWChar *message);

// The report's first line into header: timeText (an asctime text, may be
// null) with its final line feed made a blank, then the host's file name
// (behind the last backslash of hostPath) and the host's file version in
// parentheses when it has one. An empty hostPath adds neither.
void ErrorReportHeader(char header[kReportTextBytes], const char *timeText,
                       const char *hostPath);

// Composes data->report from header, data->message and trace: the header,
// a separator line, the message and, when the trace is not empty, another
// separator and the trace without its leading line feed. Bare line feeds
// become CR-LF; a report that does not fit ends with an apostrophe. Returns
// the offset in data->report where the trace (the error details) begins,
// which is the report's end when the trace is empty.
size_t ErrorReportCompose(ErrorDialogData *data, const char *header, const char *trace);

// Composes the report for the calling thread now: the local time, the host
// executable and the thread's trace text. Returns the details' offset.
size_t ErrorReportBuild(ErrorDialogData *data);

}  // namespace zu
