// zudis install and zudis where.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "install.h"
#include "record_check.h"
#include "record_io.h"
#include "safe_write.h"
#include "text_codec.h"

namespace zudis {

namespace {

#if defined(_WIN32)
// Install joins folder and file name with kSeparator. IsSeparator is wider on Windows, where paths
// may be typed with either slash.
constexpr char kSeparator = '\\';
constexpr bool kFoldCase = true;
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
#else
constexpr char kSeparator = '/';
constexpr bool kFoldCase = false;
bool IsSeparator(char c) { return c == '/'; }
#endif

size_t LastSeparator(const std::string &path)
{
    // The test comes before the decrement, so the unsigned index never wraps inside the body, and
    // an empty path falls through to npos.
    for (size_t i = path.size(); i-- > 0;)
        if (IsSeparator(path[i]))
            return i;
    return std::string::npos;
}

std::string BaseName(const std::string &path)
{
    const size_t cut = LastSeparator(path);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A pattern without a separator, such as "*.zudis", gives ".", the working folder.
std::string FolderOf(const std::string &path)
{
    const size_t cut = LastSeparator(path);
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

std::string WithoutTrailingSeparators(std::string folder)
{
    // Stops at one character so that the root "/" survives. Install compares the result with
    // FolderOf, which cuts the separator off as well.
    while (folder.size() > 1 && IsSeparator(folder.back()))
        folder.pop_back();
    return folder;
}

bool SameChar(char a, char b)
{
    if (!kFoldCase)
        return a == b;
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can
    // be; hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// "*" matches any run of characters, "?" one character.
bool WildcardMatch(const char *pattern, const char *name)
{
    if (*pattern == '\0')
        return *name == '\0';
    // The star either ends here or takes one more character and stays. For "*.zudis" and "a.zudis"
    // it takes the "a", ends, and the rest matches letter by letter. This stands before the test
    // for an empty name, so that a trailing star can match nothing.
    if (*pattern == '*')
        return WildcardMatch(pattern + 1, name) || (*name != '\0' && WildcardMatch(pattern, name + 1));
    if (*name == '\0')
        return false;
    return (*pattern == '?' || SameChar(*pattern, *name)) && WildcardMatch(pattern + 1, name + 1);
}

bool SameName(const std::string &a, const std::string &b)
{
    // Equal sizes also keep b[i] in range below.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameChar(a[i], b[i]))
            return false;
    return true;
}

// Another file of folder that the wildcard covers and whose display type has
// the same name as type; empty when there is none. The catalogue finds a
// configured display by its type's name, so two types of one name would
// leave every display of that name unconfigured.
std::string SameNamedType(const std::string &folder, const std::string &wildcard,
                          const std::string &fileName, const DisplayType &type)
{
    std::error_code error;
    // With an error code, a folder that does not exist yet gives an empty loop instead of an
    // exception. Install relies on this, as it creates the folder only later.
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string other = entry.path().filename().string();
        std::error_code kind;
        // The file's own name is skipped, so installing a newer copy over the old one is not taken
        // for a clash.
        if (SameName(other, fileName) || !WildcardMatch(wildcard.c_str(), other.c_str()) ||
            !entry.is_regular_file(kind))
            continue;
        DisplayType installed;
        // Files that do not load are simply passed over, so their errors are kept out of the
        // trace. Tracing is switched on again before the result is looked at, as the next line may
        // return.
        ZuTraceEnable(0);
        const bool loaded = ZuDis2Load(&installed, entry.path().string().c_str()) != 0;
        ZuTraceEnable(1);
        if (loaded && std::strncmp(installed.name, type.name, sizeof type.name) == 0)
            return entry.path().string();
    }
    return std::string();
}

// Leaves *pattern alone when the setting is missing. Install then still holds an empty pattern,
// which differs from any new one, so the setting gets written.
bool ConfiguredPattern(std::string *pattern)
{
    char buffer[1024];
    const bool found = ZuCfgGet(kPatternSetting, buffer, sizeof buffer) != 0;
    if (found)
        *pattern = buffer;
    return found;
}

}  // namespace

int Where()
{
    std::string pattern;
    if (!ConfiguredPattern(&pattern)) {
        std::fprintf(stderr, "zudis: %s is not set: no display types are installed\n",
                     kPatternSetting);
        return 1;
    }
    std::printf("%s\n", pattern.c_str());
    return 0;
}

// All refusals come first, then the folder, the file and last the setting, so the setting never
// points at a new folder before the file is in it.
int Install(const std::string &file, const std::string &folderArgument)
{
    DisplayType type;
    Problems problems;
    // The checks run only on a record that was loaded; otherwise type holds nothing to check.
    if (LoadRecord(file, &type, &problems))
        CheckRecordFurther(type, &problems);
    if (!problems.empty()) {
        ReportProblems(file, problems);
        std::fprintf(stderr, "zudis: %s was not installed\n", file.c_str());
        return 1;
    }

    std::string pattern;
    const bool configured = ConfiguredPattern(&pattern);
    // The setting is read from any working folder: it holds an absolute path.
    std::string folder = WithoutTrailingSeparators(folderArgument);
    if (!folder.empty()) {
        std::error_code absoluteError;
        std::filesystem::path absolute = std::filesystem::absolute(folder, absoluteError);
        if (absoluteError) {
            std::fprintf(stderr, "zudis: cannot tell where the folder %s is: %s\n",
                         folder.c_str(), absoluteError.message().c_str());
            return 1;
        }
        // Normalising can bring a trailing separator back ("types/." becomes "types/"), so it is
        // stripped a second time. Without this the comparison with the configured folder would
        // fail.
        folder = WithoutTrailingSeparators(absolute.lexically_normal().string());
    }
    if (folder.empty()) {
        if (!configured) {
            std::fprintf(stderr,
                         "zudis: %s is not set, so there is no display type folder yet; "
                         "name one: zudis install FILE FOLDER\n",
                         kPatternSetting);
            return 1;
        }
        folder = FolderOf(pattern);
    }
    // A configured pattern is kept with its own wildcard when the folder is the same. With
    // "/d/a*.zudis" and folder "/d", a file must still begin with "a" to pass the match below.
    const bool keepPattern = configured && FolderOf(pattern) == folder;
    const std::string newPattern = keepPattern ? pattern : folder + kSeparator + "*.zudis";

    const std::string name = BaseName(file);
    const std::string wildcard = BaseName(newPattern);
    if (!WildcardMatch(wildcard.c_str(), name.c_str())) {
        std::fprintf(stderr,
                     "zudis: %s does not match the configured pattern %s; the catalogue would "
                     "not find it (rename it, or install into another folder)\n",
                     name.c_str(), newPattern.c_str());
        return 1;
    }

    const std::string twin = SameNamedType(folder, wildcard, name, type);
    if (!twin.empty()) {
        std::fprintf(stderr,
                     "zudis: a display type named \"%s\" is already installed as %s; two types "
                     "of one name leave displays of that name unconfigured (remove that file, "
                     "or give this type another name)\n",
                     Latin1ToUtf8(type.name).c_str(), twin.c_str());
        return 1;
    }

    std::error_code error;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "zudis: cannot create the folder %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }
    const std::string target = folder + kSeparator + name;
    std::string reason;
    // When the file already lies at the target there is nothing to write, and only the setting may
    // need changing. Otherwise the loaded record is saved anew, not copied byte by byte.
    if (!zutool::SameFile(file, target) && !SaveRecord(type, target, &reason)) {
        std::fprintf(stderr, "zudis: cannot write %s: %s\n", target.c_str(), reason.c_str());
        return 1;
    }
    // Skipped when the pattern stays the same, so adding a type to the configured folder needs no
    // right to change settings. On failure the written file stays, and a second run simply
    // replaces it.
    if (newPattern != pattern && ZuCfgSet(kPatternSetting, newPattern.c_str()) == 0) {
        std::fprintf(stderr,
                     "zudis: wrote %s but cannot set %s (the settings could not be "
                     "written: machine-wide settings need the rights to change them, and "
                     "room on the disk)\n",
                     target.c_str(), kPatternSetting);
        return 1;
    }
    // The setting holds a single pattern, so moving it drops the old folder from the catalogue;
    // the user is told which one.
    if (configured && !keepPattern)
        std::printf("zudis: %s was %s; display types installed there are no longer found\n",
                    kPatternSetting, pattern.c_str());
    std::printf("installed \"%s\" as %s\n%s = %s\n", Latin1ToUtf8(type.name).c_str(),
                target.c_str(), kPatternSetting, newPattern.c_str());
    return 0;
}

}  // namespace zudis
