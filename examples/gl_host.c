/*
 * gl_host.c - a host that interlaces on the GPU, written to be copied from.
 *
 *   gl_host [DISPLAY.zudis] [--frames N] [--shot FILE.ppm]
 *
 * Opens a display (the display type file given, or else the display the user
 * configured), creates an OpenGL 3.3 core context, and every frame renders
 * the display's views of a small scene - three discs floating at different
 * depths in front of a checkerboard - into the layers of a texture array,
 * then lets ZuGlDraw interlace them into the window. Between frames it moves
 * the viewer a little, as a head tracker would (ZuDis2Uset). --shot writes
 * the last frame as a PPM picture.
 *
 * On Windows it shows a window through WGL. Elsewhere it draws through EGL
 * without a window system into a framebuffer object (so it runs without a
 * display server); --shot shows what it drew.
 *
 * Build it against an installed SDK with CMake (find_package(ZuSdk), see
 * CMakeLists.txt beside it).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ZuSdk.h>

#ifdef _WIN32
#include <windows.h>
/* The entry points are called through pointers, so the pointer types must carry the convention GL
   uses. On 32-bit Windows that is APIENTRY (stdcall), and a mismatch would unbalance the stack.
   Elsewhere the default convention is right and the macro is empty. */
#define GLCALL APIENTRY
#else
#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GLCALL
#endif

/* ---- The few GL entry points this host uses -------------------------- */

typedef unsigned int GLuint;
typedef int GLint;
typedef unsigned int GLenum;

/* The trailing underscore is what LOAD pastes onto each GL name. All these pointers are null until
   load_gl has filled them, so nothing below may call them before that. */
static void (GLCALL *glGenTextures_)(int, GLuint *);
static void (GLCALL *glBindTexture_)(GLenum, GLuint);
static void (GLCALL *glTexImage3D_)(GLenum, GLint, GLint, int, int, int, GLint, GLenum, GLenum,
                                    const void *);
static void (GLCALL *glTexParameteri_)(GLenum, GLenum, GLint);
static void (GLCALL *glGenFramebuffers_)(int, GLuint *);
static void (GLCALL *glBindFramebuffer_)(GLenum, GLuint);
static void (GLCALL *glFramebufferTextureLayer_)(GLenum, GLenum, GLuint, GLint, GLint);
static void (GLCALL *glFramebufferTexture2D_)(GLenum, GLenum, GLenum, GLuint, GLint);
static void (GLCALL *glViewport_)(GLint, GLint, int, int);
static void (GLCALL *glReadPixels_)(GLint, GLint, int, int, GLenum, GLenum, void *);
static void (GLCALL *glPixelStorei_)(GLenum, GLint);
static GLuint (GLCALL *glCreateShader_)(GLenum);
static void (GLCALL *glShaderSource_)(GLuint, int, const char *const *, const GLint *);
static void (GLCALL *glCompileShader_)(GLuint);
static GLuint (GLCALL *glCreateProgram_)(void);
static void (GLCALL *glAttachShader_)(GLuint, GLuint);
static void (GLCALL *glLinkProgram_)(GLuint);
static void (GLCALL *glUseProgram_)(GLuint);
static GLint (GLCALL *glGetUniformLocation_)(GLuint, const char *);
static void (GLCALL *glUniform1f_)(GLint, float);
static void (GLCALL *glGenVertexArrays_)(int, GLuint *);
static void (GLCALL *glBindVertexArray_)(GLuint);
static void (GLCALL *glDrawArrays_)(GLenum, GLint, int);
static void (GLCALL *glFinish_)(void);

/* No GL header is included, so the enum values used here are spelled out. They are fixed by the GL
   interface and must not be changed. */
#define GL_TEXTURE_2D 0x0DE1
#define GL_TEXTURE_2D_ARRAY 0x8C1A
#define GL_RGBA8 0x8058
#define GL_RGBA 0x1908
#define GL_UNSIGNED_BYTE 0x1401
#define GL_TEXTURE_MIN_FILTER 0x2801
#define GL_TEXTURE_MAG_FILTER 0x2800
#define GL_NEAREST 0x2600
#define GL_FRAMEBUFFER 0x8D40
#define GL_COLOR_ATTACHMENT0 0x8CE0
#define GL_PACK_ALIGNMENT 0x0D05
#define GL_VERTEX_SHADER 0x8B31
#define GL_FRAGMENT_SHADER 0x8B30
#define GL_TRIANGLES 0x0004

static void *gl_proc(const char *name);

/* Needs a current context, because wglGetProcAddress resolves names only for one; main therefore
   calls open_context first. Returns 0 at the first name that cannot be found and leaves the
   pointers after it null. */
static int load_gl(void)
{
/* LOAD(glFinish) looks up "glFinish" and stores the address in glFinish_. The store goes through a
   void ** because ISO C has no conversion from an object pointer to a function pointer. */
#define LOAD(f) if ((*(void **)&f##_ = gl_proc(#f)) == NULL) return 0
    LOAD(glGenTextures); LOAD(glBindTexture); LOAD(glTexImage3D); LOAD(glTexParameteri);
    LOAD(glGenFramebuffers); LOAD(glBindFramebuffer); LOAD(glFramebufferTextureLayer);
    LOAD(glFramebufferTexture2D); LOAD(glViewport); LOAD(glReadPixels); LOAD(glPixelStorei);
    LOAD(glCreateShader); LOAD(glShaderSource); LOAD(glCompileShader); LOAD(glCreateProgram);
    LOAD(glAttachShader); LOAD(glLinkProgram); LOAD(glUseProgram);
    LOAD(glGetUniformLocation); LOAD(glUniform1f); LOAD(glGenVertexArrays);
    LOAD(glBindVertexArray); LOAD(glDrawArrays); LOAD(glFinish);
#undef LOAD
    return 1;
}

/* ---- The context: a window through WGL, or EGL without one ----------- */

#ifdef _WIN32
static HWND window;
static HDC window_dc;

static void *gl_proc(const char *name)
{
    void *p = (void *)wglGetProcAddress(name);
    /* wglGetProcAddress reports failure as null or, with some drivers, as 1, 2, 3 or -1. It also
       fails for the GL 1.1 functions such as glBindTexture, which opengl32.dll exports directly,
       so those are taken from the DLL. */
    if (p == NULL || p == (void *)1 || p == (void *)2 || p == (void *)3 || p == (void *)-1)
        p = (void *)GetProcAddress(GetModuleHandleA("opengl32.dll"), name);
    return p;
}

static LRESULT CALLBACK window_proc(HWND w, UINT message, WPARAM wp, LPARAM lp)
{
    /* Closing only posts WM_QUIT, which show_frame picks up to end the frame loop. Returning here
       keeps DefWindowProcA from destroying the window while its context is still in use. */
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, message, wp, lp);
}

/* Works in two stages: the function that creates a core context can only be looked up while some
   context is current, so a legacy one is made first and thrown away. On success the new context is
   current on the calling thread and window_dc is set for show_frame. */
static int open_context(int width, int height)
{
    typedef HGLRC (WINAPI *CreateContextAttribs)(HDC, HGLRC, const int *);
    static const int attributes[] = {0x2091, 3, 0x2092, 3, 0x9126, 1, 0};
    WNDCLASSA wc;
    PIXELFORMATDESCRIPTOR pfd;
    HGLRC legacy, context;
    CreateContextAttribs create;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "gl_host";
    /* A private device context keeps window_dc, with the pixel format set on it, valid for the
       whole run. */
    wc.style = CS_OWNDC;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    RegisterClassA(&wc);
    /* A popup has no border or title, so the drawing area is exactly width by height and one
       picture pixel falls on one window pixel. */
    window = CreateWindowA("gl_host", "gl_host", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                           NULL, NULL, wc.hInstance, NULL);
    if (window == NULL)
        return 0;
    window_dc = GetDC(window);
    memset(&pfd, 0, sizeof pfd);
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    /* The pixel format has to be set before wglCreateContext, and a window accepts it only once. */
    if (!SetPixelFormat(window_dc, ChoosePixelFormat(window_dc, &pfd), &pfd))
        return 0;
    legacy = wglCreateContext(window_dc);
    if (legacy == NULL || !wglMakeCurrent(window_dc, legacy))
        return 0;
    create = (CreateContextAttribs)gl_proc("wglCreateContextAttribsARB");
    context = create != NULL ? create(window_dc, NULL, attributes) : NULL;
    /* The legacy context is released before it is deleted. If the core context could not be
       created, none is current from here on and the function returns 0. */
    wglMakeCurrent(NULL, NULL);
    wglDeleteContext(legacy);
    return context != NULL && wglMakeCurrent(window_dc, context);
}

/* The window's own framebuffer is drawn into. */
static GLuint frame_target(int width, int height) { (void)width; (void)height; return 0; }

/* Swaps the buffers, then empties the message queue without waiting, so that drawing never stalls
   on input. Returns 0 once the window was closed, which ends the loop in main. */
static int show_frame(void)
{
    MSG message;
    SwapBuffers(window_dc);
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            return 0;
        DispatchMessageA(&message);
    }
    return 1;
}
#else
static void *gl_proc(const char *name) { return (void *)eglGetProcAddress(name); }

static int open_context(int width, int height)
{
    /* EGL_SURFACE_TYPE is named although no surface is ever created: left out, it defaults to
       window support, which a platform without windows need not offer. */
    static const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                               EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    static const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    /* This is an extension function, so it is looked up at run time. A null result means the
       extension is missing, and the context is given up. */
    PFNEGLGETPLATFORMDISPLAYEXTPROC platform_display =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay display;
    EGLConfig config;
    EGLint count = 0;
    EGLContext context;
    (void)width;
    (void)height;
    if (platform_display == NULL)
        return 0;
    display = platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    /* eglBindAPI must come before eglCreateContext, as EGL otherwise creates OpenGL ES contexts.
       eglChooseConfig can succeed with no match at all, hence the separate test of count. */
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, NULL, NULL) ||
        !eglBindAPI(EGL_OPENGL_API) ||
        !eglChooseConfig(display, config_attributes, &config, 1, &count) || count == 0)
        return 0;
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    /* The context is made current with no surface, so there is no default framebuffer to draw
       into; frame_target supplies one. */
    return context != EGL_NO_CONTEXT &&
           eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

/* Without a window the picture goes into a framebuffer object. */
static GLuint frame_target(int width, int height)
{
    GLuint texture, framebuffer;
    glGenTextures_(1, &texture);
    glBindTexture_(GL_TEXTURE_2D, texture);
    {
        /* glTexImage2D is used only in this branch, so it is looked up here and not in load_gl. */
        void (GLCALL *image2d)(GLenum, GLint, GLint, int, int, GLint, GLenum, GLenum, const void *);
        *(void **)&image2d = gl_proc("glTexImage2D");
        image2d(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, NULL);
    }
    glGenFramebuffers_(1, &framebuffer);
    glBindFramebuffer_(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return framebuffer;
}

/* There is no window to close, so this returns 1 and the loop runs through all its frames.
   glFinish waits until the GPU has completed the frame. */
static int show_frame(void) { glFinish_(); return 1; }
#endif

/* ---- The scene -------------------------------------------------------- */

static const char *scene_vertex =
    "#version 330 core\n"
    "void main() {\n"
    "    vec2 c = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
    "    gl_Position = vec4(c, 0.0, 1.0);\n"
    "}\n";

/* The view from a camera moved sideways by eye (-1 to 1 across the views):
 * nearer things move further. */
static const char *scene_fragment =
    "#version 330 core\n"
    "uniform float eye, time, aspect;\n"
    "uniform vec2 size;\n"
    "out vec4 colour;\n"
    "vec4 disc(vec2 p, vec2 centre, float depth, float radius, vec3 tint) {\n"
    "    vec2 q = p - centre - vec2(eye * depth * 0.08, 0.0);\n"
    "    float d = length(q * vec2(aspect, 1.0));\n"
    "    float shade = 0.55 + 0.45 * (1.0 - d / radius);\n"
    "    return vec4(tint * shade, d < radius ? 1.0 : 0.0);\n"
    "}\n"
    "void main() {\n"
    "    vec2 p = gl_FragCoord.xy / size;\n"
    "    vec2 board = floor((p + vec2(eye * -0.02, 0.0)) * vec2(16.0 * aspect, 16.0));\n"
    "    vec3 c = mod(board.x + board.y, 2.0) < 1.0 ? vec3(0.85) : vec3(0.25, 0.3, 0.4);\n"
    "    vec4 d;\n"
    "    d = disc(p, vec2(0.3 + 0.1 * sin(time), 0.55), 0.3, 0.18, vec3(0.2, 0.5, 1.0));\n"
    "    c = mix(c, d.rgb, d.a);\n"
    "    d = disc(p, vec2(0.55, 0.45 + 0.1 * cos(time)), 0.7, 0.14, vec3(0.2, 1.0, 0.3));\n"
    "    c = mix(c, d.rgb, d.a);\n"
    "    d = disc(p, vec2(0.72 - 0.1 * sin(time), 0.6), 1.0, 0.1, vec3(1.0, 0.3, 0.2));\n"
    "    c = mix(c, d.rgb, d.a);\n"
    "    colour = vec4(c, 1.0);\n"
    "}\n";

/* The vertex shader needs no vertex data: vertex ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3),
   one triangle that covers the whole viewport. */
static GLuint make_program(void)
{
    GLuint program = glCreateProgram_(), vs = glCreateShader_(GL_VERTEX_SHADER),
           fs = glCreateShader_(GL_FRAGMENT_SHADER);
    glShaderSource_(vs, 1, &scene_vertex, NULL);
    glCompileShader_(vs);
    glShaderSource_(fs, 1, &scene_fragment, NULL);
    glCompileShader_(fs);
    glAttachShader_(program, vs);
    glAttachShader_(program, fs);
    glLinkProgram_(program);
    return program;
}

/* ---- The host --------------------------------------------------------- */

static void report_failure(const char *what)
{
    char text[2000];
    /* The trace belongs to the calling thread, so call this on the thread that failed, before
       further SDK calls. */
    unsigned int code = ZuTraceGet(text, sizeof text);
    fprintf(stderr, "%s failed: code 0x%08x\n%s\n", what, code, text);
}

/* The caller owns the returned handle and releases it with ZuHandleDel. On NULL the trace still
   holds the reason, which main prints. */
static ZuHandle *open_display(const char *path)
{
    DisplayType type;
    DisplayUsage usage = {-1, -1, 0, 0};
    if (path == NULL)
        return ZuDisNew(-1);
    if (!ZuDis2Load(&type, path))
        return NULL;
    return ZuDis2NewT(&type, &usage);
}

/* Reads the framebuffer bound at the time, so it must run after ZuGlDraw and before show_frame:
   after a swap the back buffer's content is undefined. */
static void write_shot(const char *path, int width, int height)
{
    unsigned char *pixels = (unsigned char *)malloc((size_t)width * height * 4);
    FILE *f = fopen(path, "wb");
    int y, x;
    if (pixels == NULL || f == NULL) {
        fprintf(stderr, "cannot write %s\n", path);
        free(pixels);
        if (f != NULL)
            fclose(f);
        return;
    }
    glPixelStorei_(GL_PACK_ALIGNMENT, 4);
    glReadPixels_(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    fprintf(f, "P6\n%d %d\n255\n", width, height);
    /* GL returns the bottom row first and PPM wants the top row first, so rows are written from
       the last to the first. Of each 4-byte pixel only the 3 colour bytes are written. */
    for (y = height - 1; y >= 0; --y)
        for (x = 0; x < width; ++x)
            fwrite(pixels + ((size_t)y * width + x) * 4, 1, 3, f);
    fclose(f);
    free(pixels);
    printf("wrote %s\n", path);
}

int main(int argc, char **argv)
{
    const char *path = NULL, *shot = NULL;
    int frames = 120, frame, i, width, height;
    unsigned int views = 9, k;
    float zone = 0;
    ZuHandle *display, *interlacer;
    DisplayInfo info;
    DisplayUsage usage;
    ZuGlViews array;
    GLuint texture, layers_fb, target, program, vertex_array;

    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = atoi(argv[++i]);
        else if (strcmp(argv[i], "--shot") == 0 && i + 1 < argc)
            shot = argv[++i];
        else
            path = argv[i];
    }
    display = open_display(path);
    if (display == NULL || (ZuDisInfo(display, &info) == 0 && path == NULL)) {
        report_failure("opening the display");
        return 1;
    }
    ZuDisInfo(display, &info);
    /* Kept as the fixed base: each frame's offset is added to this copy, so offsets do not pile
       up. */
    ZuDis2Used(display, &usage);
    width = (int)info.resolutionX;
    height = (int)info.resolutionY;
    /* The display type's view hints say how many views its optics carry:
     * one period of the optics over the width of one view. */
    {
        float period = 0, share = 0;
        if (ZuDisViewHint(display, &period, &share, &zone, NULL, 0) && share > 0) {
            /* Rounds to the nearest whole number: a period of 4.5 and a share of 0.5 give 9.5, cut
               to 9. A result outside 2 to 64 falls back to 9, as does a failed hint or a share of
               zero. */
            views = (unsigned int)(period / share + 0.5f);
            if (views < 2 || views > 64)
                views = 9;
        }
    }
    printf("display: %s, %d x %d, %u views\n", info.name, width, height, views);

    if (!open_context(width, height) || !load_gl()) {
        fprintf(stderr, "no OpenGL 3.3 core context\n");
        return 1;
    }
    interlacer = ZuGlNew(display, 0);
    if (interlacer == NULL) {
        report_failure("ZuGlNew");
        return 1;
    }

    /* One layer per view, rendered every frame. */
    glGenTextures_(1, &texture);
    glBindTexture_(GL_TEXTURE_2D_ARRAY, texture);
    /* Allocates every layer at full display size without filling it. Nine views at 1920 x 1080
       take 74,649,600 bytes, so memory grows directly with the view count. */
    glTexImage3D_(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, width, height, (int)views, 0, GL_RGBA,
                  GL_UNSIGNED_BYTE, NULL);
    /* The texture has one level only. GL's default minifying filter expects mipmaps and would
       leave it incomplete. */
    glTexParameteri_(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri_(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers_(1, &layers_fb);
    target = frame_target(width, height);
    program = make_program();
    /* A core profile refuses to draw without a bound vertex array, even when the shader reads no
       attributes. */
    glGenVertexArrays_(1, &vertex_array);

    memset(&array, 0, sizeof array);
    array.kind = ZU_GL_VIEWS_ARRAY;
    array.texture = texture;
    array.views = views;

    for (frame = 0; frame < frames; ++frame) {
        /* Time follows the frame number, not a clock, so the same frame number shows the same
           scene at whatever speed it runs. */
        float time = frame / 30.0f;
        /* A head tracker's reading: the centering drifts a little. */
        DisplayUsage moved = usage;
        /* The product is unsigned and wraps: each frame adds 1/256 of the 32-bit range, so at
           frame 256 the offset is back at 0. */
        moved.centering = usage.centering + (unsigned int)(frame * 0x01000000u);
        ZuDis2Uset(display, &moved);

        /* Framebuffer, viewport, program and vertex array are set again in each frame, so the
           scene does not depend on the state ZuGlDraw leaves behind. */
        glBindFramebuffer_(GL_FRAMEBUFFER, layers_fb);
        glViewport_(0, 0, width, height);
        glUseProgram_(program);
        glBindVertexArray_(vertex_array);
        glUniform1f_(glGetUniformLocation_(program, "time"), time);
        glUniform1f_(glGetUniformLocation_(program, "aspect"), (float)width / height);
        {
            GLint size = glGetUniformLocation_(program, "size");
            void (GLCALL *uniform2f)(GLint, float, float);
            *(void **)&uniform2f = gl_proc("glUniform2f");
            uniform2f(size, (float)width, (float)height);
        }
        for (k = 0; k < views; ++k) {
            glFramebufferTextureLayer_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, 0, (GLint)k);
            /* Spreads the views evenly from -1 to 1: with 9 views, k = 0 gives -1, k = 4 gives 0
               and k = 8 gives 1. The test avoids dividing by zero for a single view. */
            glUniform1f_(glGetUniformLocation_(program, "eye"),
                         views > 1 ? 2.0f * k / (views - 1) - 1.0f : 0.0f);
            /* The triangle overwrites every pixel of the layer, so no clear is needed. */
            glDrawArrays_(GL_TRIANGLES, 0, 3);
        }
        /* Switching to the target also stops the layers from being drawn into while ZuGlDraw reads
           them, which GL leaves undefined. */
        glBindFramebuffer_(GL_FRAMEBUFFER, target);
        if (!ZuGlDraw(interlacer, &array, NULL)) {
            report_failure("ZuGlDraw");
            return 1;
        }
        if (frame == frames - 1 && shot != NULL)
            write_shot(shot, width, height);
        if (!show_frame())
            break;
    }
    printf("%d frames interlaced\n", frame);
    /* The interlacer was made from the display handle, so it is released first. */
    ZuHandleDel(interlacer);
    ZuHandleDel(display);
    return 0;
}
