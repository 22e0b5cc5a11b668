/*
 * Turns the text of a display option into a DisplayChoice, and a choice into an open display
 * handle with its info and usage. ParseDisplayChoice only sorts the text by form; whether the
 * file, type or display exists shows when OpenDisplay passes the choice to OpenFile or
 * OpenCatalogue. For a catalogue choice whose record is wanted, FindRecord then searches the
 * catalogue's files by the type name just read from the handle. The library's trace is shared
 * state, cleared ahead of calls whose failure message quotes it.
 */
#include "display_choice.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "count_text.h"
#include "input_file.h"
#include "trace_text.h"

namespace zutool {

const char kDisplayHelp[] =
    "a .zudis file, an installed type number (1, 2, ...), 'configured' or\n"
    "'configured:K' (configured display K, from 1)";

namespace {

bool OpenFile(const std::string &path, OpenedDisplay *display, std::string *error)
{
    // Checked first: only a regular file is read (a FIFO would wait), and a
    // missing file gets the system's reason.
    std::string reason;
    if (!CheckInputFile(path, &reason)) {
        *error = "cannot open display type file '" + path + "': " + reason;
        return false;
    }
    ClearTrace();
    if (!ZuDis2Load(&display->type, path.c_str())) {
        *error = "'" + path + "' is not a display type file\n" + TraceText();
        return false;
    }
    DisplayUsage usage = {-1, -1, 0, 0};
    // The handle is made from the record just loaded into display->type, so a file choice has its
    // record filled in whether or not the caller wants it.
    display->handle = ZuDis2NewT(&display->type, &usage);
    if (display->handle == nullptr) {
        *error = "cannot create a display handle for '" + path + "'\n" + TraceText();
        return false;
    }
    display->source = path;
    return true;
}

bool OpenCatalogue(const DisplayChoice &choice, OpenedDisplay *display, std::string *error)
{
    unsigned entries = 0;
    ClearTrace();
    unsigned types = ZuDisInstalled(&entries);
    if (choice.kind == DisplayChoice::kInstalledType) {
        // Type numbers count from 1 and display numbers from 0, hence > here and >= below: with 3
        // of each, type 3 and stored display 2 pass, while stored display 3 is refused and
        // reported as 4.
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
        // Configured displays take the negative numbers, 0 becoming -1 and 1 becoming -2, which
        // keeps them apart from type numbers.
        display->handle = ZuDisNew(-1 - choice.number);
        display->source = "configured display " + std::to_string(choice.number + 1);
    }
    if (display->handle == nullptr) {
        *error = "cannot create a display handle for " + display->source + "\n" + TraceText();
        return false;
    }
    return true;
}

// A file name pattern of the catalogue's: '*' any run of characters, '?'
// any one.
bool Matches(const char *pattern, const char *name)
{
    if (*pattern == '\0')
        return *name == '\0';
    // The star either ends here or swallows one character and stays: "a*c" matches "abbc" after
    // two swallows.
    if (*pattern == '*')
        return Matches(pattern + 1, name) || (*name != '\0' && Matches(pattern, name + 1));
#if defined(_WIN32)
    bool same = std::tolower(static_cast<unsigned char>(*pattern)) ==
                std::tolower(static_cast<unsigned char>(*name));
#else
    bool same = *pattern == *name;
#endif
    // The end of the name is tested first, so '?' cannot match the terminator and the recursion
    // does not step past it.
    return *name != '\0' && (*pattern == '?' || same) && Matches(pattern + 1, name + 1);
}

// The files the catalogue reads: "default.zudis" beside the executable, or
// those the pattern in "ZuSdk\DisplayDes" finds.
std::vector<std::string> CatalogueFiles()
{
    std::string beside = ExecutableFolder() + "default.zudis";
    std::string unused;
    if (CheckInputFile(beside, &unused))
        return {beside};
    std::vector<std::string> files;
    char pattern[2048];
    if (!ZuCfgGet("ZuSdk\\DisplayDes", pattern, sizeof pattern))
        return files;
    std::string text = pattern;
    size_t cut = text.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? "." : text.substr(0, cut);
    std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
    // An empty folder means the only separator was the leading one, so the root is searched.
    if (DIR *dir = opendir(folder.empty() ? "/" : folder.c_str())) {
        while (const dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.' && Matches(name.c_str(), entry->d_name))
                files.push_back(text.substr(0, cut + 1) + entry->d_name);
        closedir(dir);
    }
    return files;
}

// Needs display->info filled in already. Files that fail to load are passed over, the first one
// with the same type name wins, and display->type is left alone unless one matches.
bool FindRecord(OpenedDisplay *display, std::string *error)
{
    for (const std::string &file : CatalogueFiles()) {
        DisplayType type;
        ClearTrace();
        if (ZuDis2Load(&type, file.c_str()) && std::strcmp(type.name, display->info.name) == 0) {
            display->type = type;
            return true;
        }
    }
    ClearTrace();
    *error = "the file of display type '" + std::string(display->info.name) + "' (" +
             display->source + ") is not among the files the catalogue reads";
    return false;
}

} // namespace

bool ParseDisplayChoice(const std::string &text, DisplayChoice *choice, std::string *error)
{
    unsigned long number = 0;
    const std::string configured = "configured";
    // Numbers above 31 are not refused here: "40" falls through to the last branch and becomes a
    // file name.
    if (ParseCount(text, 31, &number)) {
        if (number == 0) {
            *error = "display type numbers start at 1";
            return false;
        }
        choice->kind = DisplayChoice::kInstalledType;
        choice->number = static_cast<int>(number);
    } else if (text == configured) {
        choice->kind = DisplayChoice::kConfigured;
        // "configured:3" is stored as display 2; "configured:" leaves an empty count, which
        // ParseCount refuses.
        choice->number = 0;
    } else if (text.compare(0, configured.size() + 1, configured + ":") == 0) {
        if (!ParseCount(text.substr(configured.size() + 1), 16, &number) || number == 0) {
            *error = "configured displays are numbered 1 to 16: '" + text + "'";
            return false;
        }
        choice->kind = DisplayChoice::kConfigured;
        choice->number = static_cast<int>(number) - 1;
    } else if (text.empty()) {
        *error = "empty display name";
        return false;
    } else {
        choice->kind = DisplayChoice::kFile;
        choice->path = text;
    }
    return true;
}

bool OpenDisplay(const DisplayChoice &choice, OpenedDisplay *display, std::string *error,
                 bool wantRecord)
{
    const bool file = choice.kind == DisplayChoice::kFile || choice.kind == DisplayChoice::kSampleFile;
    bool ok = file ? OpenFile(choice.path, display, error) : OpenCatalogue(choice, display, error);
    if (!ok)
        return false;
    ZuDisInfo(display->handle, &display->info);
    ZuDis2Used(display->handle, &display->usage);
    if (wantRecord && !file && !FindRecord(display, error)) {
        // The handle is dropped and nulled here, so a failed call leaves the caller nothing to
        // delete.
        ZuHandleDel(display->handle);
        display->handle = nullptr;
        return false;
    }
    return true;
}

std::string ExecutableFolder()
{
#if defined(_WIN32)
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return std::string();
    std::string folder(path, length);
    size_t cut = folder.find_last_of("\\/");
#else
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts a long path silently and adds no terminator, so a full buffer counts as
    // failure and the length is passed on explicitly.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
        return std::string();
    std::string folder(path, static_cast<size_t>(length));
    size_t cut = folder.find_last_of('/');
#endif
    return cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
}

} // namespace zutool
