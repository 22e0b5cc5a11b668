// Standard input and output as whole files: read once and kept, written in
// binary with every failure reported.
#pragma once

#include <string>
#include <vector>

#include "safe_write.h"

namespace zutool {

// The whole of standard input, read (in binary) the first time it is asked
// for and kept, so that it can be looked at and then read as a file is.
// Null with the reason in *error when it cannot be read.
const std::string *StandardInput(std::string *error);

// Writes the parts one after the other to standard output (in binary) and
// flushes it. False with the reason in *error, a reader that closed the
// pipe included.
bool WriteStandardOutput(const std::vector<WrittenPart> &parts, std::string *error);

// The same for one string of bytes.
bool WriteStandardOutput(const std::string &bytes, std::string *error);

} // namespace zutool
