// The log file's library-wide state, guarded by the log lock.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frame/process.h"

namespace zu {

constexpr uint32_t kLogNameSize = 64;
constexpr int32_t kLogBudgetAtLoad = 1000;

struct LogState {
    char fileName[kLogNameSize];   // name without directory; empty until chosen
    std::FILE *file;               // open from the first entry on, or null
    int32_t budget;                // entries that may still be written
};

// Only touched with zuLocks[kLogLock] held.
extern LogState zuLog;

// Composes the log file's full path into buffer: the machine's LogToPath
// setting, a directory separator unless the setting ends with one, and the
// file name (chosen from the current time when none is set yet). Returns 0,
// or 0x40000000 when the buffer cannot hold the path and 0x2000000 when no
// log directory is configured.
uint32_t LogPathBuild(char *buffer, uint32_t size);

// Holds the log lock for its scope.
class LogLock {
public:
    LogLock() { PlatLockEnter(&zuLocks[kLogLock]); }
    ~LogLock() { PlatLockLeave(&zuLocks[kLogLock]); }
    LogLock(const LogLock &) = delete;
    LogLock &operator=(const LogLock &) = delete;
};

}  // namespace zu
