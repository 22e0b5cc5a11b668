// The window zuview draws in, with its OpenGL 3.3 context, as the rest of the
// tool sees it; one implementation per window system (SDL natively, Win32 in
// win32/).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zv {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;   // desktop pixels, y downward
};

enum class Key {
    kEscape, kUp, kDown, kLeft, kRight, kPageUp, kPageDown, kHome, kSpace,
    kReverse, kNext, kPrevious, kTestViews, kLitDown, kLitUp, kFrameRate, kSave,
};

struct KeyPress {
    Key key;
    bool shift = false;
};

class Window {
public:
    virtual ~Window() = default;
    // An OpenGL entry point of the window's context (current on the calling
    // thread since OpenWindow), or null.
    virtual void *Proc(const char *name) = 0;
    // Shows the frame drawn into the back buffer.
    virtual void Present() = 0;
    // Adds the keys pressed since the last call; false once the window was
    // closed.
    virtual bool Poll(std::vector<KeyPress> *keys) = 0;
};

// The monitors of the desktop. False with a message when there is no window
// system to ask.
bool ListMonitors(std::vector<Rect> *monitors, std::string *error);

// Opens a borderless window covering place, with an OpenGL 3.3 (or later)
// context current on the calling thread, double-buffered, 8 bits a channel.
// vsync: presenting waits for the monitor's refresh. Null with a message
// when that cannot be had.
std::unique_ptr<Window> OpenWindow(const Rect &place, const std::string &title, bool vsync,
                                   std::string *error);

} // namespace zv
