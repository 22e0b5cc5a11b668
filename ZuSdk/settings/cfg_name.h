// How a setting's name addresses a key and a value below the maker key.
#pragma once

#include <cstddef>

namespace zu {

constexpr size_t kCfgKeyTextSize = 1024;

// The maker key that every setting lies below, relative to the machine root.
constexpr char kCfgMakerKey[] = "SOFTWARE\\Tervana";

// Formats "<maker key>\<name>" into text (kCfgKeyTextSize bytes) and splits
// it at its last backslash: text becomes the key path and *valueName points
// to the value name behind it (empty for a name ending in a backslash, which
// addresses the key's default value). False when the formatted text and its
// terminator do not fit.
bool CfgSplitName(const char *name, char *text, const char **valueName);

}  // namespace zu
