// A test robot for the library's windows under Wine: it finds a window by its
// title from a second thread, posts input to it, waits until the screen stops
// changing and captures the screen with a BitBlt from the screen's device
// context (which includes OpenGL windows) into a DIB section.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A screen area in 0x00RRGGBB pixels, row 0 at the top.
struct ScreenCapture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int Red(int x, int y) const { return (At(x, y) >> 16) & 0xFF; }
    int Green(int x, int y) const { return (At(x, y) >> 8) & 0xFF; }
    int Blue(int x, int y) const { return At(x, y) & 0xFF; }
    bool operator==(const ScreenCapture &other) const { return pixels == other.pixels; }

    // Writes a 32-bit BMP, for looking at afterwards.
    bool Save(const std::string &path) const
    {
        std::FILE *out = std::fopen(path.c_str(), "wb");
        if (out == nullptr)
            return false;
        const uint32_t imageBytes = static_cast<uint32_t>(pixels.size() * 4);
        BITMAPFILEHEADER file = {};
        BITMAPINFOHEADER info = {};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + imageBytes;
        info.biSize = sizeof info;
        info.biWidth = width;
        info.biHeight = -height;
        info.biPlanes = 1;
        info.biBitCount = 32;
        info.biCompression = BI_RGB;
        std::fwrite(&file, sizeof file, 1, out);
        std::fwrite(&info, sizeof info, 1, out);
        std::fwrite(pixels.data(), 1, imageBytes, out);
        return std::fclose(out) == 0;
    }
};

inline ScreenCapture CaptureScreen(int x, int y, int width, int height)
{
    ScreenCapture capture;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib != nullptr) {
        HGDIOBJ previous = SelectObject(memory, dib);
        BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY);
        GdiFlush();
        capture.width = width;
        capture.height = height;
        const uint32_t *p = static_cast<const uint32_t *>(bits);
        capture.pixels.assign(p, p + static_cast<size_t>(width) * height);
        for (uint32_t &pixel : capture.pixels)
            pixel &= 0xFFFFFF;
        SelectObject(memory, previous);
        DeleteObject(dib);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return capture;
}

inline BOOL CALLBACK AddVisibleWindow(HWND window, LPARAM list)
{
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
    return TRUE;
}

// The visible top-level windows of thread.
inline std::vector<HWND> WindowsOfThread(DWORD thread)
{
    std::vector<HWND> windows;
    EnumThreadWindows(thread, AddVisibleWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// A window's title, read without sending the window a message, so that
// watching never waits for (or slows) the thread that runs it.
inline std::wstring TitleOf(HWND window)
{
    wchar_t title[256] = {};
    InternalGetWindowText(window, title, 256);
    return title;
}

inline std::string Utf8(const std::wstring &text)
{
    char bytes[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes, sizeof bytes - 1, nullptr, nullptr);
    return bytes;
}

inline BOOL CALLBACK AddControlText(HWND control, LPARAM text)
{
    // Asked of the control (an edit control keeps its own text). A picture
    // control's text is its resource number, 0xFFFF first.
    wchar_t buffer[2048] = {};
    GetWindowTextW(control, buffer, 2048);
    const std::wstring said = buffer;
    if (!said.empty() && said[0] != 0xFFFF)
        *reinterpret_cast<std::string *>(text) += " | " + Utf8(said);
    return TRUE;
}

// A window as a failure message names it: its title and what its controls say.
inline std::string Described(HWND window)
{
    std::string text = "\"" + Utf8(TitleOf(window)) + "\"";
    EnumChildWindows(window, AddControlText, reinterpret_cast<LPARAM>(&text));
    return text;
}

// How many unexpected windows the WindowGuards of this process have seen.
inline std::atomic<int> unexpectedWindowsSeen{0};

// Waits up to timeoutMs for a visible top-level window with this title.
// Gives up at once (nullptr) when a WindowGuard meets a window it did not
// expect instead, such as an error dialog: the robot then stops, and the
// guard names and closes that window.
inline HWND WaitForWindow(const wchar_t *title, DWORD timeoutMs = 20000)
{
    const int unexpected = unexpectedWindowsSeen;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs && unexpectedWindowsSeen == unexpected) {
        HWND window = FindWindowW(nullptr, title);
        if (window != nullptr && IsWindowVisible(window))
            return window;
        Sleep(20);
    }
    return nullptr;
}

// Keeps a robot-driven run of a modal window from hanging. Made on the
// thread that then runs the library's window (the library's windows, its
// error dialog among them, belong to that thread; windows of the robot's
// own do not); from then to Stop() a thread watches that thread's visible
// top-level windows: one whose title is not expected (an error dialog, a
// calibration window the test did not open) is described in Unexpected()
// and closed at once; once RobotDone() has been called, an expected window
// that stays open longer than graceMs is closed too. Closing posts IDCANCEL,
// then WM_CLOSE.
class WindowGuard {
public:
    explicit WindowGuard(std::vector<std::wstring> expected, DWORD graceMs = 5000)
        : expected_(std::move(expected)), graceMs_(graceMs), thread_(GetCurrentThreadId()),
          watcher_([this] { Watch(); })
    {
    }
    ~WindowGuard() { Stop(); }
    WindowGuard(const WindowGuard &) = delete;
    WindowGuard &operator=(const WindowGuard &) = delete;

    // The robot has done its part: expected windows may now be closed.
    void RobotDone()
    {
        if (robotDoneAt_ == 0)
            robotDoneAt_ = GetTickCount() | 1;
    }
    // Called once the run has returned.
    void Stop()
    {
        stop_ = true;
        if (watcher_.joinable())
            watcher_.join();
    }
    // Each unexpected window seen, as Described() gives it.
    std::vector<std::string> Unexpected()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return unexpected_;
    }
    // The unexpected windows in one line, empty when there was none.
    std::string UnexpectedText()
    {
        std::string text;
        for (const std::string &window : Unexpected())
            text += (text.empty() ? "" : "; ") + window;
        return text;
    }

private:
    struct Closing {
        HWND window;
        DWORD since;
    };

    void Watch()
    {
        std::vector<Closing> closing;
        while (!stop_) {
            for (HWND window : WindowsOfThread(thread_)) {
                // Wine shows untitled helper windows of its own at times;
                // every window of the library has a title.
                const std::wstring title = TitleOf(window);
                if (title.empty())
                    continue;
                const bool expected =
                    std::find(expected_.begin(), expected_.end(), title) != expected_.end();
                const DWORD doneAt = robotDoneAt_;
                if (expected && (doneAt == 0 || GetTickCount() - doneAt < graceMs_))
                    continue;
                auto known = std::find_if(closing.begin(), closing.end(),
                                          [&](const Closing &c) { return c.window == window; });
                if (known == closing.end()) {
                    if (!expected) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        unexpected_.push_back(Described(window));
                        ++unexpectedWindowsSeen;
                    }
                    closing.push_back({window, GetTickCount()});
                    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                } else if (GetTickCount() - known->since > 1000) {
                    PostMessageW(window, WM_CLOSE, 0, 0);
                    known->since = GetTickCount();
                }
            }
            Sleep(50);
        }
    }

    const std::vector<std::wstring> expected_;
    const DWORD graceMs_;
    const DWORD thread_;
    std::atomic<bool> stop_{false};
    std::atomic<DWORD> robotDoneAt_{0};
    std::mutex mutex_;
    std::vector<std::string> unexpected_;
    std::thread watcher_;
};

// Captures the area once the screen has stopped changing (two equal captures
// 120 ms apart), at most timeoutMs after the call.
inline ScreenCapture SettledCapture(int x, int y, int width, int height, DWORD timeoutMs = 8000)
{
    const DWORD start = GetTickCount();
    Sleep(120);
    ScreenCapture last = CaptureScreen(x, y, width, height);
    while (GetTickCount() - start < timeoutMs) {
        Sleep(120);
        ScreenCapture now = CaptureScreen(x, y, width, height);
        if (now == last)
            return now;
        last = std::move(now);
    }
    return last;
}

// Waits until the window is gone (closed by the thread that runs it).
inline bool WaitWindowGone(HWND window, DWORD timeoutMs = 20000)
{
    const DWORD start = GetTickCount();
    while (IsWindow(window)) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}
