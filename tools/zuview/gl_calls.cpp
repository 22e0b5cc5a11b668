/*
 * Fills the table of OpenGL functions by asking the window for each one by name. A single generic
 * lambda does every lookup and keeps the shared success flag.
 */
#include "gl_calls.h"

#include <type_traits>

#include "window.h"

namespace zv {

bool LoadGlCalls(Window *window, GlCalls *gl, std::string *error)
{
    bool ok = true;
    auto find = [&](auto &slot, const char *name) {
        // After the first failure nothing more is looked up: the remaining slots become null and
        // the message keeps the first missing name.
        void *proc = ok ? window->Proc(name) : nullptr;
        if (proc == nullptr && ok) {
            *error = std::string("the OpenGL context lacks ") + name;
            ok = false;
        }
        // The cast takes its target type from the slot itself, so the signature is written only in
        // GlCalls.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(proc);
    };
    find(gl->GetError, "glGetError");
    find(gl->GetString, "glGetString");
    find(gl->Viewport, "glViewport");
    find(gl->ClearColor, "glClearColor");
    find(gl->Clear, "glClear");
    find(gl->Scissor, "glScissor");
    find(gl->Enable, "glEnable");
    find(gl->Disable, "glDisable");
    find(gl->GenTextures, "glGenTextures");
    find(gl->DeleteTextures, "glDeleteTextures");
    find(gl->BindTexture, "glBindTexture");
    find(gl->TexParameteri, "glTexParameteri");
    find(gl->PixelStorei, "glPixelStorei");
    find(gl->TexImage2D, "glTexImage2D");
    find(gl->TexSubImage2D, "glTexSubImage2D");
    find(gl->TexImage3D, "glTexImage3D");
    find(gl->TexSubImage3D, "glTexSubImage3D");
    find(gl->ReadBuffer, "glReadBuffer");
    find(gl->ReadPixels, "glReadPixels");
    find(gl->Finish, "glFinish");
    find(gl->Flush, "glFlush");
    return ok;
}

} // namespace zv
