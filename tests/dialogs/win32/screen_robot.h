// A test robot for the library's windows under Wine: it finds a window by its
// title from a second thread, posts input to it, waits until the screen stops
// changing and captures the screen with a BitBlt from the screen's device
// context (which includes OpenGL windows) into a DIB section.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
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

// Waits up to timeoutMs for a visible top-level window with this title.
inline HWND WaitForWindow(const wchar_t *title, DWORD timeoutMs = 20000)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        HWND window = FindWindowW(nullptr, title);
        if (window != nullptr && IsWindowVisible(window))
            return window;
        Sleep(20);
    }
    return nullptr;
}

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
