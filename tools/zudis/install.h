// Installing a display type file where the library's catalogue finds it.
#pragma once

#include <string>

namespace zudis {

// The setting that holds the file pattern of the installed display types.
constexpr const char kPatternSetting[] = "ZuSdk\\DisplayDes";

// Checks the file and writes it into folder (or, when folder is empty, into
// the folder of the configured pattern), then points the setting at that
// folder's "*.zudis" unless the configured pattern already covers the file.
// Returns the exit status.
int Install(const std::string &file, const std::string &folder);

// Prints the configured pattern; exit status 1 when none is configured.
int Where();

// Prints the display types that the library's catalogue finds for this
// program, by type number. Exit status 1 when the catalogue cannot be loaded.
int List();

}  // namespace zudis
