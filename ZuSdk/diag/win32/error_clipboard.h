// Copying the error report to the clipboard.
#pragma once

#include "ZuSdk.h"

namespace zu {

// Places report on the clipboard: as Unicode text on Windows 2000 and later,
// as 8-bit text (the low byte of every unit) on Windows 98 and ME. An empty
// report, or one that cannot be placed in global memory, copies nothing.
void ErrorReportCopy(const ZuWChar *report);

}  // namespace zu
