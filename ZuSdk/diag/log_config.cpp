// ZuLogConfig and ZuLogConfigGet: the log file's name and remaining budget.
#include <cstring>

#include "ZuSdk.h"
#include "diag/log_state.h"
#include "diag/trace.h"
#include "diag/log_checks.h"

using namespace zu;

extern "C" unsigned char ZUCALL ZuLogConfig(const char *name, int count)
{
    LogLock lock;
    // A null name keeps the current name and the open file; only the budget changes.
    if (name != nullptr) {
        // Either separator would let the name leave the log directory.
        uint32_t result = std::strchr(name, '\\') != nullptr || std::strchr(name, '/') != nullptr
                              ? 1
                          : std::strlen(name) >= kLogNameSize ? 2
                                                              : 0;
        // A refused name returns here, before the name, the file or the budget has been touched.
        if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuLog, kLogConfigArguments, result))
            return 0;
        std::strcpy(zuLog.fileName, name);
        // ZuLogv opens a file only while this pointer is null, so closing here sends the next
        // entry to the new name.
        if (zuLog.file != nullptr) {
            std::fclose(zuLog.file);
            zuLog.file = nullptr;
        }
    }
    // Negative counts turn into large unsigned values, so -1 (0xFFFFFFFF) gives the largest
    // budget, while 0 stops logging.
    zuLog.budget = uint32_t(count) >= 0x7FFFFFFFu ? 0x7FFFFFFF : count;
    return 1;
}

extern "C" unsigned char ZUCALL ZuLogConfigGet(char *buffer, unsigned int size, int *count)
{
    LogLock lock;
    if (buffer != nullptr && size != 0) {
        // Also fixes a time-based name when none is set yet.
        uint32_t code = LogPathBuild(buffer, size);
        if (code != 0) {
            TraceFail(code, kSrcZuLog, kLogConfigGetFailed, "failed");
            return 0;
        }
    }
    if (count != nullptr)
        *count = zuLog.budget > 0 ? zuLog.budget : 0;
    return 1;
}
