// The per-thread error trace.
#include "diag/trace.h"

#include <cstring>
#include <new>

#include "ZuSdk.h"
#include "diag/bounded_text.h"
#include "frame/process.h"

namespace zu {

namespace {

constexpr uint32_t kFlagMask = ZU_TRACE_RESET | ZU_TRACE_CLEAR;
constexpr uint32_t kLocationSize = 1024;
constexpr char kNoRecordText[] = "thread without TLS";

// The calling thread's record, or null when its slot holds none; callers must check.
ThreadTrace *CurrentTrace()
{
    return static_cast<ThreadTrace *>(PlatTlsGet(zuTraceSlot));
}

// The part of a path behind its last backslash; the whole path when it has
// none or ends with one.
const char *BaseName(const char *path)
{
    const char *slash = std::strrchr(path, '\\');
    return slash != nullptr && slash[1] != '\0' ? slash + 1 : path;
}

bool NonEmpty(const char *text) { return text != nullptr && *text != '\0'; }

// True when the text at the last header starts with location and ":".
bool SameHeader(const ThreadTrace &trace, const char *location, size_t length)
{
    // lastHeader is stored before the header is appended, so after an overflow it can lie behind
    // the text; the bound below keeps both reads inside the array.
    if (trace.lastHeader < 0)
        return false;
    size_t at = static_cast<size_t>(trace.lastHeader);
    if (at + length + 1 > kTraceTextSize)
        return false;
    // The colon stops a prefix from matching: " ZuSdk.dll ZuDis" must not pass for " ZuSdk.dll
    // ZuDisDlg:".
    return std::memcmp(trace.text + at, location, length) == 0 &&
           trace.text[at + length] == ':';
}

// Every trace entry ends up here. The flags in value act first, then the code is kept, then up to
// three parts are appended: header, line number and message. Each return gives the kept code,
// which may differ from the one passed in.
uint32_t TraceWrite(uint32_t value, const char *location, uint32_t line,
                    const char *format, va_list args)
{
    ThreadTrace *trace = CurrentTrace();
    if (trace == nullptr)
        return ZU_ERR_NO_TRACE;
    // Comes before the flags, so a suspended trace ignores reset and clear as well.
    if (trace->disabled != 0)
        return trace->code;
    if (value & ZU_TRACE_RESET)
        trace->code = 0;
    if (value & ZU_TRACE_CLEAR) {
        trace->text[0] = '\0';
        trace->lastHeader = -1;
    }
    // The first code wins: after 5, a later 7 without reset adds its text but still returns 5.
    // Clearing the text alone leaves the code.
    if (trace->code == 0)
        trace->code = value & ~kFlagMask;

    size_t locationLength = std::strlen(location);
    bool header = locationLength != 0 && !SameHeader(*trace, location, locationLength);
    bool linePart = line != 0;
    bool message = NonEmpty(format);
    if (!header && !linePart && !message)
        return trace->code;

    char *end = trace->text + kTraceTextSize;
    // After an overflow the text is 1999 characters long, which leaves room for the terminator
    // only, so further non-empty pieces fail and renew the marker.
    char *cursor = trace->text + std::strlen(trace->text);
    if (header) {
        // The 3 skips "\nIN", so with 10 characters already present the location starts at offset
        // 13.
        trace->lastHeader = static_cast<int32_t>(cursor - trace->text) + 3;
        if (!BoundedAppend(&cursor, end, "\nIN%s:", location))
            return trace->code;
    }
    if (!linePart && !message)
        return trace->code;
    // Entries from the same location share one header and each add a line below it.
    if (!BoundedAppend(&cursor, end, "\n"))
        return trace->code;
    if (linePart && !BoundedAppend(&cursor, end, "AT %04d: ", int(line)))
        return trace->code;
    if (message)
        BoundedAppendV(&cursor, end, format, args);
    return trace->code;
}

}  // namespace

ThreadTrace *ThreadTraceNew()
{
    // new leaves the fields unset, so each is given its start value here; for the text a leading
    // zero is enough.
    ThreadTrace *trace = new (std::nothrow) ThreadTrace;
    if (trace != nullptr) {
        trace->disabled = 0;
        trace->code = 0;
        trace->text[0] = '\0';
        trace->lastHeader = -1;
    }
    return trace;
}

void ThreadTraceFree(ThreadTrace *trace) { delete trace; }

uint32_t TraceCheck(uint32_t code, const char *source, uint32_t line, uint32_t result)
{
    // Result 1 from ZuLogConfig, for example, adds the line "AT 0069: check 1 failed". The trace's
    // own return value is dropped, since callers test result.
    if (result != 0)
        ZuTraceMFL(code, kLibraryModule, source, line, "check %d failed", int(result));
    return result;
}

uint32_t TraceFail(uint32_t code, const char *source, uint32_t line, const char *message)
{
    // Passed through "%s" so that a percent sign in message is not taken as a format.
    return ZuTraceMFL(code, kLibraryModule, source, line, "%s", message);
}

}  // namespace zu

using namespace zu;

extern "C" unsigned int ZUCALL ZuTraceMFLv(unsigned int code, const char *module,
                                           const char *source, unsigned int line,
                                           const char *format, va_list args)
{
    char location[kLocationSize];
    location[0] = '\0';
    char *cursor = location;
    char *end = location + sizeof location;
    // The version lookup gets the whole module path, while the text shows only the base name. It
    // is skipped once the name has overflowed.
    if (NonEmpty(module) && BoundedAppend(&cursor, end, " %s", BaseName(module)))
        ModuleVersionAppend(&cursor, end, module);
    if (NonEmpty(source))
        BoundedAppend(&cursor, end, " %s", BaseName(source));
    return TraceWrite(code, location, line, format, args);
}

extern "C" unsigned int ZUCALL ZuTraceMFL(unsigned int code, const char *module,
                                          const char *source, unsigned int line,
                                          const char *format, ...)
{
    va_list args;
    va_start(args, format);
    unsigned int result = ZuTraceMFLv(code, module, source, line, format, args);
    va_end(args);
    return result;
}

// Differs from ZuTraceMFLv in the location only: no version is looked up, and text is added whole,
// without cutting at a backslash.
extern "C" unsigned int ZUCALL ZuTraceFTLv(unsigned int code, const char *source,
                                           const char *text, unsigned int line,
                                           const char *format, va_list args)
{
    char location[kLocationSize];
    location[0] = '\0';
    char *cursor = location;
    char *end = location + sizeof location;
    if (NonEmpty(source))
        BoundedAppend(&cursor, end, " %s", BaseName(source));
    if (NonEmpty(text))
        BoundedAppend(&cursor, end, " %s", text);
    return TraceWrite(code, location, line, format, args);
}

extern "C" unsigned int ZUCALL ZuTraceFTL(unsigned int code, const char *source,
                                          const char *text, unsigned int line,
                                          const char *format, ...)
{
    va_list args;
    va_start(args, format);
    unsigned int result = ZuTraceFTLv(code, source, text, line, format, args);
    va_end(args);
    return result;
}

extern "C" unsigned int ZUCALL ZuTraceGet(char *buffer, unsigned int size)
{
    ThreadTrace *trace = CurrentTrace();
    // A null buffer or zero size just queries the code.
    if (buffer != nullptr && size != 0) {
        const char *text = trace != nullptr ? trace->text : kNoRecordText;
        // strncpy fills the rest of the buffer with zeros but adds no terminator when the text is
        // cut, hence the next line.
        std::strncpy(buffer, text, size);
        buffer[size - 1] = '\0';
    }
    return trace != nullptr ? trace->code : ZU_ERR_NO_TRACE;
}

// Calls nest: after two disables it takes two enables to record again. Each enable must match an
// earlier disable, because TraceWrite records only at exactly 0.
extern "C" void ZUCALL ZuTraceEnable(int enable)
{
    ThreadTrace *trace = CurrentTrace();
    if (trace == nullptr)
        return;
    if (enable != 0)
        --trace->disabled;
    else
        ++trace->disabled;
}
