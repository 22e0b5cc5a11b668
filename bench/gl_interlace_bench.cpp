// Frames per second of the GPU interlacer on this machine's GL (Mesa
// llvmpipe through EGL, no window system), in the same run as:
//   nearest  an independent nearest-view shader: per sub-pixel its phase,
//            the one view whose window holds it, one texelFetch;
//   cpu      the threaded CPU composite of the same views: ZuRastQuad per
//            view into a 16-bit accumulator, bands of 16 rows taken in turn
//            by one thread per processor, as zuinterlace composites.
// Cases: 1080p with 9 views, 4K with 16 views (the sample displays' own),
// and 1080p with 64 views (cost against the number of views). Views have the
// display's size and sit in a texture array; draws go into a framebuffer
// object; each timing ends with glFinish.
//   gl_interlace_bench [seconds per case]
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ZuSdk.h"

namespace {

using Clock = std::chrono::steady_clock;

// The X-list is expanded twice: here into the members, and in OpenContext into the lookups. An
// entry added to the list therefore gets both its pointer and its loading, and the struct needs no
// second edit.
struct Gl {
#define GL_FUNCTIONS(X)                                                                      \
    X(void, GenTextures, (int, unsigned *))                                                  \
    X(void, BindTexture, (unsigned, unsigned))                                               \
    X(void, TexImage2D, (unsigned, int, int, int, int, int, unsigned, unsigned, const void *)) \
    X(void, TexImage3D, (unsigned, int, int, int, int, int, int, unsigned, unsigned,         \
                         const void *))                                                      \
    X(void, TexParameteri, (unsigned, unsigned, int))                                        \
    X(void, GenFramebuffers, (int, unsigned *))                                              \
    X(void, BindFramebuffer, (unsigned, unsigned))                                           \
    X(void, FramebufferTexture2D, (unsigned, unsigned, unsigned, unsigned, int))             \
    X(void, Viewport, (int, int, int, int))                                                  \
    X(void, Finish, ())                                                                      \
    X(unsigned, CreateShader, (unsigned))                                                    \
    X(void, ShaderSource, (unsigned, int, const char *const *, const int *))                 \
    X(void, CompileShader, (unsigned))                                                       \
    X(void, GetShaderiv, (unsigned, unsigned, int *))                                        \
    X(void, GetShaderInfoLog, (unsigned, int, int *, char *))                                \
    X(unsigned, CreateProgram, ())                                                           \
    X(void, AttachShader, (unsigned, unsigned))                                              \
    X(void, LinkProgram, (unsigned))                                                         \
    X(void, UseProgram, (unsigned))                                                          \
    X(int, GetUniformLocation, (unsigned, const char *))                                     \
    X(void, Uniform1i, (int, int))                                                           \
    X(void, Uniform1f, (int, float))                                                         \
    X(void, Uniform3f, (int, float, float, float))                                           \
    X(void, GenVertexArrays, (int, unsigned *))                                              \
    X(void, BindVertexArray, (unsigned))                                                     \
    X(void, DrawArrays, (unsigned, int, int))
// Turns an entry into a function pointer without the gl prefix: X(void, Finish, ()) becomes void
// (*Finish)();
#define GL_MEMBER(r, n, a) r(*n) a;
    GL_FUNCTIONS(GL_MEMBER)
#undef GL_MEMBER
};
// Static storage leaves the pointers null until OpenContext fills them, so no GL call may go
// through this object before OpenContext has returned true.
Gl gl;

// Makes a core context current on the calling thread and then loads the entry points through it.
// The result is false as soon as one setup step fails or when one lookup gives null. The context
// stays current afterwards, which the rest of the program relies on.
bool OpenContext()
{
    // This entry point belongs to an EGL extension, so it is looked up at run time and may be
    // absent.
    auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (platformDisplay == nullptr)
        return false;
    EGLDisplay d = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    const EGLint config[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT, EGL_NONE};
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLConfig c;
    EGLint n = 0;
    // The order matters: the display is initialised before it is asked for configs, and the API is
    // bound before eglCreateContext, which makes a context for the bound API and would otherwise
    // default to OpenGL ES. eglChooseConfig can succeed with no match, hence the separate test of
    // n.
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API) ||
        !eglChooseConfig(d, config, &c, 1, &n) || n == 0)
        return false;
    EGLContext context = eglCreateContext(d, c, EGL_NO_CONTEXT, attributes);
    // With no surface there is no default framebuffer to draw into, so main has to bind a
    // framebuffer object before the first draw.
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return false;
    bool ok = true;
// For Finish this looks up "glFinish" and casts the result to the member's own type. A null result
// clears ok, but the remaining entries are still looked up.
#define GL_LOAD(r, n, a)                                                                     \
    gl.n = reinterpret_cast<r(*) a>(eglGetProcAddress("gl" #n));                             \
    ok = ok && gl.n != nullptr;
    GL_FUNCTIONS(GL_LOAD)
#undef GL_LOAD
    return ok;
}

// The independent reference: which view the optics send each sub-pixel to,
// from the phase that the display's mask coordinates give at that pixel, and
// one texel of that view.
const char kNearestVertex[] = R"(#version 330 core
void main() {
    gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
})";
// The phase counts rows from the top while gl_FragCoord counts them from the bottom, hence the
// flipped y. Only the fraction of the phase picks the view: with 9 views a phase of 1.30 gives
// 0.30 * 9 = 2.7 and so view 2, and a phase of -0.2 gives 0.8 * 9 = 7.2 and so view 7. Each colour
// channel has its own offset and may come from a different view than its neighbours.
const char kNearestFragment[] = R"(#version 330 core
uniform sampler2DArray views;
uniform int viewCount;
uniform int height;
uniform vec3 phase;      // phase at pixel 0 of row 0, per column, per row
uniform vec3 offsets;    // red, green, blue phase offsets
out vec4 colour;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    float y = float(height - 1 - p.y);
    float base = phase.x + phase.y * float(p.x) + phase.z * y;
    vec3 c;
    for (int k = 0; k < 3; ++k) {
        int view = int(fract(base + offsets[k]) * float(viewCount));
        c[k] = texelFetch(views, ivec3(p.x, p.y, view), 0)[k];
    }
    colour = vec4(c, 1.0);
})";

// Ends the process with the shader's log when compilation fails, so callers can attach the result
// without a check.
unsigned Compile(unsigned kind, const char *source)
{
    unsigned s = gl.CreateShader(kind);
    // The null length array tells GL that the source is zero-terminated.
    gl.ShaderSource(s, 1, &source, nullptr);
    gl.CompileShader(s);
    int ok = 0;
    gl.GetShaderiv(s, 0x8B81, &ok);
    if (!ok) {
        char log[1000];
        gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        std::exit(1);
    }
    return s;
}

// The display is a file name without folder and extension; main adds both. The view count is
// chosen independently of the display, so one display can appear with several counts.
struct Case {
    const char *display;
    unsigned views;
};

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Milliseconds of the fastest call of draw, calls repeated for at least
// seconds (at least 3): on a shared machine the fastest frame is the one
// least disturbed by others.
template <class F> double PerFrame(F draw, double seconds)
{
    // One untimed call first, so that work done only on the first draw does not enter the figures.
    draw();
    gl.Finish();
    int n = 0;
    // Larger than any real frame time, so the first timed frame replaces it.
    double best = 1e30;
    Clock::time_point start = Clock::now();
    do {
        Clock::time_point t = Clock::now();
        draw();
        // GL calls may return before the drawing is done. Without this wait inside the timed span,
        // only the submission would be measured.
        gl.Finish();
        best = std::min(best, Seconds(t) * 1000.0);
        ++n;
    } while (n < 3 || Seconds(start) < seconds);
    return best;
}

// Takes the mask that ZuDisMaskGet delivers through Lock, and owns its pixels. ZuRastQuad is given
// a pointer into bytes, so the object has to outlive the composites and must not be locked again
// while they run.
struct MaskImage {
    std::vector<unsigned char> bytes;
    unsigned w = 0, h = 0;
    PixelFormat format = 0;
    int pitch = 0;
};

// Mask callback whose context c is a MaskImage. It accepts the format proposed in *f, allocates a
// zeroed image and hands out its memory and pitch. A further call on the same object replaces the
// image, so pointers from an earlier call must not be used after it.
int ZUCALL Lock(void *c, unsigned, unsigned w, unsigned h, PixelFormat *f, void **bits, int *pitch)
{
    MaskImage *m = static_cast<MaskImage *>(c);
    // With one of these pointers missing, the call reports success and leaves the image as it was.
    if (f == nullptr || bits == nullptr || pitch == nullptr)
        return 1;
    m->w = w;
    m->h = h;
    m->format = *f;
    // Rows are packed without padding; the factor serves as the bytes per pixel.
    m->pitch = static_cast<int>(w) * ZuPxfEmMM1(*f, nullptr);
    m->bytes.assign(static_cast<size_t>(m->pitch) * h, 0);
    *bits = m->bytes.data();
    *pitch = m->pitch;
    return 1;
}
// The pixels already lie in the MaskImage, so there is nothing to copy or free.
int ZUCALL Unlock(void *, unsigned, int) { return 1; }

// The CPU composite of all views into a 16-bit accumulator, in bands of 16
// rows that the threads take in turn.
double CpuFrame(ZuHandle *display, unsigned w, unsigned h, const std::vector<std::vector<uint32_t>> &views,
                double seconds)
{
    const unsigned n = static_cast<unsigned>(views.size());
    // One more entry than views, because the entries are window borders: view i spans list[i] to
    // list[i + 1]. Four views give 0, 0.25, 0.5, 0.75 and 1.
    std::vector<float> list(n + 1);
    for (unsigned i = 0; i <= n; ++i)
        list[i] = static_cast<float>(static_cast<double>(i) / n);
    const float *lists[1] = {list.data()};
    unsigned counts[1] = {n};
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Corners as x, y pairs: top left, top right, bottom left, bottom right. The band quads below
    // keep the same order.
    const float corners[8] = {0, 0, fw, 0, 0, fh, fw, fh};
    MaskImage mask;
    ZuDisMaskGet(display, corners, 1, counts, lists, Lock, &mask, Unlock, &mask, 0);
    std::vector<std::array<float, 8>> quads(n);
    for (unsigned i = 0; i < n; ++i) {
        float t[8];
        ZuDisMaskUse(display, list[i], list[i + 1], t, nullptr);
        // Takes a common whole number off the four horizontal coordinates: 3.25, 40.75, 3.5 and 41
        // become 0.25, 37.75, 0.5 and 38. The fractions and the slopes stay the same, and the
        // smaller values leave more float precision for the fraction.
        float shift = std::floor(std::min(std::min(t[0], t[2]), std::min(t[4], t[6])));
        for (int k = 0; k < 8; ++k)
            quads[i][k] = (k % 2 == 0) ? t[k] - shift : t[k];
    }
    // Four 16-bit channels per pixel. Offsets into this vector count elements (w * 4 per row),
    // while the pitch given to ZuRastQuad counts bytes (w * 8).
    std::vector<uint16_t> sum(static_cast<size_t>(w) * h * 4);
    // hardware_concurrency may return 0 when the number is unknown.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    // Rounded up so that a partial last band is included: 1080 rows give 68 bands, the last one
    // with 1080 - 67 * 16 = 8 rows.
    const unsigned bands = (h + 15) / 16;
    auto frame = [&]() {
        // The views are added to what the accumulator holds, so each frame has to start from zero.
        // The clearing counts towards the frame time.
        std::fill(sum.begin(), sum.end(), 0);
        std::atomic<unsigned> next(0);
        std::vector<std::thread> pool;
        // The threads are started and joined within every frame, so that cost is part of the
        // figure too.
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([&]() {
                // The atomic increment gives each band to exactly one thread. Bands share no rows,
                // so the threads write to sum without a lock and only read the views, the mask and
                // the quads.
                for (unsigned b; (b = next++) < bands;) {
                    unsigned top = b * 16, rows = std::min(16u, h - top);
                    // The quad keeps the size of the whole picture and is moved up by the band's
                    // top, so the image and mask coordinates fall on the same pixels as in an
                    // undivided composite. With 1080 rows and top at 32, it runs from -32 to 1048
                    // while the target holds 16 rows.
                    const float up = -static_cast<float>(top), down = fh - top;
                    const float band[8] = {0, up, fw, up, 0, down, fw, down};
                    for (unsigned i = 0; i < n; ++i)
                        ZuRastQuad(w, rows, PxfRgba64, sum.data() + static_cast<size_t>(top) * w * 4,
                                   static_cast<int>(w * 8), band, w, h, PxfRgba32, views[i].data(),
                                   static_cast<int>(w * 4), nullptr, mask.w, mask.h, mask.format,
                                   mask.bytes.data(), mask.pitch, quads[i].data(), ZU_RAST_ADD);
                }
            });
        }
        // The threads use next and the other locals by reference, so they must end before the
        // frame returns.
        for (std::thread &t : pool)
            t.join();
    };
    // An untimed first frame, as in PerFrame. No GL work is involved here, so the joins alone mark
    // the end of a frame.
    frame();
    int count = 0;
    double best = 1e30;
    Clock::time_point start = Clock::now();
    do {
        Clock::time_point t = Clock::now();
        frame();
        best = std::min(best, Seconds(t) * 1000.0);
        ++count;
    } while (count < 3 || Seconds(start) < seconds);
    // Comes after the last frame because a Lock call on this object would replace the bytes that
    // the composites read.
    ZuDisMaskGet(display, nullptr, 0, nullptr, nullptr, Lock, &mask, Unlock, &mask, 0);
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    // Text that is not a number reads as 0, and each measurement then still takes its minimum of
    // three frames.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (!OpenContext()) {
        std::fprintf(stderr, "gl_interlace_bench: no OpenGL 3.3 core context through EGL\n");
        return 1;
    }
    // Built once, since the shader depends on a case only through its uniforms.
    unsigned nearestProgram = gl.CreateProgram();
    gl.AttachShader(nearestProgram, Compile(0x8B31, kNearestVertex));
    gl.AttachShader(nearestProgram, Compile(0x8B30, kNearestFragment));
    gl.LinkProgram(nearestProgram);
    // A core profile refuses to draw without a bound vertex array, even though this shader takes
    // no attributes and derives its corners from gl_VertexID.
    unsigned vertexArray = 0;
    gl.GenVertexArrays(1, &vertexArray);

    // The first and last case share a display, so their costs differ by the number of views alone;
    // the summary line at the end depends on that.
    const Case cases[] = {{"default-lenticular-24in-1080p", 9},
                          {"lenticular-32in-2160p", 16},
                          {"default-lenticular-24in-1080p", 64}};
    std::printf("GPU interlacer (ZuGlDraw) against a nearest-view shader and the threaded CPU\n");
    std::printf("composite, ms of the fastest frame and ratios of frame rates (llvmpipe, %u threads)\n",
                std::max(1u, std::thread::hardware_concurrency()));
    std::printf("%-10s %5s %10s %10s %10s %10s %12s %12s\n", "size", "views", "interlacer",
                "+usage", "nearest", "cpu", "vs nearest", "vs cpu");
    // Filled by view count inside the loop, so the closing ratio needs one case with 9 views and
    // one with 64.
    double cost9 = 0, cost64 = 0;
    for (const Case &c : cases) {
        DisplayType type;
        std::string path = std::string(ZU_SAMPLE_DISPLAYS) + "/" + c.display + ".zudis";
        DisplayUsage usage = {-1, -1, 0, 0};
        if (!ZuDis2Load(&type, path.c_str()))
            return 1;
        ZuHandle *display = ZuDis2NewT(&type, &usage);
        DisplayInfo info;
        ZuDisInfo(display, &info);
        const unsigned w = info.resolutionX, h = info.resolutionY;
        // This grows quickly: 64 views of 1920 by 1080 at 4 bytes per pixel take about 531 MB
        // here, and the texture array holds the same pixels once more.
        std::vector<std::vector<uint32_t>> views(c.views, std::vector<uint32_t>(size_t(w) * h));
        // Seeded with the view count, so a case gets the same pixels on every run.
        std::mt19937 random(c.views);
        for (auto &v : views)
            for (uint32_t &p : v)
                p = random() | 0xFF000000u;
        unsigned array = 0, target = 0, framebuffer = 0;
        gl.GenTextures(1, &array);
        gl.BindTexture(0x8C1A, array);
        // Only reserves the storage for all layers; the loop below fills them one at a time.
        gl.TexImage3D(0x8C1A, 0, 0x8058, w, h, c.views, 0, 0x1908, 0x1401, nullptr);
        for (unsigned k = 0; k < c.views; ++k) {
            // This function is not in the X-list, so it is looked up here with its full signature.
            auto sub = reinterpret_cast<void (*)(unsigned, int, int, int, int, int, int, int,
                                                 unsigned, unsigned, const void *)>(
                eglGetProcAddress("glTexSubImage3D"));
            sub(0x8C1A, 0, 0, 0, k, w, h, 1, 0x1908, 0x1401, views[k].data());
        }
        gl.TexParameteri(0x8C1A, 0x2801, 0x2600);
        gl.TexParameteri(0x8C1A, 0x2800, 0x2600);
        gl.GenTextures(1, &target);
        gl.BindTexture(0x0DE1, target);
        gl.TexImage2D(0x0DE1, 0, 0x8058, w, h, 0, 0x1908, 0x1401, nullptr);
        gl.GenFramebuffers(1, &framebuffer);
        // Stays bound through the GPU timings of this case, so the interlacer and the nearest-view
        // shader draw into the same texture.
        gl.BindFramebuffer(0x8D40, framebuffer);
        gl.FramebufferTexture2D(0x8D40, 0x8CE0, 0x0DE1, target, 0);
        gl.Viewport(0, 0, w, h);

        ZuHandle *interlacer = ZuGlNew(display, 0);
        if (interlacer == nullptr) {
            char text[2000];
            ZuTraceGet(text, sizeof text);
            std::fprintf(stderr, "ZuGlNew failed:\n%s\n", text);
            return 1;
        }
        ZuGlViews v = {ZU_GL_VIEWS_ARRAY, array, c.views, 0, 0, 0, {0, 0, 0, 0}};
        double steady = PerFrame([&]() { ZuGlDraw(interlacer, &v, nullptr); }, seconds);
        // A head tracker: a new centering every frame.
        DisplayUsage moving;
        // Starts from the display's current usage, so that only the centering changes from frame
        // to frame. The first usage is not set again afterwards, so the later measurements of this
        // case go on with the last one.
        ZuDis2Used(display, &moving);
        double tracked = PerFrame(
            [&]() {
                moving.centering += 0x01000000u;
                ZuDis2Uset(display, &moving);
                ZuGlDraw(interlacer, &v, nullptr);
            },
            seconds);

        // The nearest-view shader's phase from the mask coordinates of
        // window 0 at the picture's corners.
        std::vector<float> list(c.views + 1);
        for (unsigned i = 0; i <= c.views; ++i)
            list[i] = static_cast<float>(static_cast<double>(i) / c.views);
        const float *lists[1] = {list.data()};
        unsigned counts[1] = {c.views};
        const float corners[8] = {0, 0, float(w), 0, 0, float(h), float(w), float(h)};
        MaskImage mask;
        // Only the coordinates from ZuDisMaskUse are needed here; the mask's pixels are not
        // sampled by the shader.
        ZuDisMaskGet(display, corners, 1, counts, lists, Lock, &mask, Unlock, &mask, 0);
        float t[8];
        ZuDisMaskUse(display, list[0], list[1], t, nullptr);
        ZuDisMaskGet(display, nullptr, 0, nullptr, nullptr, Lock, &mask, Unlock, &mask, 0);
        // The coordinate is taken as linear over the picture, so three corners are enough. If it
        // goes from 2.25 to 386.25 across 1920 columns, a column adds 384 / 1920 = 0.2, and the
        // views repeat every five pixels.
        const float perColumn = (t[2] - t[0]) / w, perRow = (t[4] - t[0]) / h;
        // Uniform calls act on the program in use, so this has to come before them.
        gl.UseProgram(nearestProgram);
        gl.BindVertexArray(vertexArray);
        gl.BindTexture(0x8C1A, array);
        gl.Uniform1i(gl.GetUniformLocation(nearestProgram, "views"), 0);
        gl.Uniform1i(gl.GetUniformLocation(nearestProgram, "viewCount"), c.views);
        gl.Uniform1i(gl.GetUniformLocation(nearestProgram, "height"), h);
        // Dropping the whole part changes no view choice, as the shader uses only the fraction,
        // and it keeps the float sum more precise.
        gl.Uniform3f(gl.GetUniformLocation(nearestProgram, "phase"), t[0] - std::floor(t[0]),
                     perColumn, perRow);
        // Green is the reference at 0. The red and blue offsets count in columns, so with 0.2 per
        // column an offset of a third of a pixel shifts the phase by about 0.067.
        gl.Uniform3f(gl.GetUniformLocation(nearestProgram, "offsets"),
                     perColumn * type.redOffsetX, 0.0f, perColumn * type.blueOffsetX);
        // Three vertices form one triangle that reaches past the viewport and so covers every
        // pixel.
        double nearest = PerFrame([&]() { gl.DrawArrays(4, 0, 3); }, seconds);
        gl.UseProgram(0);

        double cpu = CpuFrame(display, w, h, views, seconds);
        // The ratios divide the other's time by the interlacer's: 6 ms against 3 ms prints 2.00x.
        // They use the steady time, not the one with moving centering.
        std::printf("%4ux%-5u %5u %10.2f %10.2f %10.2f %10.2f %11.2fx %11.2fx\n", w, h, c.views,
                    steady, tracked, nearest, cpu, nearest / steady, cpu / steady);
        if (c.views == 9)
            cost9 = steady;
        if (c.views == 64)
            cost64 = steady;
        // The interlacer was made from the display, so it goes first.
        ZuHandleDel(interlacer);
        ZuHandleDel(display);
        auto del = reinterpret_cast<void (*)(int, const unsigned *)>(eglGetProcAddress("glDeleteTextures"));
        del(1, &array);
        del(1, &target);
    }
    std::printf("interlacer at 64 views over 9 views (1080p): %.2fx the cost\n", cost64 / cost9);
    std::printf("(+usage: a new centering every frame; vs: the interlacer's frame rate over the\n"
                " other's, above 1 when the interlacer is faster)\n");
    return 0;
}
