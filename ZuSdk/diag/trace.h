// The per-thread error trace: the record each thread owns, and TraceCheck,
// the one way library code records a failed check.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace zu {

constexpr uint32_t kTraceTextSize = 2000;

struct ThreadTrace {
    int32_t disabled;            // suspension depth; records only while 0
    uint32_t code;               // first code since the last reset
    char text[kTraceTextSize];   // zero-terminated, at most 1999 characters
    int32_t lastHeader;          // offset of the last header's location, or -1
};

// A fresh record (nothing recorded), or null when memory is short.
ThreadTrace *ThreadTraceNew();
void ThreadTraceFree(ThreadTrace *trace);

// The module name that library code reports its failures under.
constexpr const char kLibraryModule[] = "ZuSdk.dll";

// Source modules named in trace entries.
constexpr const char kSrcZuCfg[] = "ZuCfg";
constexpr const char kSrcZuDis[] = "ZuDis";
constexpr const char kSrcZuDisDlg[] = "ZuDisDlg";
constexpr const char kSrcZuGl[] = "ZuGl";
constexpr const char kSrcZuHandle[] = "ZuHandle";
constexpr const char kSrcZuLog[] = "ZuLog";
constexpr const char kSrcZuRast[] = "ZuRast";

// Records "check %d failed" with code, source module and line when result is
// non-zero; returns result unchanged.
uint32_t TraceCheck(uint32_t code, const char *source, uint32_t line, uint32_t result);

// Records a failure with its own message under the library's module.
uint32_t TraceFail(uint32_t code, const char *source, uint32_t line, const char *message);

}  // namespace zu
