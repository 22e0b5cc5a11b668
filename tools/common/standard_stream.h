// Standard input and output as whole files: read once and kept, written in
// binary with every failure reported.
#pragma once

#include <string>

namespace zutool {

// The whole of standard input, read (in binary) the first time it is asked
// for and kept, so that it can be looked at and then read as a file is.
// Null with the reason in *error when it cannot be read.
const std::string *StandardInput(std::string *error);

// Writes bytes to standard output (in binary) and flushes it. False with
// the reason in *error, a reader that closed the pipe included.
bool WriteStandardOutput(const std::string &bytes, std::string *error);

} // namespace zutool
