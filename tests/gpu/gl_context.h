// An OpenGL 3.3 core context for tests, current on the calling thread, with
// nothing on screen: EGL without a window system natively, a hidden window's
// WGL context under Windows. Drawing goes into framebuffer objects.
#pragma once

#include <string>

namespace zugl {

// Creates the context and makes it current; false with the reason in *why.
bool ContextOpen(std::string *why);
// Makes no context current, or the test's context current again.
void ContextRelease();
void ContextResume();
void ContextClose();

// A GL entry point of the current context.
void *Proc(const char *name);

}  // namespace zugl
