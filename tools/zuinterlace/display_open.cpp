/*
 * Turns a display choice into a handle with its source name, info and usage. OpenDisplay sends the
 * two file kinds to OpenFile, which makes the handle from a loaded record, and the others to
 * OpenCatalogue, which makes it from a number. Info and usage are then read back from the finished
 * handle, whichever way it was made; on failure they are left alone and the error holds the
 * reason.
 */
#include "display_open.h"

#include <cstdio>

#include "input_file.h"
#include "trace_text.h"

namespace zi {
namespace {

bool OpenFile(const std::string &path, OpenedDisplay *display, std::string *error)
{
    // Checked first: only a regular file is read (a FIFO would wait), and a
    // missing file gets the system's reason.
    std::string reason;
    if (!zutool::CheckInputFile(path, &reason)) {
        *error = "cannot open display type file '" + path + "': " + reason;
        return false;
    }
    DisplayType type;
    zutool::ClearTrace();
    if (!ZuDis2Load(&type, path.c_str())) {
        *error = "'" + path + "' is not a display type file\n" + zutool::TraceText();
        return false;
    }
    DisplayUsage usage = {-1, -1, 0, 0};
    display->handle = ZuDis2NewT(&type, &usage);
    if (display->handle == nullptr) {
        *error = "cannot create a display handle for '" + path + "'\n" + zutool::TraceText();
        return false;
    }
    display->source = path;
    return true;
}

bool OpenCatalogue(const DisplayChoice &choice, OpenedDisplay *display, std::string *error)
{
    unsigned entries = 0;
    zutool::ClearTrace();
    unsigned types = ZuDisInstalled(&entries);
    if (choice.kind == DisplayChoice::kInstalledType) {
        // Types count from 1, so a number equal to the count is still accepted. The cast makes a
        // negative number huge, so it is refused as well.
        if (static_cast<unsigned>(choice.number) > types) {
            *error = "no display type " + std::to_string(choice.number) + " is installed (" +
                     std::to_string(types) + " installed)";
            return false;
        }
        display->handle = ZuDisNew(choice.number);
        display->source = "installed type " + std::to_string(choice.number);
    } else {
        // Configured displays count from 0 here but from 1 in messages, and go to ZuDisNew as
        // negative numbers. With 2 entries, number 1 becomes -2 and is called "configured display
        // 2", while number 2 is refused as display 3.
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
