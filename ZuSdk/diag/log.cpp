// ZuLog and ZuLogv: one time-stamped entry per call in the log file.
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "ZuSdk.h"
#include "diag/log_state.h"
#include "platform/platform.h"

using namespace zu;

namespace {

constexpr uint32_t kLogBufferSize = 2048;
constexpr int kLogMessageMax = 2028;
constexpr uint32_t kProcessPathSize = 261;

const char *OsVersionText(int osClass)
{
    switch (osClass) {
    case 1: return " Win98 or WinME";
    case 2: return " Win2k";
    case 3: return " WinXP or higher";
    default: return " unrecognized...";
    }
}

// The four pieces that open a log file, each one string write.
void WriteHeader(std::FILE *file)
{
    char piece[kProcessPathSize + 16];
    char path[kProcessPathSize];
    PlatProcessPath(path, sizeof path);
    std::snprintf(piece, sizeof piece, "LOGGING OF: %s", path);
    std::fputs(piece, file);
    std::snprintf(piece, sizeof piece, "\nLOGGING ON: level %i", 0);
    std::fputs(piece, file);
    std::snprintf(piece, sizeof piece, "\nOS VERSION:%s", OsVersionText(zuOsVersion));
    std::fputs(piece, file);
    const std::tm *started = std::localtime(&zuStartTime);
    const char *text = started != nullptr ? std::asctime(started) : nullptr;
    std::snprintf(piece, sizeof piece, "\nSTARTED AT: %s", text != nullptr ? text : "\n");
    std::fputs(piece, file);
}

}  // namespace

extern "C" int ZUCALL ZuLogv(const char *format, va_list args)
{
    LogLock lock;
    if (format == nullptr || *format == '\0')
        return 0;
    if (--zuLog.budget < 0) {
        zuLog.budget = 0;
        return 0;
    }

    if (zuLog.file == nullptr) {
        char path[kLogBufferSize];
        if (LogPathBuild(path, sizeof path) != 0)
            return 0;
        zuLog.file = PlatOpenLogFile(path);
        if (zuLog.file == nullptr)
            return 0;
        WriteHeader(zuLog.file);
    }

    char entry[kLogBufferSize];
    int32_t elapsed = int32_t(PlatTickCount() - zuStartTicks);
    int prefix = std::snprintf(entry, sizeof entry, "\n%07i ms: ", int(elapsed));
    std::vsnprintf(entry + prefix, kLogMessageMax + 1, format, args);

    PlatDebugOutput(entry);
    // A full disk or a failing device is reported, not taken for a written
    // entry; the error is cleared so a later entry can succeed.
    bool written = std::fputs(entry, zuLog.file) >= 0;
    written = std::fflush(zuLog.file) == 0 && written;
    if (!written)
        std::clearerr(zuLog.file);
    return written ? 1 : 0;
}

extern "C" int ZUCALL ZuLog(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int result = ZuLogv(format, args);
    va_end(args);
    return result;
}
