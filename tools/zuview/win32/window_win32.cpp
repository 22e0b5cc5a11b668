// The window and its OpenGL context straight from Win32 and WGL: a popup
// window on the display's picture, a legacy context first, then a 3.3 core
// context through wglCreateContextAttribsARB.
#include "window.h"

#include <windows.h>

namespace zv {
namespace {

constexpr int kWglContextMajorVersion = 0x2091;
constexpr int kWglContextMinorVersion = 0x2092;
constexpr int kWglContextProfileMask = 0x9126;
constexpr int kWglContextCoreProfileBit = 0x1;

using CreateContextAttribs = HGLRC(WINAPI *)(HDC, HGLRC, const int *);
using SwapInterval = BOOL(WINAPI *)(int);

const wchar_t kClassName[] = L"zuview";

// GetLastError keeps only the latest code of the calling thread, so call this right after the
// failing call, before any cleanup that could overwrite it.
std::string LastError(const char *what)
{
    return std::string(what) + " (system error " + std::to_string(GetLastError()) + ")";
}

// Closing goes through the message loop, which Poll reads.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    // Returning here keeps the message from DefWindowProcW, which would destroy the window at
    // once. The window and its context thus stay usable until ~Win32Window.
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// Letter keys have the code of their capital letter, so 'Q' matches with or without Shift. For
// other codes the result is false and *key is left untouched.
bool KeyOf(WPARAM code, Key *key)
{
    switch (code) {
    case VK_ESCAPE: case 'Q': *key = Key::kEscape; return true;
    case VK_UP: *key = Key::kUp; return true;
    case VK_DOWN: *key = Key::kDown; return true;
    case VK_LEFT: *key = Key::kLeft; return true;
    case VK_RIGHT: *key = Key::kRight; return true;
    case VK_PRIOR: *key = Key::kPageUp; return true;
    case VK_NEXT: *key = Key::kPageDown; return true;
    case VK_HOME: *key = Key::kHome; return true;
    case VK_SPACE: *key = Key::kSpace; return true;
    case 'R': *key = Key::kReverse; return true;
    case 'N': *key = Key::kNext; return true;
    case 'P': *key = Key::kPrevious; return true;
    case 'T': *key = Key::kTestViews; return true;
    // On a US keyboard these two are the [ and ] keys; other layouts may put them elsewhere.
    case VK_OEM_4: *key = Key::kLitDown; return true;
    case VK_OEM_6: *key = Key::kLitUp; return true;
    case 'F': *key = Key::kFrameRate; return true;
    case 'S': *key = Key::kSave; return true;
    default: return false;
    }
}

// Owns the window, its device context and the GL context, and frees them when destroyed. gl_ is
// only borrowed: GetModuleHandleW adds no reference, so there is nothing to free.
class Win32Window : public Window {
public:
    Win32Window(HWND window, HDC dc, HGLRC context)
        : window_(window), dc_(dc), context_(context), gl_(GetModuleHandleW(L"opengl32.dll")) {}
    ~Win32Window() override
    {
        // The order matters: the context is released from the thread before it is deleted, and the
        // device context goes back while its window still exists.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context_);
        ReleaseDC(window_, dc_);
        DestroyWindow(window_);
    }
    void *Proc(const char *name) override
    {
        // WGL gives the entry points past OpenGL 1.1; the library itself
        // exports the rest. Some drivers answer small numbers for "none".
        PROC proc = wglGetProcAddress(name);
        const INT_PTR value = reinterpret_cast<INT_PTR>(proc);
        if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1)
            proc = gl_ != nullptr ? GetProcAddress(gl_, name) : nullptr;
        return reinterpret_cast<void *>(proc);
    }
    void Present() override { SwapBuffers(dc_); }
    bool Poll(std::vector<KeyPress> *keys) override
    {
        MSG message;
        bool open = true;
        // Takes what is queued and returns without waiting, so a frame loop can call it. The null
        // window lets in thread messages as well as those of windows.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The loop goes on, so keys still queued are delivered too. WM_QUIT has been
                // removed by now, so the caller must act on this false; a later call does not
                // repeat it.
                open = false;
                continue;
            }
            Key key;
            // WM_KEYDOWN repeats while a key is held, so one long press can add several entries.
            // The 0x8000 bit of GetKeyState means that Shift is down.
            if (message.message == WM_KEYDOWN && KeyOf(message.wParam, &key))
                keys->push_back(KeyPress{key, (GetKeyState(VK_SHIFT) & 0x8000) != 0});
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return open;
    }

private:
    HWND window_;
    HDC dc_;
    HGLRC context_;
    HMODULE gl_;
};

// Called once per monitor, with the list passed through LPARAM. Edges become a size: left 1920 and
// right 4480 give x 1920 and width 2560. A monitor that gives no information is skipped, and TRUE
// keeps the enumeration going.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFO info;
    // GetMonitorInfoW needs the size set beforehand to know which structure it is filling.
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT &r = info.rcMonitor;
        reinterpret_cast<std::vector<Rect> *>(list)->push_back(
            Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    return TRUE;
}

} // namespace

// Windows puts the primary monitor's top left corner at 0,0, which is how it is found here; other
// monitors may have negative coordinates. It trades places with whichever monitor was listed
// first.
bool ListMonitors(std::vector<Rect> *monitors, std::string *error)
{
    monitors->clear();
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(monitors));
    if (monitors->empty()) {
        *error = "the system reports no monitor";
        return false;
    }
    // The primary monitor first, as "the first monitor" means to users.
    for (size_t i = 0; i < monitors->size(); ++i)
        if ((*monitors)[i].x == 0 && (*monitors)[i].y == 0)
            std::swap((*monitors)[0], (*monitors)[i]);
    return true;
}

std::unique_ptr<Window> OpenWindow(const Rect &place, const std::string &title, bool vsync,
                                   std::string *error)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW type = {};
    // The window keeps one device context for its whole life, so the one fetched below can serve
    // every later SwapBuffers.
    type.style = CS_OWNDC;
    type.lpfnWndProc = Procedure;
    type.hInstance = instance;
    type.hCursor = nullptr;
    type.lpszClassName = kClassName;
    // The result is not checked: a second call finds the class already registered, and if there is
    // no class at all, CreateWindowExW fails and reports it.
    RegisterClassW(&type);
    std::wstring wide(title.begin(), title.end());
    // A popup has no frame or title bar, so the drawing area is exactly place, pixel for pixel.
    HWND window = CreateWindowExW(WS_EX_TOPMOST, kClassName, wide.c_str(), WS_POPUP | WS_VISIBLE,
                                  place.x, place.y, place.width, place.height, nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr) {
        *error = LastError("cannot open the window");
        return nullptr;
    }
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    // This picks the nearest format on offer. A window's pixel format can be set only once, so
    // both contexts below share it.
    int chosen = ChoosePixelFormat(dc, &format);
    HGLRC legacy = nullptr;
    // Each step runs only if the one before succeeded, so legacy is still null when choosing or
    // setting the format failed.
    if (chosen == 0 || !SetPixelFormat(dc, chosen, &format) ||
        (legacy = wglCreateContext(dc)) == nullptr || !wglMakeCurrent(dc, legacy)) {
        *error = LastError("no OpenGL for the window");
        if (legacy != nullptr)
            wglDeleteContext(legacy);
        ReleaseDC(window, dc);
        DestroyWindow(window);
        return nullptr;
    }
    // wglGetProcAddress works only with a context current, which is what the legacy one is for.
    auto create = reinterpret_cast<CreateContextAttribs>(
        reinterpret_cast<void *>(wglGetProcAddress("wglCreateContextAttribsARB")));
    // Pairs of name and value, ended by a zero.
    const int attributes[] = {kWglContextMajorVersion, 3, kWglContextMinorVersion, 3,
                              kWglContextProfileMask, kWglContextCoreProfileBit, 0};
    HGLRC context = create != nullptr ? create(dc, nullptr, attributes) : nullptr;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (context == nullptr || !wglMakeCurrent(dc, context)) {
        *error = "no OpenGL 3.3 context: the system's OpenGL offers none";
        if (context != nullptr)
            wglDeleteContext(context);
        ReleaseDC(window, dc);
        DestroyWindow(window);
        return nullptr;
    }
    // Asked for with the new context current, since the interval applies to that context's window.
    // Where the extension is absent, vsync has no effect and the driver's default stays.
    auto interval = reinterpret_cast<SwapInterval>(
        reinterpret_cast<void *>(wglGetProcAddress("wglSwapIntervalEXT")));
    if (interval != nullptr)
        interval(vsync ? 1 : 0);
    ShowCursor(FALSE);
    return std::unique_ptr<Window>(new Win32Window(window, dc, context));
}

} // namespace zv
