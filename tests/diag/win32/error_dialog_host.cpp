// ZuErrDlgW of the real library under Wine, driven by a robot thread as a
// user would drive it: the template and the picture, the texts of the
// controls, the report on the clipboard, how the dialog ends and which
// messages it refuses. Suite ErrorDialog runs as a host on Windows 2000 or later
// with a version resource; suite ErrorDialog8Bit runs in a copy of the host
// without one, which Wine presents as Windows 98.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "ZuSdk.h"
#include "dialogs/win32/screen_robot.h"
#include "host/library.h"
#include "resource.h"

namespace {

const wchar_t kTitle[] = L"  Error";
const std::wstring kSep = L"\r\n" + std::wstring(94, L'-') + L"\r\n";

// A message with both line-end forms, a Latin-1 letter and a letter beyond
// Latin-1, and the report parts the library adds around it.
const wchar_t kMessage[] = L"The display could not be configured.\nCheck the cable.\r\n\u0141\u00e9";
const std::wstring kMessageInReport =
    L"The display could not be configured.\r\nCheck the cable.\r\n\u0141\u00e9";
const std::wstring kDetails = L"IN ZuSdk.dll(1.4.9.3) ZuDisDlg.cpp:\r\nAT 0239: check 2 failed";

std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

std::wstring ItemText(HWND dialog, int id)
{
    wchar_t text[8000];
    UINT length = GetDlgItemTextW(dialog, id, text, 8000);
    return std::wstring(text, length);
}

// The clipboard's text in format (CF_TEXT or CF_UNICODETEXT), as bytes.
std::string ClipboardBytes(UINT format)
{
    for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt)
        Sleep(20);
    std::string bytes;
    if (HANDLE data = GetClipboardData(format)) {
        if (const char *text = static_cast<const char *>(GlobalLock(data))) {
            const size_t unit = format == CF_UNICODETEXT ? 2 : 1;
            size_t length = 0;
            while (std::memcmp(text + length, "\0\0", unit) != 0)
                length += unit;
            bytes.assign(text, length);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return bytes;
}

void EmptyTheClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// The report's first line for a report composed at any second of [from, to]:
// the asctime text with a blank for its line feed, this executable's name
// and its version.
bool HeaderMatches(const std::wstring &header, time_t from, time_t to)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, length);
    name = name.substr(name.rfind('\\') + 1) + ZU_HOST_VERSION;
    for (time_t t = from; t <= to; ++t) {
        std::string time = std::asctime(std::localtime(&t));
        time.back() = ' ';
        if (header == Wide(time + name))
            return true;
    }
    return false;
}

BOOL CALLBACK KeepErrorDialog(HWND window, LPARAM found)
{
    wchar_t title[16];
    if (GetWindowTextW(window, title, 16) > 0 && std::wcscmp(title, kTitle) == 0 &&
        IsWindowVisible(window)) {
        *reinterpret_cast<HWND *>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The visible error dialog of thread, or null; dialogs of other programs
// that happen to run at the same time are not seen.
HWND DialogOfThread(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(thread, KeepErrorDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

class ErrorDialogHost : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.Load());
        errDlg = library.Get<decltype(&ZuErrDlgW)>("ZuErrDlgW");
        traceMFL = library.Get<decltype(&ZuTraceMFL)>("ZuTraceMFL");
        traceGet = library.Get<decltype(&ZuTraceGet)>("ZuTraceGet");
        osVersion = static_cast<const int *>(library.Symbol("zuOsVersion"));
        ASSERT_NE(osVersion, nullptr);
        // What a failed check of the configuration dialog leaves behind.
        traceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR | ZU_ERR_FAILED, "ZuSdk.dll",
                 "C:\\src\\ZuDisDlg.cpp", 239, "check %d failed", 2);
        traceBefore = Trace();
        ASSERT_EQ(traceBefore, "\nIN ZuSdk.dll(1.4.9.3) ZuDisDlg.cpp:\nAT 0239: check 2 failed");
    }

    void TearDown() override { EXPECT_EQ(Trace(), traceBefore) << "the dialog changed the trace"; }

    std::string Trace()
    {
        char text[2100];
        traceGet(text, sizeof text);
        return text;
    }

    // Runs ZuErrDlgW on this thread while robot drives the dialog from
    // another; found tells whether a dialog appeared. A dialog the robot
    // leaves open is cancelled, and any other window that appears fails the
    // test and is closed, so a run never hangs.
    int Run(const wchar_t *message, const std::function<void(HWND)> &robot, bool *found)
    {
        const DWORD caller = GetCurrentThreadId();
        WindowGuard guard({kTitle});
        std::atomic<bool> returned{false};
        std::atomic<bool> appeared{false};
        std::thread driver([&] {
            const DWORD start = GetTickCount();
            HWND dialog = nullptr;
            while (!returned && GetTickCount() - start < 20000 && guard.Unexpected().empty() &&
                   (dialog = DialogOfThread(caller)) == nullptr)
                Sleep(20);
            appeared = dialog != nullptr;
            if (dialog != nullptr)
                robot(dialog);
            guard.RobotDone();
        });
        const int result = errDlg(nullptr, message);
        returned = true;
        guard.Stop();
        driver.join();
        *found = appeared;
        EXPECT_EQ(guard.UnexpectedText(), "") << "windows the test did not expect";
        return result;
    }

    // Shows kMessage, presses the copy button and answers the clipboard's
    // bytes in format after the report's first line; header receives that
    // line when it does not name the time of the run and this host (empty
    // when it does), details the text of the details control.
    std::string CopiedReport(UINT format, std::wstring *header, std::wstring *details = nullptr)
    {
        EmptyTheClipboard();
        std::string copied;
        const time_t from = std::time(nullptr);
        bool found = false;
        EXPECT_EQ(Run(kMessage,
                      [&](HWND dialog) {
                          if (details != nullptr)
                              *details = ItemText(dialog, ZU_IDC_ERROR_DETAILS);
                          SendMessageW(dialog, WM_COMMAND, ZU_IDC_ERROR_COPY, 0);
                          copied = ClipboardBytes(format);
                          PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                      },
                      &found),
                  1);
        EXPECT_TRUE(found);
        const time_t to = std::time(nullptr);
        const size_t unit = format == CF_UNICODETEXT ? 2 : 1;
        std::wstring firstLine;
        for (size_t at = 0; at + unit <= copied.size() && copied[at] != '\r'; at += unit)
            firstLine += static_cast<wchar_t>(unit == 2 ? (copied[at] & 0xFF) |
                                                              (copied[at + 1] & 0xFF) << 8
                                                        : copied[at] & 0xFF);
        *header = HeaderMatches(firstLine, from, to) ? L"" : firstLine;
        return copied.substr(firstLine.size() * unit);
    }

    Library library;
    decltype(&ZuErrDlgW) errDlg = nullptr;
    decltype(&ZuTraceMFL) traceMFL = nullptr;
    decltype(&ZuTraceGet) traceGet = nullptr;
    const int *osVersion = nullptr;
    std::string traceBefore;
};

class ErrorDialog : public ErrorDialogHost {};
class ErrorDialog8Bit : public ErrorDialogHost {};

// ---- The template ----------------------------------------------------------

// Reads a DLGTEMPLATE: the dialog's own fields, then its items.
struct TemplateReader {
    const BYTE *at;

    WORD Word()
    {
        WORD value;
        std::memcpy(&value, at, 2);
        at += 2;
        return value;
    }
    DWORD Dword() { return Word() | DWORD(Word()) << 16; }
    short Short() { return static_cast<short>(Word()); }
    // A text, or "#n" for a numbered one.
    std::wstring Text()
    {
        WORD first = Word();
        if (first == 0xFFFF)
            return L"#" + std::to_wstring(Word());
        std::wstring text;
        for (; first != 0; first = Word())
            text += static_cast<wchar_t>(first);
        return text;
    }
    void AlignToDword(const BYTE *base)
    {
        at += (4 - (at - base) % 4) % 4;
    }
};

TEST_F(ErrorDialog, TemplateAndPicture)
{
    HMODULE dll = GetModuleHandleA("ZuSdk.dll");
    HRSRC found = FindResourceW(dll, MAKEINTRESOURCEW(105), MAKEINTRESOURCEW(5));  // RT_DIALOG
    ASSERT_NE(found, nullptr);
    const BYTE *base = static_cast<const BYTE *>(LockResource(LoadResource(dll, found)));
    TemplateReader read{base};
    EXPECT_EQ(read.Dword(), 0x80C800C0u);
    EXPECT_EQ(read.Dword(), 0u);
    const int items = read.Word();
    const short x = read.Short(), y = read.Short(), cx = read.Short(), cy = read.Short();
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(cx, 232);
    EXPECT_EQ(cy, 166);
    EXPECT_EQ(read.Text(), L"");  // no menu
    EXPECT_EQ(read.Text(), L"");  // the standard dialog class
    EXPECT_EQ(read.Text(), kTitle);
    EXPECT_EQ(read.Word(), 14);
    EXPECT_EQ(read.Text(), L"Arial Black");

    struct Item {
        DWORD style;
        short x, y, cx, cy;
        WORD id;
        const wchar_t *kind, *text;
    } const expected[] = {
        {0x50010000, 6, 152, 219, 10, 1008, L"#128", L"copy error report to clipboard"},
        {0x50020000, 31, 7, 194, 80, 1006, L"#130", L""},
        {0x50B008C4, 8, 99, 215, 48, 1007, L"#129", L""},
        {0x50000007, 6, 90, 219, 59, 0xFFFF, L"#128", L" error details: "},
        {0x5000080E, 6, 7, 20, 97, 0xFFFF, L"#130", L"#106"},
    };
    ASSERT_EQ(items, 5);
    for (const Item &item : expected) {
        SCOPED_TRACE(item.id);
        read.AlignToDword(base);
        EXPECT_EQ(read.Dword(), item.style);
        EXPECT_EQ(read.Dword(), 0u);
        EXPECT_EQ(read.Short(), item.x);
        EXPECT_EQ(read.Short(), item.y);
        EXPECT_EQ(read.Short(), item.cx);
        EXPECT_EQ(read.Short(), item.cy);
        EXPECT_EQ(read.Word(), item.id);
        EXPECT_EQ(read.Text(), item.kind);  // button, edit, static
        EXPECT_EQ(read.Text(), item.text);
        read.at += read.Word();  // creation data
    }

    HRSRC picture = FindResourceW(dll, MAKEINTRESOURCEW(106), MAKEINTRESOURCEW(2));  // RT_BITMAP
    ASSERT_NE(picture, nullptr);
    BITMAPINFOHEADER header;
    std::memcpy(&header, LockResource(LoadResource(dll, picture)), sizeof header);
    EXPECT_EQ(header.biWidth, 64);
    EXPECT_EQ(header.biHeight, 128);
    EXPECT_EQ(header.biBitCount, 4);
}

// ---- Showing and copying ---------------------------------------------------

TEST_F(ErrorDialog, ShowsTheMessageAndTheTraceAndLooksRight)
{
    ASSERT_GE(*osVersion, 2);
    std::wstring message, details;
    RECT frame = {}, pictureRect = {};
    ScreenCapture shot;
    bool found = false;
    EXPECT_EQ(Run(kMessage,
                  [&](HWND dialog) {
                      message = ItemText(dialog, ZU_IDC_ERROR_MESSAGE);
                      details = ItemText(dialog, ZU_IDC_ERROR_DETAILS);
                      GetWindowRect(dialog, &frame);
                      // The picture: the one static child showing a bitmap.
                      for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
                           child = GetWindow(child, GW_HWNDNEXT)) {
                          if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP)
                              GetWindowRect(child, &pictureRect);
                      }
                      shot = SettledCapture(frame.left, frame.top, frame.right - frame.left,
                                            frame.bottom - frame.top);
                      CreateDirectoryA("error-dialog-captures", nullptr);
                      shot.Save("error-dialog-captures\\error_dialog.bmp");
                      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                  },
                  &found),
              1);
    ASSERT_TRUE(found);
    EXPECT_EQ(message, kMessage);
    // The trace without its first line feed, with CR-LF line ends.
    EXPECT_EQ(details, kDetails);

    // Centred on the screen.
    EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2);
    EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2);

    // The picture at its own size, its red ground and black mark on screen.
    EXPECT_EQ(pictureRect.right - pictureRect.left, 64);
    EXPECT_EQ(pictureRect.bottom - pictureRect.top, 128);
    ASSERT_EQ(shot.width, frame.right - frame.left);
    const int px = pictureRect.left - frame.left, py = pictureRect.top - frame.top;
    EXPECT_EQ(shot.At(px + 6, py + 60), 0xE01010u) << "red ground";
    EXPECT_EQ(shot.At(px + 32, py + 40), 0x000000u) << "the mark's bar";
    EXPECT_EQ(shot.At(px + 32, py + 106), 0x000000u) << "the mark's dot";
    EXPECT_EQ(shot.At(px + 32, py + 94), 0xE01010u) << "between bar and dot";
}

TEST_F(ErrorDialog, CopiesTheReportAsUnicodeText)
{
    ASSERT_GE(*osVersion, 2);
    std::wstring header;
    const std::string copied = CopiedReport(CF_UNICODETEXT, &header);
    EXPECT_EQ(header, L"") << "unexpected header line";
    const std::wstring rest = kSep + kMessageInReport + kSep + kDetails;
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t *>(copied.data()), copied.size() / 2),
              rest);
}

TEST_F(ErrorDialog, AnEmptyTraceGivesEmptyDetailsAndOneSeparator)
{
    traceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
    traceBefore = Trace();
    std::wstring header, details = L"unread";
    const std::string copied = CopiedReport(CF_UNICODETEXT, &header, &details);
    EXPECT_EQ(header, L"") << "unexpected header line";
    EXPECT_EQ(details, L"");
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t *>(copied.data()), copied.size() / 2),
              kSep + kMessageInReport);
}

TEST_F(ErrorDialog8Bit, CopiesTheReportAsEightBitText)
{
    // Windows 98: the low byte of every unit, so the letter beyond Latin-1
    // (U+0141) becomes 'A'; no version follows the host's name.
    ASSERT_EQ(*osVersion, 1) << "Wine does not present this host as Windows 98";
    std::wstring header;
    const std::string copied = CopiedReport(CF_TEXT, &header);
    EXPECT_EQ(header, L"") << "unexpected header line";
    std::string rest;
    for (wchar_t unit : kSep + kMessageInReport + kSep + kDetails)
        rest += static_cast<char>(unit & 0xFF);
    EXPECT_EQ(copied, rest);
    EXPECT_NE(rest.find("\r\nA\xE9\r\n"), std::string::npos);
}

// ---- Ending and refusing ---------------------------------------------------

TEST_F(ErrorDialog, EscapeAndTheCloseBoxEndItWithResultOne)
{
    struct Case {
        const char *name;
        std::function<void(HWND)> close;
    } const cases[] = {
        {"Escape",
         [](HWND dialog) {
             HWND focus = GetDlgItem(dialog, ZU_IDC_ERROR_COPY);
             PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
             PostMessageW(focus, WM_KEYUP, VK_ESCAPE, 0xC0010001);
         }},
        {"close box", [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool found = false, closedByCase = false;
        EXPECT_EQ(Run(L"Closing.",
                      [&](HWND dialog) {
                          c.close(dialog);
                          closedByCase = WaitWindowGone(dialog, 5000);
                      },
                      &found),
                  1);
        EXPECT_TRUE(found);
        EXPECT_TRUE(closedByCase);
    }
}

TEST_F(ErrorDialog, MessageLimits)
{
    const std::wstring longest(1999, L'm');
    std::wstring shown;
    bool found = false;
    EXPECT_EQ(Run(longest.c_str(),
                  [&](HWND dialog) {
                      shown = ItemText(dialog, ZU_IDC_ERROR_MESSAGE);
                      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                  },
                  &found),
              1);
    EXPECT_TRUE(found);
    EXPECT_EQ(shown, longest);

    const std::wstring tooLong(2000, L'm');
    const wchar_t *refused[] = {tooLong.c_str(), L"", nullptr};
    for (const wchar_t *message : refused) {
        EXPECT_EQ(Run(message, [](HWND) {}, &found), 0);
        EXPECT_FALSE(found) << "a refused message showed a dialog";
    }
}

}  // namespace
