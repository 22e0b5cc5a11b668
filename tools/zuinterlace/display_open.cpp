#include "display_open.h"

#include "display_file_open.h"
#include "trace_text.h"

namespace zi {
namespace {

bool OpenFile(const std::string &path, OpenedDisplay *display, std::string *error)
{
    DisplayType type;
    display->handle = zutool::OpenDisplayTypeFile(path, &type, error);
    if (display->handle == nullptr)
        return false;
    display->source = path;
    return true;
}

bool OpenCatalogue(const DisplayChoice &choice, OpenedDisplay *display, std::string *error)
{
    unsigned entries = 0;
    zutool::ClearTrace();
    unsigned types = ZuDisInstalled(&entries);
    if (choice.kind == DisplayChoice::kInstalledType) {
        if (static_cast<unsigned>(choice.number) > types) {
            *error = "no display type " + std::to_string(choice.number) + " is installed (" +
                     std::to_string(types) + " installed)";
            return false;
        }
        display->handle = ZuDisNew(choice.number);
        display->source = "installed type " + std::to_string(choice.number);
    } else {
        if (static_cast<unsigned>(choice.number) >= entries) {
            *error = "no configured display " + std::to_string(choice.number + 1) + " (" +
                     std::to_string(entries) + " configured)";
            return false;
        }
        display->handle = ZuDisNew(-1 - choice.number);
        display->source = "configured display " + std::to_string(choice.number + 1);
    }
    if (display->handle == nullptr) {
        *error = "cannot create a display handle for " + display->source + "\n" + zutool::TraceText();
        return false;
    }
    return true;
}

} // namespace

bool OpenDisplay(const DisplayChoice &choice, OpenedDisplay *display, std::string *error)
{
    bool ok = choice.kind == DisplayChoice::kFile || choice.kind == DisplayChoice::kSampleFile
                  ? OpenFile(choice.path, display, error)
                  : OpenCatalogue(choice, display, error);
    if (!ok)
        return false;
    ZuDisInfo(display->handle, &display->info);
    ZuDis2Used(display->handle, &display->usage);
    return true;
}

} // namespace zi
