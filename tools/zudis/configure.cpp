/*
 * Turns the arguments of one command into a stored display setting, and prints configured displays
 * as the library reads them. Configure parses the whole command line before it changes anything,
 * has FindType turn the type text into an installed type's number, and hands that number with a
 * DisplayUsage to ZuDis2Conf. It ends in Configured, so the user sees what was read back, not what
 * was typed. Command line text is UTF-8 while type names in records are Latin-1, hence the
 * conversions on the way in and out. The library's trace is shared state: Configure clears it
 * first, so that Failed shows this run's entries.
 */
#include "configure.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZuSdk.h"
#include "input_file.h"
#include "text_codec.h"

namespace zudis {
namespace {

// Returns 2, so that a caller can leave with "return Refuse(...)" and scripts can tell a command
// line that was not taken from an operation that failed, which gives 1.
int Refuse(const std::string &problem)
{
    std::fprintf(stderr, "zudis: %s\nRun 'zudis --help' for the commands.\n", problem.c_str());
    return 2;
}

int Failed(const std::string &what)
{
    char trace[2000];
    // Terminated up front, so that the print below has a valid string even if nothing is put into
    // the buffer.
    trace[0] = '\0';
    ZuTraceGet(trace, sizeof trace);
    std::fprintf(stderr, "zudis: %s\n%s\n", what.c_str(), trace);
    return 1;
}

bool WholeNumber(const std::string &text, long low, long high, long *value)
{
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise refuse
    // a good number.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test, as strtol stops at its terminator and yields 0. "12mm" stops
    // at the "m" and is refused. *value is left alone on failure.
    if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// The installed type that text names: its number, its name, or a .zudis
// file holding an installed type's record. 0 when none.
unsigned FindType(const std::string &text, unsigned installed, std::string *problem)
{
    long number = 0;
    // Digits are tried first: a type whose name is "7" cannot be reached by that name, and a
    // number above the installed count is an error, not a name. "0" is below the range and is
    // looked up as a name.
    if (WholeNumber(text, 1, 0x7FFFFFFF, &number)) {
        if (static_cast<unsigned long>(number) > installed) {
            *problem = "no display type " + text + " is installed (" + std::to_string(installed) +
                       " installed; 'zudis list' shows them)";
            return 0;
        }
        return static_cast<unsigned>(number);
    }
    std::string name;
    DisplayType record;
    // A regular file is a display type file; anything else is a name (a
    // FIFO is not opened, it would wait).
    std::string unreadable;
    if (zutool::CheckInputFile(text, &unreadable)) {
        if (!ZuDis2Load(&record, text.c_str())) {
            *problem = text + " is not a display type file";
            return 0;
        }
        // Already Latin-1, as it comes from a record, so it is compared without conversion.
        name = record.name;
    } else {
        uint32_t bad = 0;
        if (!Utf8ToLatin1(text, &name, &bad)) {
            *problem = "'" + text + "' is not a display type name (not Latin-1)";
            return 0;
        }
    }
    // Type numbers start at 1, which leaves 0 free to mean "none". With duplicate names the lowest
    // number wins.
    for (unsigned n = 1; n <= installed; ++n) {
        DisplayInfo info;
        ZuHandle *handle = ZuDisNew(static_cast<int>(n));
        // The order matters: info is compared only once the handle exists and ZuDisInfo has filled
        // it. A type that cannot be opened is passed over.
        bool same = handle != nullptr && ZuDisInfo(handle, &info) && name == info.name;
        ZuHandleDel(handle);
        if (same)
            return n;
    }
    *problem = "display type '" + Latin1ToUtf8(name) +
               "' is not installed ('zudis install FILE.zudis' installs it; 'zudis list' shows "
               "the installed types)";
    return 0;
}

}  // namespace

int Configure(const std::vector<std::string> &args)
{
    if (args.empty())
        return Refuse("'zudis configure' needs the display type");
    std::string type;
    // Options left out keep these values. Configured shows the position -1,-1 as not set, so "--at
    // -1,-1" amounts to leaving the option out.
    DisplayUsage usage = {-1, -1, 0, 0};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--distance" || arg == "--centering" || arg == "--at") {
            if (i + 1 == args.size())
                return Refuse(arg + " needs a value");
            // Taken whatever it begins with, so the negative position in "--at -1280,0" is not
            // mistaken for an option. When an option is repeated, the last value stays.
            const std::string value = args[++i];
            long number = 0;
            if (arg == "--distance") {
                if (!WholeNumber(value, 2, ZU_DISTANCE_MASK, &number))
                    return Refuse("the viewing distance must be 2 to 536870911 mm: '" + value + "'");
                usage.viewDistance = static_cast<unsigned>(number);
            } else if (arg == "--centering") {
                char *end = nullptr;
                double f = std::strtod(value.c_str(), &end);
                // Written as a negated range so that "nan", which strtod accepts, is refused too:
                // it fails both comparisons. 0.25 passes, 1 does not.
                if (value.empty() || *end != '\0' || !(f >= 0 && f < 1))
                    return Refuse("the centering must be a fraction of a period from 0 up to 1: '" +
                                  value + "'");
                usage.centering = FractionToPhase(f);
            } else {
                // Splits at the first comma. "1,2,3" leaves "2,3" for Y, which WholeNumber
                // refuses, as it does the empty half of "10,".
                size_t comma = value.find(',');
                long x = 0, y = 0;
                if (comma == std::string::npos ||
                    !WholeNumber(value.substr(0, comma), -1000000, 1000000, &x) ||
                    !WholeNumber(value.substr(comma + 1), -1000000, 1000000, &y))
                    return Refuse("--at takes the desktop position X,Y in pixels: '" + value + "'");
                usage.desktopX = static_cast<int>(x);
                usage.desktopY = static_cast<int>(y);
            }
        } else if (!arg.empty() && arg[0] == '-' && arg.size() > 1) {
            return Refuse("unknown option '" + arg + "' for 'zudis configure'");
        } else if (type.empty()) {
            type = arg;
        } else {
            return Refuse("'zudis configure' takes one display type");
        }
    }
    // Also catches an empty argument, which the loop stores as the type without making it
    // non-empty.
    if (type.empty())
        return Refuse("'zudis configure' needs the display type");
    ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
    // Tested before FindType, so an installed type named "none" can be configured only by its
    // number or its file.
    if (type == "none") {
        if (!ZuDis2Conf(0, nullptr, nullptr))
            return Failed("the configured displays cannot be removed");
        std::printf("no display is configured now\n");
        return 0;
    }
    const unsigned installed = ZuDisInstalled(nullptr);
    std::string problem;
    const unsigned number = FindType(type, installed, &problem);
    if (number == 0) {
        std::fprintf(stderr, "zudis: %s\n", problem.c_str());
        return 1;
    }
    // The count is 1, so the addresses of the two single variables serve as arrays of one entry.
    if (!ZuDis2Conf(1, &number, &usage))
        return Failed("the display cannot be configured (storing the setting "
                      "ZuSdk\\DisplayDev may need administrator rights)");
    return Configured();
}

int Configured()
{
    unsigned entries = 0;
    ZuDisInstalled(&entries);
    char stored[2048];
    if (!ZuCfgGet("ZuSdk\\DisplayDev", stored, sizeof stored))
        stored[0] = '\0';
    // No entries can still go with a stored setting, when it names types that are not installed. A
    // lone space counts as no setting. Either way this is an answer, not a failure, so the status
    // is 0.
    if (entries == 0) {
        std::printf("no display is configured%s\n",
                    stored[0] != '\0' && std::strcmp(stored, " ") != 0
                        ? " that an installed type matches"
                        : "");
        return 0;
    }
    for (unsigned i = 0; i < entries; ++i) {
        // Configured displays are opened by negative numbers, -1 for the first and -2 for the
        // second, while FindType opens installed types by positive ones.
        ZuHandle *handle = ZuDisNew(-1 - static_cast<int>(i));
        DisplayInfo info;
        DisplayUsage usage;
        if (handle == nullptr || !ZuDisInfo(handle, &info) || !ZuDis2Used(handle, &usage)) {
            ZuHandleDel(handle);
            return Failed("configured display " + std::to_string(i + 1) + " cannot be read");
        }
        std::printf("configured display %u: %s, %u mm, centering %s of a period, ", i + 1,
                    Latin1ToUtf8(info.name).c_str(), usage.viewDistance,
                    PhaseText(usage.centering).c_str());
        // Both must be -1: a position such as -1,0 is a real one.
        if (usage.desktopX == -1 && usage.desktopY == -1)
            std::printf("desktop position not set\n");
        else
            std::printf("at desktop position %d,%d\n", usage.desktopX, usage.desktopY);
        ZuHandleDel(handle);
    }
    std::printf("ZuSdk\\DisplayDev = %s\n", stored);
    return 0;
}

}  // namespace zudis
