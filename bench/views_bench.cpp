// The multi-view composite of the interlacing tool (ZuRastViews), one
// thread, beside the same views added by one ZuRastQuad call each and
// beside the memory-bandwidth floor: every view read once and the picture
// written once. The mask and every view's window come from the sample
// display as the tool gets them; the views are noise, one buffer each,
// either as large as the picture or, as the tiles of a quilt, smaller by a
// whole factor and scaled up to it.
//   Views/level/d/n/f    ZuRastViews, n views of display d (0 = 1080p, 1 = 4K),
//                        1/f of the picture's width and height, level chosen
//                        or reference
//   Views/sse2, ViewsQuads/level/d/n/f
//                        n ZuRastQuad add calls, level chosen or SSE2 (the
//                        32-bit library's)
//   ViewsFloor/d/n/f     the floor: each view read straight through once, one
//                        after the other, and the picture (8 bytes a pixel)
//                        written once with streaming stores
//   ViewsSumFloor/d/n/f  the views summed per pixel, all n at once, and the sum
//                        written: the floor as measured before, which many
//                        views at once slow down
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "memory_mask.h"
#include "raster/rast_level.h"
#include "rast_bench_images.h"

namespace {

struct Display {
    const char *file;
    unsigned w, h;
};

const Display kDisplays[] = {
    {"default-lenticular-24in-1080p.zudis", 1920, 1080},
    {"lenticular-32in-2160p.zudis", 3840, 2160},
};

struct Job {
    unsigned w = 0, h = 0, n = 0;
    unsigned vw = 0, vh = 0;                 // each view's size
    zutool::MemoryMask mask;
    std::vector<float> quads;                // 8 per view
    std::vector<std::vector<uint32_t>> views;
    std::vector<uint64_t> sum;
    std::vector<ZuRastView> list;
    bool ok = false;

    Job(const Display &d, unsigned count, unsigned factor)
        : w(d.w), h(d.h), n(count), vw(d.w / factor), vh(d.h / factor)
    {
        DisplayType type;
        const std::string path = std::string(ZU_SAMPLE_DISPLAYS) + "/" + d.file;
        if (!ZuDis2Load(&type, path.c_str()))
            return;
        DisplayUsage usage = {-1, -1, 0, 0};
        ZuHandle *handle = ZuDis2NewT(&type, &usage);
        if (handle == nullptr)
            return;
        std::vector<float> bounds(n + 1);
        for (unsigned i = 0; i <= n; ++i)
            bounds[i] = static_cast<float>(static_cast<double>(i) / n);
        const float *lists[1] = {bounds.data()};
        unsigned counts[1] = {n};
        const float corners[8] = {0, 0, float(w), 0, 0, float(h), float(w), float(h)};
        ok = ZuDisMaskGet(handle, corners, 1, counts, lists, zutool::MemoryMaskLock, &mask,
                          zutool::MemoryMaskUnlock, &mask, 0) != 0;
        quads.resize(8 * n);
        for (unsigned k = 0; k < n && ok; ++k) {
            float tex[8];
            unsigned slot = 0;
            ok = ZuDisMaskUse(handle, bounds[k], bounds[k + 1], tex, &slot) != 0;
            // Whole periods off u, as the tool does.
            const float shift =
                std::floor(std::fmin(std::fmin(tex[0], tex[2]), std::fmin(tex[4], tex[6])));
            for (int c = 0; c < 4; ++c) {
                quads[8 * k + 2 * c] = tex[2 * c] - shift;
                quads[8 * k + 2 * c + 1] = tex[2 * c + 1];
            }
        }
        // The release form empties the mask it is given: give it a copy.
        zutool::MemoryMask released = mask;
        ZuDisMaskGet(handle, nullptr, 0, nullptr, nullptr, zutool::MemoryMaskLock, &released,
                     zutool::MemoryMaskUnlock, &released, 0);
        ZuHandleDel(handle);
        if (!ok)
            return;
        for (unsigned k = 0; k < n; ++k) {
            views.push_back(zubench::Noise(static_cast<int>(vw), static_cast<int>(vh), 7 + k));
            list.push_back(ZuRastView{vw, vh, PxfRgba32, views.back().data(),
                                      static_cast<int>(vw * 4), nullptr, &quads[8 * k]});
        }
        sum.assign(static_cast<size_t>(w) * h, 0);
    }

    int Together()
    {
        return ZuRastViews(w, h, PxfRgba64, sum.data(), static_cast<int>(w * 8), nullptr, n,
                           list.data(), mask.width, mask.height, mask.format, mask.bytes.data(),
                           mask.pitch, ZU_RAST_ADD);
    }

    int OneByOne()
    {
        int ok = 1;
        for (unsigned k = 0; k < n; ++k)
            ok &= ZuRastQuad(w, h, PxfRgba64, sum.data(), static_cast<int>(w * 8), nullptr, vw, vh,
                             PxfRgba32, views[k].data(), static_cast<int>(vw * 4), nullptr,
                             mask.width, mask.height, mask.format, mask.bytes.data(), mask.pitch,
                             &quads[8 * k], ZU_RAST_ADD);
        return ok;
    }
};

void Finish(benchmark::State &state, const Job &job)
{
    state.SetItemsProcessed(state.iterations() * job.w * job.h);
    state.counters["views"] = job.n;
}

Job MakeJob(const benchmark::State &state)
{
    return Job(kDisplays[state.range(0)], static_cast<unsigned>(state.range(1)),
               static_cast<unsigned>(state.range(2)));
}

// Times one way of compositing the job's views at the given level.
void Composite(benchmark::State &state, zu::RastLevel level, int (Job::*composite)())
{
    Job job = MakeJob(state);
    if (!job.ok) {
        state.SkipWithError("no mask from the sample display");
        return;
    }
    zu::RastSetLevelCap(level);
    for (auto _ : state) {
        benchmark::DoNotOptimize((job.*composite)());
        benchmark::ClobberMemory();
    }
    zu::RastSetLevelCap(zu::kRastTopLevel);
    Finish(state, job);
}

void Views(benchmark::State &state, zu::RastLevel level)
{
    Composite(state, level, &Job::Together);
}

void ViewsQuads(benchmark::State &state, zu::RastLevel level)
{
    Composite(state, level, &Job::OneByOne);
}

// The views of a case, noise, and the picture's sum.
struct FloorImages {
    unsigned w, h, n, vw, vh;
    std::vector<std::vector<uint32_t>> views;
    std::vector<uint64_t> sum;

    explicit FloorImages(const benchmark::State &state)
    {
        const Display &d = kDisplays[state.range(0)];
        w = d.w;
        h = d.h;
        n = static_cast<unsigned>(state.range(1));
        vw = w / static_cast<unsigned>(state.range(2));
        vh = h / static_cast<unsigned>(state.range(2));
        for (unsigned k = 0; k < n; ++k)
            views.push_back(zubench::Noise(static_cast<int>(vw), static_cast<int>(vh), 7 + k));
        sum.assign(static_cast<size_t>(w) * h, 0);
    }
};

void ViewsFloor(benchmark::State &state)
{
    FloorImages f(state);
    const size_t viewBytes = static_cast<size_t>(f.vw) * f.vh * 4;
    for (auto _ : state) {
        // Four sums so that the adds keep up with the loads.
        __m128i a = _mm_setzero_si128(), b = a, c = a, e = a;
        for (unsigned k = 0; k < f.n; ++k) {
            const __m128i *p = reinterpret_cast<const __m128i *>(f.views[k].data());
            for (size_t i = 0; i + 4 <= viewBytes / 16; i += 4) {
                a = _mm_add_epi32(a, _mm_loadu_si128(p + i));
                b = _mm_add_epi32(b, _mm_loadu_si128(p + i + 1));
                c = _mm_add_epi32(c, _mm_loadu_si128(p + i + 2));
                e = _mm_add_epi32(e, _mm_loadu_si128(p + i + 3));
            }
        }
        const __m128i total = _mm_add_epi32(_mm_add_epi32(a, b), _mm_add_epi32(c, e));
        __m128i *s = reinterpret_cast<__m128i *>(f.sum.data());
        for (size_t i = 0; i < f.sum.size() / 2; ++i)
            _mm_stream_si128(s + i, total);
        _mm_sfence();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * f.w * f.h);
    state.counters["views"] = f.n;
}

void ViewsSumFloor(benchmark::State &state)
{
    FloorImages f(state);
    std::vector<const unsigned char *> at(f.n);
    const size_t pixels = static_cast<size_t>(f.vw) * f.vh;
    const __m128i zero = _mm_setzero_si128();
    for (auto _ : state) {
        for (unsigned k = 0; k < f.n; ++k)
            at[k] = reinterpret_cast<const unsigned char *>(f.views[k].data());
        // Views smaller than the picture: their sum written at its first
        // pixels, the rest of the picture as the last sum.
        unsigned char *s = reinterpret_cast<unsigned char *>(f.sum.data());
        __m128i lo = zero, hi = zero;
        for (size_t i = 0; i + 4 <= pixels; i += 4, s += 32) {
            lo = zero;
            hi = zero;
            for (unsigned k = 0; k < f.n; ++k) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at[k] + 4 * i));
                lo = _mm_adds_epu16(lo, _mm_unpacklo_epi8(x, zero));
                hi = _mm_adds_epu16(hi, _mm_unpackhi_epi8(x, zero));
            }
            _mm_stream_si128(reinterpret_cast<__m128i *>(s), lo);
            _mm_stream_si128(reinterpret_cast<__m128i *>(s) + 1, hi);
        }
        unsigned char *end = reinterpret_cast<unsigned char *>(f.sum.data() + f.sum.size());
        for (; s + 32 <= end; s += 32) {
            _mm_stream_si128(reinterpret_cast<__m128i *>(s), lo);
            _mm_stream_si128(reinterpret_cast<__m128i *>(s) + 1, hi);
        }
        _mm_sfence();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * f.w * f.h);
    state.counters["views"] = f.n;
}

// Views as large as the picture, 4 to 64 at 1080p and 16 at 4K; and the
// tiles of a quilt scaled up: nine 640x360 at 1080p (a 3x3 quilt of a
// 1080p picture), sixteen 960x540 at 4K (4x4 of 4K) and 64 480x270 at
// 1080p (8x8 of 4K).
void Sizes(benchmark::internal::Benchmark *b)
{
    for (int n : {4, 9, 16, 32, 64})
        b->Args({0, n, 1});
    b->Args({1, 16, 1});
    b->Args({0, 9, 3});
    b->Args({1, 16, 4});
    b->Args({0, 64, 4});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Views, chosen, zu::kRastTopLevel)->Apply(Sizes);
BENCHMARK_CAPTURE(Views, reference, zu::kRastReference)->Args({0, 9, 1})->Args({1, 16, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ViewsQuads, chosen, zu::kRastTopLevel)->Apply(Sizes);
// The SSE2 level, which the 32-bit library takes on every processor.
BENCHMARK_CAPTURE(Views, sse2, zu::kRastSse2)->Args({0, 9, 1})->Args({1, 16, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ViewsQuads, sse2, zu::kRastSse2)->Args({0, 9, 1})->Args({1, 16, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ViewsFloor)->Apply(Sizes);
BENCHMARK(ViewsSumFloor)->Apply(Sizes);

}  // namespace
