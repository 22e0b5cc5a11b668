// Opening the display type the picture is made for.
#pragma once

#include <string>

#include <ZuSdk.h>

#include "options.h"

namespace zi {

struct OpenedDisplay {
    ZuHandle *handle = nullptr;   // owned: dropped with ZuHandleDel
    DisplayInfo info = {};
    DisplayUsage usage = {};
    std::string source;           // where the type came from, for messages
};

// Creates a display handle for the choice: a .zudis file, an installed type
// or a configured display. On failure returns false with a message in *error.
bool OpenDisplay(const DisplayChoice &choice, OpenedDisplay *display, std::string *error);

} // namespace zi
