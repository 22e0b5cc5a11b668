#include "display_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zs {

OpenedDisplay::~OpenedDisplay()
{
    if (handle != nullptr)
        ZuHandleDel(handle);
}

bool OpenDisplayFile(const std::string &path, OpenedDisplay *display, std::string *error)
{
    // Opened here first so that a missing file gets the system's reason.
    std::FILE *probe = std::fopen(path.c_str(), "rb");
    if (probe == nullptr) {
        *error = "cannot open display type file '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::fclose(probe);
    ClearTrace();
    if (!ZuDis2Load(&display->type, path.c_str())) {
        *error = "'" + path + "' is not a display type file\n" + TraceText();
        return false;
    }
    DisplayUsage usage = {-1, -1, 0, 0};
    display->handle = ZuDis2NewT(&display->type, &usage);
    if (display->handle == nullptr) {
        *error = "cannot create a display handle for '" + path + "'\n" + TraceText();
        return false;
    }
    ZuDisInfo(display->handle, &display->info);
    return true;
}

void ClearTrace()
{
    ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, "", "", 0, "");
}

std::string TraceText()
{
    char buffer[2048];
    ZuTraceGet(buffer, sizeof buffer);
    std::string text;
    for (const char *p = buffer; *p != '\0'; ++p) {
        if (*p != '\r')
            text += *p == '\n' ? std::string("\n    ") : std::string(1, *p);
    }
    size_t end = text.find_last_not_of("\n ");
    return end == std::string::npos ? std::string() : "    " + text.substr(0, end + 1);
}

} // namespace zs
