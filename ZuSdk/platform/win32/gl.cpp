// GL entry points of the current WGL context: the driver's for everything
// past OpenGL 1.1, opengl32's own exports for 1.1.
#include "platform/platform.h"

#include <windows.h>

namespace zu {

void *PlatGlCurrentContext()
{
    return reinterpret_cast<void *>(wglGetCurrentContext());
}

void *PlatGlProc(const char *name)
{
    PROC proc = wglGetProcAddress(name);
    // Some drivers answer 1, 2, 3 or -1 instead of null for what they lack.
    intptr_t value = reinterpret_cast<intptr_t>(proc);
    if (value >= -1 && value <= 3) {
        HMODULE gl = GetModuleHandleA("opengl32.dll");
        proc = gl != nullptr ? GetProcAddress(gl, name) : nullptr;
    }
    return reinterpret_cast<void *>(proc);
}

}  // namespace zu
