/*
 * Tries a plain open before the SDK's load and handle creation, so each of the three failures
 * returns null with its own message.
 */
#include "display_file_open.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "trace_text.h"

namespace zutool {

ZuHandle *OpenDisplayTypeFile(const std::string &path, DisplayType *type, std::string *error)
{
    // Opened here first so that a missing file gets the system's reason.
    std::FILE *probe = std::fopen(path.c_str(), "rb");
    if (probe == nullptr) {
        *error = "cannot open display type file '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    std::fclose(probe);
    // Cleared before the load, so that the trace text added to either message below leaves out
    // earlier calls.
    ClearTrace();
    if (!ZuDis2Load(type, path.c_str())) {
        *error = "'" + path + "' is not a display type file\n" + TraceText();
        return nullptr;
    }
    DisplayUsage usage = {-1, -1, 0, 0};
    ZuHandle *handle = ZuDis2NewT(type, &usage);
    // *type is already loaded here, so a null return does not mean it is unchanged.
    if (handle == nullptr)
        *error = "cannot create a display handle for '" + path + "'\n" + TraceText();
    return handle;
}

}  // namespace zutool
