#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zi {
namespace {

// A whole decimal number without sign, within limit.
bool ParseCount(const char *text, unsigned long limit, unsigned long *value)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || v > limit)
        return false;
    *value = v;
    return true;
}

bool ParseDisplay(const std::string &text, DisplayChoice *choice, std::string *error)
{
    unsigned long number = 0;
    const std::string configured = "configured";
    if (ParseCount(text.c_str(), 31, &number)) {
        if (number == 0) {
            *error = "display type numbers start at 1";
            return false;
        }
        choice->kind = DisplayChoice::kInstalledType;
        choice->number = static_cast<int>(number);
    } else if (text == configured) {
        choice->kind = DisplayChoice::kConfigured;
        choice->number = 0;
    } else if (text.compare(0, configured.size() + 1, configured + ":") == 0) {
        if (!ParseCount(text.c_str() + configured.size() + 1, 16, &number) || number == 0) {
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

} // namespace

const char *UsageText()
{
    return "usage: zuinterlace [options] [view.png ...]\n"
           "Composites the views, in order of phase, through the view mask of a\n"
           "display type into the interlaced picture that display shows.\n"
           "  -d, --display WHAT  an installed type number (1, 2, ...), 'configured'\n"
           "                      or 'configured:K' (configured display K, from 1),\n"
           "                      or a .zudis file; default: the sample display\n"
           "  -o, --output FILE   the picture to write (default interlaced.png)\n"
           "  -n, --views N       number of built-in numbered test views used when\n"
           "                      no view images are given (default 9)\n"
           "      --distance MM   viewing distance (default: the display's own)\n"
           "      --variant V     mask variant 0 to 3 (default 0)\n"
           "  -q, --quiet         print nothing but errors\n"
           "  -h, --help          this text\n"
           "Every view image must have the display's resolution.\n";
}

bool ParseOptions(int argc, char **argv, Options *options, std::string *error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char **out) {
            if (i + 1 >= argc) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        const char *v = nullptr;
        unsigned long number = 0;
        if (arg == "-h" || arg == "--help") {
            options->help = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options->quiet = true;
        } else if (arg == "-d" || arg == "--display") {
            if (!value(&v) || !ParseDisplay(v, &options->display, error))
                return false;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(&v))
                return false;
            options->output = v;
            if (options->output.empty()) {
                *error = "empty output file name";
                return false;
            }
        } else if (arg == "-n" || arg == "--views") {
            if (!value(&v))
                return false;
            if (!ParseCount(v, 256, &number) || number < 1) {
                *error = std::string("the number of test views must be 1 to 256: '") + v + "'";
                return false;
            }
            options->testViews = static_cast<unsigned>(number);
        } else if (arg == "--distance") {
            if (!value(&v))
                return false;
            // 0 and 1 would select the handle's or the type's distance.
            if (!ParseCount(v, 0x1FFFFFFF, &number) || number < 2) {
                *error = std::string("the viewing distance must be 2 to 536870911 mm: '") + v + "'";
                return false;
            }
            options->distance = static_cast<unsigned>(number);
        } else if (arg == "--variant") {
            if (!value(&v))
                return false;
            if (!ParseCount(v, 3, &number)) {
                *error = std::string("the mask variant must be 0 to 3: '") + v + "'";
                return false;
            }
            options->variant = static_cast<unsigned>(number);
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else {
            options->views.push_back(arg);
        }
    }
    if (options->views.size() > 256) {
        *error = "at most 256 view images";
        return false;
    }
    return true;
}

} // namespace zi
