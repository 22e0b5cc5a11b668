// The display type a tool works for, as the tools name it on the command
// line: -d FILE.zudis, N (installed type N) or configured[:K] (configured
// display K, from 1).
#pragma once

#include <string>

#include <ZuSdk.h>

namespace zutool {

struct DisplayChoice {
    enum Kind { kSampleFile, kFile, kInstalledType, kConfigured } kind = kSampleFile;
    std::string path;    // kFile and kSampleFile: the .zudis file
    int number = 0;      // kInstalledType: type number from 1; kConfigured: display from 0
};

// The -d option's help text.
extern const char kDisplayHelp[];

// Reads "FILE", "N", "configured" or "configured:K". On failure returns
// false with a message in *error.
bool ParseDisplayChoice(const std::string &text, DisplayChoice *choice, std::string *error);

struct OpenedDisplay {
    ZuHandle *handle = nullptr;   // the caller drops it with ZuHandleDel
    DisplayInfo info = {};
    DisplayUsage usage = {};
    std::string source;           // where the type came from, for messages
    DisplayType type = {};        // the type's record, when asked for
};

// Creates a display handle for the choice. With wantRecord, *display's type
// is the type's record too: read from the file, or for a catalogue type
// from the file the catalogue took it from. On failure returns false with a
// message in *error.
bool OpenDisplay(const DisplayChoice &choice, OpenedDisplay *display, std::string *error,
                 bool wantRecord = false);

// The folder holding the running executable, with a trailing separator;
// empty when it cannot be told.
std::string ExecutableFolder();

} // namespace zutool
