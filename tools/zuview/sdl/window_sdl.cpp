// The window and its OpenGL context through SDL2.
#include "window.h"

#include <SDL.h>

namespace zv {
namespace {

// SDL counts the starts of a subsystem. Starting video only when it is not running keeps that
// count at one, however often ListMonitors and OpenWindow are called, so the single quit in the
// window's destructor ends it.
bool StartVideo(std::string *error)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("no window system to show the display on: ") + SDL_GetError();
        return false;
    }
    return true;
}

// Works on key codes, which follow the keyboard layout, not on key positions. For other keys it
// returns false and leaves *key unset.
bool KeyOf(const SDL_Keysym &sym, Key *key)
{
    switch (sym.sym) {
    case SDLK_ESCAPE: case SDLK_q: *key = Key::kEscape; return true;
    case SDLK_UP: *key = Key::kUp; return true;
    case SDLK_DOWN: *key = Key::kDown; return true;
    case SDLK_LEFT: *key = Key::kLeft; return true;
    case SDLK_RIGHT: *key = Key::kRight; return true;
    case SDLK_PAGEUP: *key = Key::kPageUp; return true;
    case SDLK_PAGEDOWN: *key = Key::kPageDown; return true;
    case SDLK_HOME: *key = Key::kHome; return true;
    case SDLK_SPACE: *key = Key::kSpace; return true;
    case SDLK_r: *key = Key::kReverse; return true;
    case SDLK_n: *key = Key::kNext; return true;
    case SDLK_p: *key = Key::kPrevious; return true;
    case SDLK_t: *key = Key::kTestViews; return true;
    case SDLK_LEFTBRACKET: *key = Key::kLitDown; return true;
    case SDLK_RIGHTBRACKET: *key = Key::kLitUp; return true;
    case SDLK_f: *key = Key::kFrameRate; return true;
    case SDLK_s: *key = Key::kSave; return true;
    default: return false;
    }
}

// Owns the SDL window, its context and the running video subsystem, and releases them in the
// reverse order of their creation.
class SdlWindow : public Window {
public:
    SdlWindow(SDL_Window *window, SDL_GLContext context) : window_(window), context_(context) {}
    ~SdlWindow() override
    {
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void *Proc(const char *name) override { return SDL_GL_GetProcAddress(name); }
    void Present() override { SDL_GL_SwapWindow(window_); }
    bool Poll(std::vector<KeyPress> *keys) override
    {
        SDL_Event event;
        bool open = true;
        while (SDL_PollEvent(&event)) {
            // A close request only clears the flag; the loop goes on, so that keys still waiting
            // in the queue are delivered in the same call.
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                open = false;
            Key key;
            // SDL also sends key-down events while a key is held, and they are not filtered out,
            // so a held arrow key keeps stepping.
            if (event.type == SDL_KEYDOWN && KeyOf(event.key.keysym, &key))
                keys->push_back(KeyPress{key, (event.key.keysym.mod & KMOD_SHIFT) != 0});
        }
        return open;
    }

private:
    SDL_Window *window_;
    SDL_GLContext context_;
};

} // namespace

bool ListMonitors(std::vector<Rect> *monitors, std::string *error)
{
    if (!StartVideo(error))
        return false;
    monitors->clear();
    // A negative count, SDL's sign of failure, skips the loop and ends in the error for an empty
    // list.
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        // A monitor whose bounds cannot be read is left out, so positions in the list need not
        // equal SDL's display numbers.
        if (SDL_GetDisplayBounds(i, &r) == 0)
            monitors->push_back(Rect{r.x, r.y, r.w, r.h});
    }
    if (monitors->empty()) {
        *error = std::string("the window system reports no monitor: ") + SDL_GetError();
        return false;
    }
    return true;
}

std::unique_ptr<Window> OpenWindow(const Rect &place, const std::string &title, bool vsync,
                                   std::string *error)
{
    if (!StartVideo(error))
        return nullptr;
    // These attributes must be set before the window is created, since SDL chooses the window's
    // pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_Window *window = SDL_CreateWindow(
        title.c_str(), place.x, place.y, place.width, place.height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
    // The error text is copied before the clean-up, whose own SDL calls could change it. Each
    // failure from here on undoes just what has been set up so far.
    if (window == nullptr) {
        *error = std::string("cannot open an OpenGL window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        *error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Acts on the current context, which SDL_GL_CreateContext has just made this one; it cannot be
    // moved above that call.
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    SDL_ShowCursor(SDL_DISABLE);
    // From here the returned object owns window and context, and destroying it also shuts video
    // down.
    return std::unique_ptr<Window>(new SdlWindow(window, context));
}

} // namespace zv
