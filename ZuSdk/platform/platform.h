// The library's contract with the operating system. Everything outside
// platform/ (and the Win32 user-interface code) reaches the system only
// through these functions; platform/win32/ and platform/posix/ implement them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zu {

// ---- Thread-local slot ----------------------------------------------------

constexpr uint32_t kNoTlsSlot = 0xFFFFFFFFu;

// What happens to a thread's value of a slot when the thread ends.
enum class PlatTlsEnd {
    kKeep,           // nothing: the value's owner frees it
    kThreadDetach,   // the library's thread detach runs for it (the trace slot);
                     // Windows delivers that detach itself, POSIX through the
                     // slot's destructor
};

// Allocates a slot; kNoTlsSlot when none is available.
uint32_t PlatTlsAlloc(PlatTlsEnd end = PlatTlsEnd::kKeep);
// Releases a slot; kNoTlsSlot is ignored.
void PlatTlsFree(uint32_t slot);
// This thread's value of the slot, null when unset or the slot is invalid.
// Systems without a thread-start notification deliver the thread attach of
// the library the first time a thread asks.
void *PlatTlsGet(uint32_t slot);
// Sets this thread's value; false for an invalid slot.
bool PlatTlsSet(uint32_t slot, void *value);

// ---- Recursive lock -------------------------------------------------------

// Storage big enough for the system's recursive lock on every target.
struct PlatLock {
    alignas(8) unsigned char opaque[64];
};

void PlatLockInit(PlatLock *lock);
void PlatLockDelete(PlatLock *lock);
void PlatLockEnter(PlatLock *lock);
void PlatLockLeave(PlatLock *lock);

// ---- Atomics and time -----------------------------------------------------

// Adds delta to *target atomically; returns the value held before.
int32_t PlatAtomicAdd(volatile int32_t *target, int32_t delta);

// Milliseconds since an arbitrary start, wrapping modulo 2^32.
uint32_t PlatTickCount();

// ---- Processor and system -------------------------------------------------

// EDX of CPUID leaf 1; 0 when the processor has no CPUID.
uint32_t PlatCpuFeatures();

// Vector instruction sets that both the processor and the system (which
// must save the wide registers) support. Probed once and cached; safe from
// any thread.
constexpr uint32_t kPlatCpuSse2 = 1u;
constexpr uint32_t kPlatCpuAvx2 = 2u;
uint32_t PlatCpuVectorFeatures();

// The system's version triple as the Windows version query reports it.
struct PlatOsVersion {
    uint32_t platformId;
    uint32_t major;
    uint32_t minor;
};
// False when the version cannot be queried.
bool PlatQueryOsVersion(PlatOsVersion *version);

// ---- Modules --------------------------------------------------------------

// The raw version resource (a VS_VERSIONINFO block) of the loaded module
// called name; null when no such module is loaded or it has none.
const void *PlatModuleVersionResource(const char *name, size_t *size);

// ---- User notification ----------------------------------------------------

// Shows a modal message with no owner window and waits until it is closed.
// style uses the Windows message-box style bits.
void PlatMessageBox(const char *text, const char *caption, uint32_t style);

// Writes text to the debugger output.
void PlatDebugOutput(const char *text);

// ---- Settings store -------------------------------------------------------
//
// Machine-wide named values: a key path of backslash-separated sub-keys below
// the machine root (the registry's HKEY_LOCAL_MACHINE on Windows, a folder
// tree elsewhere) and a value name within that key; an empty value name is
// the key's default value.

enum class PlatCfgStatus {
    kOk,          // the value was read or written
    kNoKey,       // the key is missing or cannot be opened (read), or cannot
                  // be created or opened (write)
    kNoValue,     // the key exists but has no such value
    kNotString,   // the value exists but is not a plain string
    kTooLong,     // the value does not fit the buffer
    kFailed,      // any other failure of the query or the write
};

enum class PlatCfgAccess {
    kQuery,   // the right to query values only
    kRead,    // full read access
};

// Reads the bytes of a string value into buffer (size bytes) and sets *count
// to how many there are; they end in a terminator only when the value was
// stored with one (CfgReadText in settings/ makes the text). kTooLong when
// the value has more than size bytes. Never creates a key.
PlatCfgStatus PlatCfgReadBytes(const char *keyPath, const char *valueName, char *buffer,
                               uint32_t size, PlatCfgAccess access, uint32_t *count);

// Stores text, terminator included, as a string value, creating missing keys.
// Answers kNoKey when the key cannot be created or opened and kFailed when the
// value cannot be written. A value is replaced as a whole: a reader sees the
// old or the new value, never a mix.
PlatCfgStatus PlatCfgWrite(const char *keyPath, const char *valueName, const char *text);

// Value types as the Windows registry numbers them.
constexpr uint32_t kCfgTypeString = 1;         // REG_SZ
constexpr uint32_t kCfgTypeExpandString = 2;   // REG_EXPAND_SZ
constexpr uint32_t kCfgTypeBinary = 3;         // REG_BINARY
constexpr uint32_t kCfgTypeNumber = 4;         // REG_DWORD

// Stores count raw bytes as a value of the given type, creating missing keys;
// the form other programs (installers, administrators) leave values in.
PlatCfgStatus PlatCfgWriteTyped(const char *keyPath, const char *valueName, uint32_t type,
                                const void *data, uint32_t count);

// ---- Files and the host process -------------------------------------------

// The character that separates directories in a path.
extern const char kPlatDirSeparator;

// Full path of the host process's executable, cut to size - 1 characters and
// always terminated; an empty text when it cannot be found.
void PlatProcessPath(char *buffer, uint32_t size);

// Opens path for reading in binary mode when it names a regular file (or a
// link to one); null for anything else. A FIFO or a device is never opened in
// a way that could wait for a writer.
std::FILE *PlatOpenRegularFile(const char *path);

// Opens path for appending text (reads allowed), creating it when missing,
// only when it is a regular file reached without following a symbolic link
// (or other redirection) at its last component; null for anything else. A
// FIFO, a device or a pipe is never opened in a way that could block a later
// write or wait for a reader.
std::FILE *PlatOpenLogFile(const char *path);

// ---- File search ----------------------------------------------------------
//
// The regular files of one directory whose names match a wildcard ("*" any
// run of characters, "?" one character), given as a pattern: the directory,
// the separator, the wildcard name. Folders, devices and FIFOs are skipped.
// Matches come in no particular order.

struct PlatFileSearch;

// Starts a search and stores the first match's name (without its directory)
// in *name; null when nothing matches or the directory cannot be read. The
// name stays valid until the next call on the search.
PlatFileSearch *PlatFindFirst(const char *pattern, const char **name);
// Stores the next match's name in *name; false when the search is over.
bool PlatFindNext(PlatFileSearch *search, const char **name);
// Ends the search and frees it.
void PlatFindClose(PlatFileSearch *search);


// ---- OpenGL ---------------------------------------------------------------
//
// The GL entry points of the calling thread's current context, found at run
// time: Windows asks the WGL driver and opengl32's own exports; elsewhere the
// EGL and GLX libraries are opened the first time a caller asks, so that the
// library itself loads on a machine without GL.

// Calling convention of GL entry points.
#if defined(_WIN32) && !defined(_WIN64)
#define ZU_GL_CALL __stdcall
#else
#define ZU_GL_CALL
#endif

// An identifier of the calling thread's current GL context; null when none
// is current or no GL library can be opened.
void *PlatGlCurrentContext();

// The entry point called name for the current context; null when the driver
// has none or no GL library can be opened.
void *PlatGlProc(const char *name);

}  // namespace zu
