// The text form of a display type: a TOML document with one key per record
// field, lengths in millimetres, the slant in radians ("slant") or degrees
// ("slantDegrees"), the default centering as a fraction of one period and the
// four mask layout codes by their parts.
#pragma once

#include <string>

#include "ZuSdk.h"
#include "problems.h"

namespace zudis {

// Fills *type (magic included) from a description. Adds a problem for each
// field that is missing, unknown, of the wrong kind or out of its range (such
// a field stays 0 in *type); returns false when the text is not TOML at all.
// The record is not checked for plausibility here (see CheckRecord).
bool ReadDescription(const std::string &text, const std::string &source, DisplayType *type,
                     Problems *problems);

// The description of *type. Parts of the record that the text form cannot
// show (bytes after a text's terminator, a text without one) are described
// in *notes.
std::string WriteDescription(const DisplayType &type, std::vector<std::string> *notes);

}  // namespace zudis
