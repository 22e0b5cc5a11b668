// ShowHelpW of the real library as a host calls it, seen through the
// stand-in hhctrl.ocx (suite HelpViewer, run with "hhctrl.ocx=n"), and with
// the HTML Help control missing (suite HelpViewerMissing, "hhctrl.ocx=").
#include <windows.h>

#include <string>

#include "ZuSdk.h"
#include "host/library.h"
#include "settings/hhctrl_stand_in.h"

namespace {

class HelpHost : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.Load());
        showHelp = library.Get<decltype(&ShowHelpW)>("ShowHelpW");
        traceMFL = library.Get<decltype(&ZuTraceMFL)>("ZuTraceMFL");
        traceGet = library.Get<decltype(&ZuTraceGet)>("ZuTraceGet");
        // A trace with something in it, to see that the calls leave it alone.
        traceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR | ZU_ERR_WRITE, nullptr, "Host", 7, "before");
        traceBefore = Trace();
    }

    std::string Trace()
    {
        char text[2100];
        unsigned code = traceGet(text, sizeof text);
        return std::to_string(code) + ":" + text;
    }

    Library library;
    decltype(&ShowHelpW) showHelp = nullptr;
    decltype(&ZuTraceMFL) traceMFL = nullptr;
    decltype(&ZuTraceGet) traceGet = nullptr;
    std::string traceBefore;
};

// The directory of this executable, without its final backslash.
std::wstring ExeDirectory()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring directory(path, length);
    return directory.substr(0, directory.rfind(L'\\'));
}

class HelpViewer : public HelpHost {
protected:
    void SetUp() override
    {
        HelpHost::SetUp();
        HMODULE control = GetModuleHandleA("hhctrl.ocx");
        if (control == nullptr)  // not bound yet: the first call loads it
            control = LoadLibraryA("hhctrl.ocx");
        auto recordOf = reinterpret_cast<HelpStandInRecordRoutine>(
            reinterpret_cast<void *>(GetProcAddress(control, "HelpStandInRecord")));
        ASSERT_NE(recordOf, nullptr) << "the stand-in hhctrl.ocx is not the one loaded";
        record = recordOf();
    }

    // Calls ShowHelpW and answers the path the viewer received, or "(none)".
    std::wstring Shown(const wchar_t *file, const wchar_t *topic, HWND owner = nullptr)
    {
        const int before = record->calls;
        showHelp(owner, file, topic);
        EXPECT_EQ(Trace(), traceBefore) << "ShowHelpW recorded something";
        if (record->calls == before)
            return L"(none)";
        EXPECT_EQ(record->calls, before + 1);
        EXPECT_EQ(record->command, 0u);  // HH_DISPLAY_TOPIC
        EXPECT_EQ(record->data, 0u);
        EXPECT_FALSE(record->pathWasNull);
        EXPECT_EQ(record->owner, owner != nullptr ? owner : GetDesktopWindow());
        return record->path;
    }

    HelpCallRecord *record = nullptr;
};

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

TEST_F(HelpViewer, PathsReachTheViewer)
{
    const std::wstring here = ExeDirectory();
    const std::wstring up1 = here.substr(0, here.rfind(L'\\'));
    const std::wstring up2 = up1.substr(0, up1.rfind(L'\\'));
    struct Case {
        const wchar_t *file, *topic;
        std::wstring expected;
    } const cases[] = {
        {nullptr, L"#SelectType", L"#SelectType"},
        {nullptr, nullptr, L"(none)"},
        {L"", L"", L"(none)"},
        {L".\\help.chm", nullptr, here + L"\\help.chm"},
        {L"..\\..\\doc\\help.chm", L"#Calibrate", up2 + L"\\doc\\help.chm#Calibrate"},
        {L"C:\\x.chm::/page.html", L"#Calibrate", L"C:\\x.chm::/page.html#Calibrate"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Narrow(c.expected));
        EXPECT_EQ(Shown(c.file, c.topic), c.expected);
    }
}

TEST_F(HelpViewer, ClimbingToTheDriveAndNoFurther)
{
    // As many "..\" as the executable's directory has backslashes reach the
    // drive; one more shows nothing.
    const std::wstring here = ExeDirectory();
    std::wstring prefixes;
    for (wchar_t c : here) {
        if (c == L'\\')
            prefixes += L"..\\";
    }
    const std::wstring drive = here.substr(0, here.find(L'\\'));
    EXPECT_EQ(Shown((prefixes + L"x.chm").c_str(), nullptr), drive + L"\\x.chm");
    EXPECT_EQ(Shown((prefixes + L"..\\x.chm").c_str(), nullptr), L"(none)");
}

TEST_F(HelpViewer, LengthLimitAndOwner)
{
    const std::wstring topic = L"#Cal_ViewerDistance";
    const std::wstring fits = L"C:\\" + std::wstring(2047 - topic.size() - 3, L'a');
    EXPECT_EQ(Shown(fits.c_str(), topic.c_str()), fits + topic);
    const std::wstring over = fits + L"a";
    EXPECT_EQ(Shown(over.c_str(), topic.c_str()), L"(none)");

    HWND window = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Shown(L"C:\\x.chm", nullptr, window), L"C:\\x.chm");
    DestroyWindow(window);
}

TEST_F(HelpViewer, TheLibrarysOwnHelpPage)
{
    // The path the dialogs hand over: the library's directory, the file and
    // the page, then an anchor; it reaches the viewer unchanged.
    wchar_t dll[MAX_PATH];
    DWORD length = GetModuleFileNameW(GetModuleHandleA("ZuSdk.dll"), dll, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::wstring file(dll, length);
    file = file.substr(0, file.rfind(L'\\')) + L"\\ZuSdk.chm::/ZuDisDlg.html";
    EXPECT_EQ(Shown(file.c_str(), L"#Cal_PixelAccuracy"), file + L"#Cal_PixelAccuracy");
}

TEST_F(HelpHost, MissingViewerStaysSilent)
{
    // Wine is told the control does not exist: every call returns quietly.
    for (int i = 0; i < 2; ++i) {
        showHelp(nullptr, L"C:\\x.chm::/page.html", L"#Calibrate");
        showHelp(nullptr, nullptr, L"#SelectType");
    }
    EXPECT_EQ(GetModuleHandleA("hhctrl.ocx"), nullptr);
    EXPECT_EQ(LoadLibraryA("hhctrl.ocx"), nullptr) << "the control was not disabled";
    EXPECT_EQ(Trace(), traceBefore);
}

}  // namespace
