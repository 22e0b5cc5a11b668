#include "display_file.h"

#include "display_file_open.h"

namespace zs {

OpenedDisplay::~OpenedDisplay()
{
    if (handle != nullptr)
        ZuHandleDel(handle);
}

bool OpenDisplayFile(const std::string &path, OpenedDisplay *display, std::string *error)
{
    display->handle = zutool::OpenDisplayTypeFile(path, &display->type, error);
    if (display->handle == nullptr)
        return false;
    ZuDisInfo(display->handle, &display->info);
    return true;
}

} // namespace zs
