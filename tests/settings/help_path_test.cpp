// The help path: relative files against the executable's directory, topics,
// and the 2048-unit limit with its terminator.
#include <gtest/gtest.h>

#include <string>

#include "settings/help_path.h"

namespace {

using Wide = std::basic_string<ZuWChar>;

Wide W(const std::string &text) { return Wide(text.begin(), text.end()); }

// The built path, or "(none)" when nothing would be shown.
std::string Build(const char *file, const char *topic, const char *exe)
{
    Wide wideFile = file ? W(file) : Wide(), wideTopic = topic ? W(topic) : Wide(),
         wideExe = exe ? W(exe) : Wide();
    ZuWChar path[zu::kHelpPathUnits];
    if (!zu::HelpPathBuild(path, file ? wideFile.c_str() : nullptr,
                           topic ? wideTopic.c_str() : nullptr, exe ? wideExe.c_str() : nullptr))
        return "(none)";
    return std::string(path, path + Wide(path).size());
}

TEST(HelpPath, Cases)
{
    const char *const app = "C:\\App\\bin\\app.exe";
    struct Case {
        const char *file, *topic, *exe, *expected;
    } const cases[] = {
        {nullptr, "#SelectType", app, "#SelectType"},
        {nullptr, nullptr, app, "(none)"},
        {"", "", app, "(none)"},
        {".\\help.chm", nullptr, app, "C:\\App\\bin\\help.chm"},
        {".\\help.chm", "#Calibrate", app, "C:\\App\\bin\\help.chm#Calibrate"},
        {"..\\help.chm", nullptr, app, "C:\\App\\help.chm"},
        {"..\\..\\doc\\help.chm", nullptr, app, "C:\\doc\\help.chm"},
        {"..\\..\\..\\doc\\help.chm", nullptr, app, "(none)"},
        // Only leading prefixes count.
        {".\\..\\help.chm", nullptr, app, "C:\\App\\bin\\..\\help.chm"},
        {"..\\x\\..\\help.chm", nullptr, app, "C:\\App\\x\\..\\help.chm"},
        {"C:\\x.chm::/page.html", "#Calibrate", app, "C:\\x.chm::/page.html#Calibrate"},
        // An absolute file does not need the executable's path.
        {"C:\\x.chm", nullptr, nullptr, "C:\\x.chm"},
        {"..x.chm", nullptr, nullptr, "..x.chm"},
        // A relative one does, with a directory in it.
        {".\\help.chm", nullptr, nullptr, "(none)"},
        {".\\help.chm", nullptr, "app.exe", "(none)"},
        {"..\\help.chm", nullptr, "C:\\app.exe", "(none)"},
        {".\\help.chm", nullptr, "C:\\app.exe", "C:\\help.chm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "(null)") + " " + (c.topic ? c.topic : "(null)"));
        EXPECT_EQ(Build(c.file, c.topic, c.exe), c.expected);
    }
}

TEST(HelpPath, LengthLimit)
{
    // File and topic adding up to 2048 units leave no room for the
    // terminator; one unit less fits.
    const std::string topic = "#Cal_ViewerDistance";
    for (size_t total : {size_t(2047), size_t(2048)}) {
        SCOPED_TRACE(total);
        const std::string file = "C:\\" + std::string(total - topic.size() - 3, 'a');
        const std::string built = Build(file.c_str(), topic.c_str(), nullptr);
        EXPECT_EQ(built, total == 2047 ? file + topic : "(none)");
        // A file alone of the same length.
        const std::string alone = "C:\\" + std::string(total - 3, 'a');
        EXPECT_EQ(Build(alone.c_str(), nullptr, nullptr), total == 2047 ? alone : "(none)");
    }

    // Relative: the executable's directory plus the rest of the file.
    const std::string exe = "C:\\" + std::string(1000, 'd') + "\\app.exe";  // directory: 1003
    const size_t room = 2047 - 1003;
    const std::string fits = ".\\" + std::string(room - 1, 'f');  // appends "\" + room-1
    const std::string over = ".\\" + std::string(room, 'f');
    EXPECT_EQ(Build(fits.c_str(), nullptr, exe.c_str()).size(), 2047u);
    EXPECT_EQ(Build(over.c_str(), nullptr, exe.c_str()), "(none)");
    EXPECT_EQ(Build(fits.c_str(), "#", exe.c_str()), "(none)");
}

}  // namespace
