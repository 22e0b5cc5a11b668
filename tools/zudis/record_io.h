// Reading records from display type files and descriptions.
#pragma once

#include <string>

#include "ZuSdk.h"
#include "problems.h"

namespace zudis {

// True for a path whose name ends in ".zudis" (any letter case).
bool IsRecordFile(const std::string &path);

// True for a path whose name ends in ".zudis" (any letter case), and for
// standard input ("-") holding anything but a description's text (nothing
// included).
bool IsRecordInput(const std::string &path);

// Loads a display type file through the library ("-": from standard input). False when no record could
// be read at all (the file is missing or shorter than a record); a record
// with a wrong format mark is returned with a problem for "magic".
bool LoadRecord(const std::string &path, DisplayType *type, Problems *problems);

// Reads and parses a description ("-": from standard input). False when it cannot be read or is not
// TOML; problems of single fields are added and the record is still filled.
bool LoadDescription(const std::string &path, DisplayType *type, Problems *problems);

// Writes *type to path through the library, replacing an older file only
// once the new one is complete ("-": to standard output). False with the
// reason in *error.
bool SaveRecord(const DisplayType &type, const std::string &path, std::string *error);

}  // namespace zudis
