// The display type a picture was made for, opened from its .zudis file.
#pragma once

#include <string>

#include <ZuSdk.h>

namespace zs {

struct OpenedDisplay {
    ZuHandle *handle = nullptr;   // owned: dropped with ZuHandleDel
    DisplayType type = {};
    DisplayInfo info = {};
    ~OpenedDisplay();
};

// Loads the display type file at path and makes a handle for it with the
// type's own distance and centering. On failure returns false with a message.
bool OpenDisplayFile(const std::string &path, OpenedDisplay *display, std::string *error);

} // namespace zs
