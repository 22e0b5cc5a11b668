// A folder given as the views: the image files in it, in natural order
// (view2.png before view10.png), as a camera rig or a renderer numbers them.
#pragma once

#include <string>
#include <vector>

namespace zi {

bool IsFolder(const std::string &path);

// Adds the PNG and JPEG files of folder (by extension, in any case; hidden
// files skipped) to *files in natural order. Returns false with a message
// when the folder cannot be read or holds no image file.
bool ListFolderImages(const std::string &folder, std::vector<std::string> *files,
                      std::string *error);

// Natural order: runs of digits compare by their number, the rest byte by
// byte; names equal so (a01, a1) fall back to plain byte order.
bool NaturalLess(const std::string &a, const std::string &b);

} // namespace zi
