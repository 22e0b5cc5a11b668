// Replacing a file so that its old content is never lost: the new content
// goes to a temporary file in the same folder, which is flushed to the disk,
// closed and only then renamed over the old file. A failed write leaves the
// old file as it was and removes the temporary one; temporary files that a
// killed process left in the folder are removed by the next write there. The
// new file keeps the old one's permission bits.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zutool {

// Writes path through fill, which gets the temporary file's path (created
// empty, closed) and writes the whole content there, returning false with a
// reason in *error on failure. A path that exists and is not a regular file
// (a device, a FIFO) is never replaced: fill writes to it directly. A
// symbolic link is followed, and the file it names is replaced. Returns false
// with the reason in *error.
bool ReplaceContent(const std::string &path,
                 const std::function<bool(const std::string &target, std::string *error)> &fill,
                 std::string *error);

// Writes bytes to the file at path, checking every write, the flush and the
// close: a full disk is a failure. Does not replace anything itself.
bool WriteBytes(const std::string &path, const std::vector<unsigned char> &bytes,
                std::string *error);

// A stretch of bytes that is part of a file's content.
struct WrittenPart {
    const unsigned char *data;
    size_t size;
};

// WriteBytes for the parts, one after the other.
bool WriteBytes(const std::string &path, const std::vector<WrittenPart> &parts,
                std::string *error);

// ReplaceContent with the given bytes as the new content.
bool ReplaceContentWith(const std::string &path, const std::vector<unsigned char> &bytes,
                     std::string *error);

// ReplaceContent with the parts, one after the other, as the new content.
bool ReplaceContentWithParts(const std::string &path, const std::vector<WrittenPart> &parts,
                             std::string *error);

// True when both paths name the same existing file.
bool SameFile(const std::string &a, const std::string &b);

} // namespace zutool
