// Throughput of ZuRastQuad in the built shared library, linked as an
// application links it: ZuSdk.dll (run it under Wine) or libZuSdk.so. The
// composites are those of rast_bench, on 32-bit images of 1920 x 1080 and
// 3840 x 2160, beside a memcpy of the destination timed in the same run:
//   a: one-to-one source times a repeating slanted pattern sampled
//      bilinearly, added to the destination;
//   b: as a with the source upscaled 2x (bilinear);
//   c: as a with the source downscaled 2x (box filter);
//   d: a plain one-to-one replace with no second source;
//   e: as a with blend instead of add;
//   f, g: as b and c with the source mapped as the interlacing tool maps a
//      view of another size (its outermost pixel centres onto the
//      destination's edges), which takes steps off the pixel grid.
// No benchmark framework, so that the same program builds for Windows.
// Usage: rast_dll_timing [seconds per case, default 0.5]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZuSdk.h"
#include "rast_bench_images.h"

namespace {

using namespace zubench;

using Clock = std::chrono::steady_clock;

// Milliseconds per call: one call to warm up, then calls until the time is
// used up (at least three).
template <typename F>
double Time(double seconds, F f)
{
    f();
    int calls = 0;
    Clock::time_point start = Clock::now();
    double elapsed = 0;
    do {
        f();
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (calls < 3 || elapsed < seconds);
    return elapsed * 1000.0 / calls;
}

struct Composite {
    const char *name;
    int scale;  // 0: source of the destination's size; 1: half; 2: double
    bool pattern;
    unsigned flags;
    bool inset;  // outermost source pixel centres onto the destination's edges
};
const Composite kComposites[] = {
    {"a add pattern", 0, true, ZU_RAST_ADD, false},
    {"b upscale 2x", 1, true, ZU_RAST_ADD, false},
    {"c downscale 2x", 2, true, ZU_RAST_ADD, false},
    {"d copy", 0, false, 0, false},
    {"e blend pattern", 0, true, ZU_RAST_BLEND, false},
    {"f upscale inset", 1, true, ZU_RAST_ADD, true},
    {"g downscale inset", 2, true, ZU_RAST_ADD, true},
};

}  // namespace

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
    if (!(seconds > 0))
        seconds = 0.5;
    std::printf("ZuRastQuad through the shared library, %s, %.2f s per case\n",
                sizeof(void *) == 4 ? "32-bit" : "64-bit", seconds);
    std::printf("%-12s %-18s %10s %12s %14s\n", "size", "composite", "ms/call", "Mpixel/s",
                "time/memcpy");
    const int sizes[2][2] = {{1920, 1080}, {3840, 2160}};
    const std::vector<uint32_t> pat = Pattern();
    int failures = 0;
    for (const auto &sz : sizes) {
        const int w = sz[0], h = sz[1];
        std::vector<uint32_t> dst = Noise(w, h, 2), copy(dst.size());
        double memcpyMs = Time(seconds, [&] {
            std::memcpy(copy.data(), dst.data(), dst.size() * 4);
        });
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", w, h);
        std::printf("%-12s %-18s %10.3f %12.1f %14s\n", size, "memcpy", memcpyMs,
                    w * static_cast<double>(h) / memcpyMs / 1000.0, "1.00");
        float q2[8];
        PatternQuad(w, h, q2);
        for (const Composite &c : kComposites) {
            int sw = c.scale == 1 ? w / 2 : (c.scale == 2 ? w * 2 : w);
            int sh = c.scale == 1 ? h / 2 : (c.scale == 2 ? h * 2 : h);
            std::vector<uint32_t> src = Noise(sw, sh, 1);
            const float x0 = 0.5f / sw, x1 = 1.0f - x0, y0 = 0.5f / sh, y1 = 1.0f - y0;
            const float inset[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
            int ok = 1;
            double ms = Time(seconds, [&] {
                ok &= ZuRastQuad(w, h, PxfBgra32, dst.data(), w * 4, nullptr, sw, sh, PxfBgra32,
                                 src.data(), sw * 4, c.inset ? inset : nullptr,
                                 c.pattern ? kPat : 0, c.pattern ? kPat : 0, PxfBgra32,
                                 c.pattern ? pat.data() : nullptr, kPat * 4, q2, c.flags);
            });
            if (!ok) {
                std::printf("%-12s %-18s failed\n", size, c.name);
                ++failures;
                continue;
            }
            std::printf("%-12s %-18s %10.3f %12.1f %14.2f\n", size, c.name, ms,
                        w * static_cast<double>(h) / ms / 1000.0, ms / memcpyMs);
        }
    }
    return failures ? 1 : 0;
}
