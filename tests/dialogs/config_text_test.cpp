// The configuration dialog's texts: messages with the contact, the library's
// help file, the help topics and the message that replaces the schematic.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/config_text.h"
#include "resource.h"

namespace {

// Reads up to the terminating 0, which is not part of the result, so the field must be terminated.
std::u16string Units(const ZuWChar *text)
{
    std::u16string out;
    for (; *text != 0; ++text)
        out += static_cast<char16_t>(*text);
    return out;
}

// Writes text.size() + 1 units, the last one the terminator, and doesn't check the room: the field
// must be large enough for both.
void Put(ZuWChar *field, const std::u16string &text)
{
    for (size_t i = 0; i <= text.size(); ++i)
        field[i] = i < text.size() ? static_cast<ZuWChar>(text[i]) : 0;
}

TEST(ConfigText, MessagesNameTheContactAndFitTheirField)
{
    zu::DisplayDialogState state = {};
    // The zeroed state has an empty contact, so the default is filled in. This has to come before
    // SetErrorMessage, which puts the contact into the message.
    zu::DefaultText(state.contact, zu::kDefaultContact);
    zu::SetErrorMessage(&state, zu::kPaintMessage);
    EXPECT_EQ(Units(state.errorMessage),
              u"Cannot paint schematic of display configuration!\n\nPlease contact support for "
              u"help.");

    Put(state.contact, u"Ren\u00e9 \u20ac");  // kept as UTF-16, not narrowed
    zu::DefaultText(state.contact, zu::kDefaultContact);  // only an empty field changes
    zu::SetErrorMessage(&state, "%s and %s");
    EXPECT_EQ(Units(state.errorMessage), u"Ren\u00e9 \u20ac and Ren\u00e9 \u20ac");

    Put(state.contact, std::u16string(99, u'x'));
    std::string many;
    for (int k = 0; k < 12; ++k)
        many += "%s";
    // Twelve contacts of 99 units ask for 1188 units. The message is cut at the field's size less
    // one, which keeps the last unit for the terminator.
    zu::SetErrorMessage(&state, many.c_str());
    EXPECT_EQ(Units(state.errorMessage).size(), size_t(zu::kDialogErrorUnits - 1));
}

// The module's file name is replaced by the help file and topic, and its folder is kept. Without a
// folder, or with too little room behind it, the result is empty rather than a cut path. The
// shorter name Z.dll doesn't help the last case, as the room is counted from the backslash.
TEST(ConfigText, TheHelpFileLiesBesideTheLibrary)
{
    struct Case {
        std::u16string module;
        std::u16string help;
    } cases[] = {
        {u"C:\\Programs\\Kit\\ZuSdk.dll", u"C:\\Programs\\Kit\\ZuSdk.chm::/ZuDisDlg.html"},
        {u"ZuSdk.dll", u""},  // no folder
        // The backslash at 267 leaves exactly 33 units of the field; at 268, 32.
        {std::u16string(267, u'a') + u"\\ZuSdk.dll",
         std::u16string(267, u'a') + u"\\ZuSdk.chm::/ZuDisDlg.html"},
        {std::u16string(268, u'a') + u"\\Z.dll", u""},
    };
    for (const Case &c : cases) {
        ZuWChar module[400], help[zu::kDialogHelpPathUnits];
        Put(module, c.module);
        // A leftover character shows whether the function really writes the terminator when it has
        // no path to give.
        help[0] = 'x';
        zu::DefaultHelpPath(help, module);
        EXPECT_EQ(Units(help), c.help) << c.module.size();
    }
    ZuWChar help[zu::kDialogHelpPathUnits] = {'x', 0};
    zu::DefaultHelpPath(help, nullptr);
    EXPECT_EQ(help[0], 0);
}

TEST(ConfigText, HelpTopicsByControl)
{
    const struct {
        int id;
        const char16_t *topic;
    } cases[] = {{ZU_IDC_TYPE_GROUP, u"#SelectType"},       {ZU_IDC_TYPE_LIST, u"#SelectType"},
                 {ZU_IDC_LOCATION_GROUP, u"#SelectLocation"}, {ZU_IDC_SCHEMATIC, u"#SelectLocation"},
                 {ZU_IDC_CALIBRATE, u"#Calibrate"},         {2, nullptr}};
    // Each group box shares the topic of the control it belongs with. An id without a topic gives
    // null, which is checked before Units, since that would read through the pointer.
    for (const auto &c : cases) {
        const ZuWChar *topic = zu::ConfigHelpTopic(c.id);
        if (c.topic == nullptr)
            EXPECT_EQ(topic, nullptr);
        else
            EXPECT_EQ(Units(topic), c.topic) << c.id;
    }
}

TEST(ConfigText, TheHintNamesTheRequiredVideoMode)
{
    DisplayInfo info = {};
    info.resolutionX = 1600;
    info.resolutionY = 1200;
    info.refreshRate = 60;
    char text[512];
    // The numbers come from the display type's info, and the text must start with them. The advice
    // on doubling may stand anywhere after that, so it is searched for without a position.
    zu::LocationHint(text, sizeof text, &info);
    EXPECT_EQ(std::string(text).rfind(
                  "This 3D display type requires a resolution of 1600x1200 pixel at 60 Hz!\n\n", 0),
              0u);
    EXPECT_NE(std::string(text).find("you must double the width [or height]"), std::string::npos);
    // A null info stands for no selected type and gives a request to choose one instead of a video
    // mode.
    zu::LocationHint(text, sizeof text, nullptr);
    EXPECT_STREQ(text, "\n\n   Please select your 3D display type first...!");
}

}  // namespace
