// Opening the files a tool reads: only regular files are inputs. A FIFO, a
// device or a folder given as an input is refused at once with a reason,
// never opened in a way that waits for a writer.
#pragma once

#include <cstdio>
#include <string>

namespace zutool {

// Opens path for reading in binary mode when it names a regular file (or a
// link to one). Otherwise null, with the reason in *error: the system's
// reason when it cannot be opened, "it is a folder" or "it is not a regular
// file (a FIFO or a device)".
std::FILE *OpenInputFile(const std::string &path, std::string *error);

// The same test without keeping the file open: true for a regular file that
// can be read.
bool CheckInputFile(const std::string &path, std::string *error);

} // namespace zutool
