// Opening a display type file for a tool.
#pragma once

#include <string>

#include <ZuSdk.h>

namespace zutool {

// Loads the display type file at path into *type and makes a display handle
// for it with the type's own distance and centering. Returns the handle,
// which the caller drops with ZuHandleDel, or null with a message in *error.
ZuHandle *OpenDisplayTypeFile(const std::string &path, DisplayType *type, std::string *error);

}  // namespace zutool
