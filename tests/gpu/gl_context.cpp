// The test's GL context: EGL's surfaceless platform natively, WGL on a
// hidden window under Windows (3.3 core asked for through
// wglCreateContextAttribsARB after a legacy context).
#include "gl_context.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif

namespace zugl {

#if defined(_WIN32)

namespace {
// ContextOpen fills these three and they stay set for the life of the context, because
// ContextResume needs both dc and context to make it current again.
HWND window = nullptr;
HDC dc = nullptr;
HGLRC context = nullptr;
}  // namespace

// Works through window, pixel format, legacy context and final context, and returns at the first
// step that fails. What was made until then stays in the variables above for ContextClose.
bool ContextOpen(std::string *why)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZuGlTest";
    // CS_OWNDC gives the window a device context of its own, so dc and the pixel format set on it
    // stay valid without being fetched again for each use.
    wc.style = CS_OWNDC;
    // The class outlives the window. On a second open this call fails and CreateWindowA uses the
    // class already registered.
    RegisterClassA(&wc);
    window = CreateWindowA("ZuGlTest", "ZuGlTest", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                           wc.hInstance, nullptr);
    if (window == nullptr) {
        *why = "no window";
        return false;
    }
    dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0 || !SetPixelFormat(dc, format, &pfd)) {
        *why = "no OpenGL pixel format";
        return false;
    }
    // wglGetProcAddress gives extension functions only while some context is current, so a plain
    // context has to come first.
    HGLRC legacy = wglCreateContext(dc);
    if (legacy == nullptr || !wglMakeCurrent(dc, legacy)) {
        *why = "no legacy WGL context";
        return false;
    }
    using Create = HGLRC(WINAPI *)(HDC, HGLRC, const int *);
    Create create = reinterpret_cast<Create>(
        reinterpret_cast<void *>(wglGetProcAddress("wglCreateContextAttribsARB")));
    // Name and value pairs, ended by the single 0.
    const int attributes[] = {0x2091, 3, 0x2092, 3, 0x9126, 1, 0};
    // A missing extension leaves context null, so that the legacy context is still deleted before
    // the failure is reported below.
    context = create != nullptr ? create(dc, nullptr, attributes) : nullptr;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (context == nullptr || !wglMakeCurrent(dc, context)) {
        *why = "no 3.3 core WGL context";
        return false;
    }
    return true;
}

void ContextRelease() { wglMakeCurrent(nullptr, nullptr); }
void ContextResume() { wglMakeCurrent(dc, context); }

void ContextClose()
{
    // The context must not be current when it is deleted, and it goes before the window it draws
    // to.
    wglMakeCurrent(nullptr, nullptr);
    if (context != nullptr)
        wglDeleteContext(context);
    if (window != nullptr)
        DestroyWindow(window);
    context = nullptr;
    window = nullptr;
}

void *Proc(const char *name)
{
    PROC p = wglGetProcAddress(name);
    // Failure is reported as null and by some drivers as 1, 2, 3 or -1; the signed value puts all
    // five into one range. Functions of OpenGL 1.1 fail here as well and are exported by
    // opengl32.dll itself.
    intptr_t v = reinterpret_cast<intptr_t>(p);
    if (v >= -1 && v <= 3)
        p = GetProcAddress(GetModuleHandleA("opengl32.dll"), name);
    return reinterpret_cast<void *>(p);
}

#else

namespace {
EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
}  // namespace

bool ContextOpen(std::string *why)
{
    auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (platformDisplay == nullptr) {
        *why = "EGL has no eglGetPlatformDisplayEXT";
        return false;
    }
    display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        *why = "no surfaceless EGL display";
        return false;
    }
    // EGL starts out with OpenGL ES as the bound API; without this call eglCreateContext would not
    // make a desktop context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *why = "EGL does not offer desktop OpenGL";
        return false;
    }
    // Left out, the surface type would default to window surfaces, which a display without a
    // window system need not offer.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    // No match still counts as success for eglChooseConfig, hence the look at count.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
        *why = "no EGL configuration for OpenGL";
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        *why = "no 3.3 core context without a surface";
        return false;
    }
    return true;
}

void ContextRelease() { eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
void ContextResume() { eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context); }

void ContextClose()
{
    // Makes a close after a failed or missing open, or a second close, do nothing.
    if (display == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT)
        eglDestroyContext(display, context);
    eglTerminate(display);
    context = EGL_NO_CONTEXT;
    display = EGL_NO_DISPLAY;
}

// Relies on eglGetProcAddress answering for core functions too, so there is no second lookup as
// under WGL.
void *Proc(const char *name) { return reinterpret_cast<void *>(eglGetProcAddress(name)); }

#endif

}  // namespace zugl
