// GL entry points through EGL or GLX, whichever has a context current on the
// calling thread. The libraries are opened on the first call only.
#include "platform/platform.h"

#include <dlfcn.h>

namespace zu {
namespace {

using GetProc = void *(*)(const char *);
using GetContext = void *(*)();

struct GlLibraries {
    GetProc eglProc = nullptr;
    GetContext eglContext = nullptr;
    GetProc glxProc = nullptr;
    GetContext glxContext = nullptr;
    void *gl = nullptr;   // for entry points a get-proc-address does not give

    GlLibraries()
    {
        // Kept open for the life of the process: drivers do not unload well.
        if (void *egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL)) {
            eglProc = reinterpret_cast<GetProc>(dlsym(egl, "eglGetProcAddress"));
            eglContext = reinterpret_cast<GetContext>(dlsym(egl, "eglGetCurrentContext"));
        }
        gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (gl != nullptr) {
            glxProc = reinterpret_cast<GetProc>(dlsym(gl, "glXGetProcAddressARB"));
            glxContext = reinterpret_cast<GetContext>(dlsym(gl, "glXGetCurrentContext"));
        } else {
            gl = dlopen("libOpenGL.so.0", RTLD_LAZY | RTLD_LOCAL);
        }
    }
};

const GlLibraries &Libraries()
{
    static const GlLibraries libraries;
    return libraries;
}

bool EglCurrent(const GlLibraries &l)
{
    return l.eglContext != nullptr && l.eglProc != nullptr && l.eglContext() != nullptr;
}

}  // namespace

void *PlatGlCurrentContext()
{
    const GlLibraries &l = Libraries();
    if (EglCurrent(l))
        return l.eglContext();
    if (l.glxContext != nullptr && l.glxProc != nullptr)
        return l.glxContext();
    return nullptr;
}

void *PlatGlProc(const char *name)
{
    const GlLibraries &l = Libraries();
    void *proc = nullptr;
    if (EglCurrent(l))
        proc = l.eglProc(name);
    else if (l.glxProc != nullptr)
        proc = l.glxProc(name);
    if (proc == nullptr && l.gl != nullptr)
        proc = dlsym(l.gl, name);
    return proc;
}

}  // namespace zu
