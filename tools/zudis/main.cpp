// zudis: makes, prints, checks and installs display type files (.zudis).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "configure.h"
#include "description.h"
#include "install.h"
#include "record_check.h"
#include "record_io.h"
#include "safe_write.h"
#include "standard_io.h"

using namespace zudis;

namespace {

// Shown only when help is asked for; after a mistake Usage prints a short pointer to it. The
// command names and argument counts have to agree with the tests in main.
const char kUsage[] =
    "usage:\n"
    "  zudis create DESCRIPTION FILE.zudis   make a display type file from a description\n"
    "  zudis print FILE.zudis                 write the description of a display type file\n"
    "  zudis check FILE...                    check display type files (.zudis) and descriptions\n"
    "  zudis install FILE.zudis [FOLDER]      copy into FOLDER (default: the configured one)\n"
    "                                         and point ZuSdk\\DisplayDes at it\n"
    "  zudis where                            print the configured display type pattern\n"
    "  zudis list                             list the display types the catalogue finds\n"
    "  zudis configure TYPE [--distance MM] [--centering F] [--at X,Y]\n"
    "                                         make installed type TYPE (its number, name or\n"
    "                                         .zudis file; 'none' for none) the configured\n"
    "                                         display, seen by every host as display 0\n"
    "  zudis configured                       show the configured displays\n"
    "  zudis --version                        print the version\n"
    "\n"
    "A description is a TOML document with one key per field of the record:\n"
    "name, shortText, resolutionX, resolutionY, refreshRate, activeWidth, activeHeight,\n"
    "redOffsetX, redOffsetY, blueOffsetX, blueOffsetY, elementGap, elementPitch,\n"
    "slant (radians) or slantDegrees, defaultCentering (fraction of a period),\n"
    "defaultDistance, hintScaleA, hintScaleB, hintLength, optionally reserved (15\n"
    "integers), and four [[mask]] tables (n, precision, footprint in pixels).\n"
    "Lengths are in millimetres. \"zudis print\" shows the form with comments.\n"
    "\n"
    "'-' reads the description or display type file from standard input (create,\n"
    "print, check: once) or writes the display type file to standard output\n"
    "(create), so that  zudis print a.zudis | sed ... | zudis create - b.zudis  works.\n";

// A command line zudis does not take: what is wrong, and where to look.
int Usage(const std::string &problem)
{
    std::fprintf(stderr, "zudis: %s\nRun 'zudis --help' for the commands.\n", problem.c_str());
    return 2;
}

int Create(const std::string &description, const std::string &output)
{
    // Writing would replace the user's description with the record. "-" is left out of the
    // comparison because it stands for a stream, not a path.
    if (description != "-" && output != "-" && zutool::SameFile(description, output)) {
        std::fprintf(stderr, "zudis: %s is the description itself; name another file\n",
                     output.c_str());
        return 1;
    }
    DisplayType type;
    Problems problems;
    // Reading and checking add to one list, so a single run shows the problems of both, and the
    // output is not touched unless the list is empty.
    if (LoadDescription(description, &type, &problems))
        CheckRecordFurther(type, &problems);
    if (!problems.empty()) {
        ReportProblems(InputName(description), problems);
        std::fprintf(stderr, "zudis: %s was not written\n", OutputName(output).c_str());
        return 1;
    }
    std::string reason;
    if (!SaveRecord(type, output, &reason)) {
        std::fprintf(stderr, "zudis: cannot write %s: %s\n", OutputName(output).c_str(),
                     reason.c_str());
        return 1;
    }
    return 0;
}

int Print(const std::string &file)
{
    DisplayType type;
    Problems problems;
    // Only standard input is judged by its content here. A named file goes straight to LoadRecord,
    // whatever its suffix.
    if (file == "-" && !IsRecordInput(file)) {
        std::fprintf(stderr, "standard input: is text, not a display type file (a description "
                             "is made into one with 'zudis create - FILE.zudis')\n");
        return 1;
    }
    // LoadRecord also returns true for a record with the wrong mark, so the mark is compared here.
    // The size includes the terminator. The || keeps the comparison away from a record that was
    // not loaded.
    if (!LoadRecord(file, &type, &problems) ||
        std::memcmp(type.magic, ZU_DISPLAY_MAGIC, sizeof ZU_DISPLAY_MAGIC) != 0) {
        // LoadRecord adds a problem whenever it returns false, so an empty list means that the
        // mark was wrong.
        if (problems.empty()) {
            Problem problem;
            problem.field = "magic";
            problem.message = "is not \"" ZU_DISPLAY_MAGIC "\": not a display type file";
            problems.push_back(problem);
        }
        ReportProblems(InputName(file), problems);
        return 1;
    }
    std::vector<std::string> notes;
    const std::string text = WriteDescription(type, &notes);
    // The description alone goes to standard output and the notes go to standard error, so the
    // text can be piped into "zudis create -". The plausibility checks are not run, so a record
    // that fails them can still be printed and corrected.
    std::fputs(text.c_str(), stdout);
    for (const std::string &note : notes)
        std::fprintf(stderr, "%s: note: %s\n", InputName(file).c_str(), note.c_str());
    return 0;
}

int Check(const std::vector<std::string> &files)
{
    int status = 0;
    for (const std::string &file : files) {
        // Declared inside the loop, so that one file's problems do not count against the next.
        DisplayType type;
        Problems problems;
        // A named file is taken as a record when it ends in ".zudis" in any letter case, and as a
        // description otherwise. For "-" the content decides.
        const bool read = IsRecordInput(file) ? LoadRecord(file, &type, &problems)
                                              : LoadDescription(file, &type, &problems);
        if (read)
            CheckRecordFurther(type, &problems);
        if (problems.empty()) {
            std::printf("%s: ok\n", InputName(file).c_str());
        } else {
            ReportProblems(InputName(file), problems);
            // One bad file makes the status 1 for the whole run, but the remaining files are still
            // checked.
            status = 1;
        }
    }
    return status;
}

}  // namespace

// Each command is matched together with its argument count. A known command with the wrong count
// therefore falls through to the list at the end, which tells it apart from an unknown one.
int main(int argc, char **argv)
{
    if (argc < 2)
        return Usage("no command given");
    const std::string command = argv[1];
    // The count check above guarantees argv + 2 is within bounds; a command without arguments
    // gives an empty list.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "create" && args.size() == 2)
        return Create(args[0], args[1]);
    if (command == "print" && args.size() == 1)
        return Print(args[0]);
    if (command == "check" && !args.empty()) {
        if (std::count(args.begin(), args.end(), "-") > 1)
            return Usage("standard input ('-') can be read once");
        return Check(args);
    }
    // Has to come before the general install test, which would accept "-" as a file name.
    if (command == "install" && !args.empty() && args[0] == "-")
        return Usage("'zudis install' copies a file under its own name: name the file, not '-'");
    // An empty folder tells Install to use the configured one.
    if (command == "install" && (args.size() == 1 || args.size() == 2))
        return Install(args[0], args.size() == 2 ? args[1] : std::string());
    if (command == "where" && args.empty())
        return Where();
    if (command == "list" && args.empty())
        return List();
    // Takes any number of arguments, as Configure reports its own mistakes. That is why it is not
    // in the list below.
    if (command == "configure")
        return Configure(args);
    if (command == "configured" && args.empty())
        return Configured();
    if (command == "help" || command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("zudis %s\n", ZUDIS_VERSION);
        return 0;
    }
    // A new command with a fixed argument count belongs here too; otherwise a wrong count is
    // reported as an unknown command.
    static const char *const kCommands[] = {"create", "print", "check", "install", "where",
                                            "list", "configured"};
    for (const char *known : kCommands)
        if (command == known)
            return Usage("wrong number of arguments for 'zudis " + command + "'");
    return Usage("unknown command '" + command + "'");
}
