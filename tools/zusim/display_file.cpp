#include "display_file.h"

#include <cstdio>

#include "input_file.h"
#include "trace_text.h"

namespace zs {

OpenedDisplay::~OpenedDisplay()
{
    if (handle != nullptr)
        ZuHandleDel(handle);
}

bool OpenDisplayFile(const std::string &path, OpenedDisplay *display, std::string *error)
{
    // Checked first: only a regular file is read (a FIFO would wait), and a
    // missing file gets the system's reason.
    std::string reason;
    if (!zutool::CheckInputFile(path, &reason)) {
        *error = "cannot open display type file '" + path + "': " + reason;
        return false;
    }
    zutool::ClearTrace();
    if (!ZuDis2Load(&display->type, path.c_str())) {
        *error = "'" + path + "' is not a display type file\n" + zutool::TraceText();
        return false;
    }
    DisplayUsage usage = {-1, -1, 0, 0};
    display->handle = ZuDis2NewT(&display->type, &usage);
    if (display->handle == nullptr) {
        *error = "cannot create a display handle for '" + path + "'\n" + zutool::TraceText();
        return false;
    }
    ZuDisInfo(display->handle, &display->info);
    return true;
}

} // namespace zs
