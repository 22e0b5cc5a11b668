// Descriptions and records through pipes: "-" names standard input or
// standard output wherever zudis reads or writes one whole file.
#pragma once

#include <string>

namespace zudis {

// "standard input" (or "standard output") for "-", else the path itself:
// how messages name what was read or written.
std::string InputName(const std::string &path);
std::string OutputName(const std::string &path);

// A file of its own in the system's temporary folder, for the library's
// functions that read and write records only through a path; removed when
// the object goes.
class ScratchFile {
public:
    ScratchFile();
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    // False with the reason when no such file could be made.
    bool Made(std::string *error) const;
    const std::string &Path() const { return path_; }

    // Replaces the file's content by bytes, or reads it whole.
    bool Write(const std::string &bytes, std::string *error) const;
    bool Read(std::string *bytes, std::string *error) const;

private:
    std::string path_, error_;
};

}  // namespace zudis
