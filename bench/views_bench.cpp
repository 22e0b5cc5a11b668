// The multi-view composite of the interlacing tool (ZuRastViews), one
// thread, beside the same views added by one ZuRastQuad call each and
// beside the memory-bandwidth floor: every view read once and the picture
// written once. The mask and every view's window come from the sample
// display as the tool gets them; the views are noise, one buffer each.
//   Views/level/d/n      ZuRastViews, n views of display d (0 = 1080p, 1 = 4K),
//                        level chosen or reference
//   ViewsQuads/d/n       n ZuRastQuad add calls, the chosen level
//   ViewsFloor/d/n       n views summed per pixel and the sum written (4 n
//                        bytes read and 8 written per pixel)
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "frame/process.h"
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
    zutool::MemoryMask mask;
    std::vector<float> quads;                // 8 per view
    std::vector<std::vector<uint32_t>> views;
    std::vector<uint64_t> sum;
    std::vector<ZuRastView> list;
    bool ok = false;

    Job(const Display &d, unsigned count) : w(d.w), h(d.h), n(count)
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
        ZuDisMaskGet(handle, nullptr, 0, nullptr, nullptr, zutool::MemoryMaskLock, &mask,
                     zutool::MemoryMaskUnlock, &mask, 0);
        ZuHandleDel(handle);
        if (!ok)
            return;
        for (unsigned k = 0; k < n; ++k) {
            views.push_back(zubench::Noise(static_cast<int>(w), static_cast<int>(h), 7 + k));
            list.push_back(ZuRastView{w, h, PxfRgba32, views.back().data(),
                                      static_cast<int>(w * 4), nullptr, &quads[8 * k]});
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
            ok &= ZuRastQuad(w, h, PxfRgba64, sum.data(), static_cast<int>(w * 8), nullptr, w, h,
                             PxfRgba32, views[k].data(), static_cast<int>(w * 4), nullptr,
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

void Views(benchmark::State &state, zu::RastLevel level)
{
    Job job(kDisplays[state.range(0)], static_cast<unsigned>(state.range(1)));
    if (!job.ok) {
        state.SkipWithError("no mask from the sample display");
        return;
    }
    zu::RastSetLevelCap(level);
    for (auto _ : state) {
        benchmark::DoNotOptimize(job.Together());
        benchmark::ClobberMemory();
    }
    zu::RastSetLevelCap(zu::kRastTopLevel);
    Finish(state, job);
}

void ViewsQuads(benchmark::State &state)
{
    Job job(kDisplays[state.range(0)], static_cast<unsigned>(state.range(1)));
    if (!job.ok) {
        state.SkipWithError("no mask from the sample display");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(job.OneByOne());
        benchmark::ClobberMemory();
    }
    Finish(state, job);
}

void ViewsFloor(benchmark::State &state)
{
    const Display &d = kDisplays[state.range(0)];
    const unsigned n = static_cast<unsigned>(state.range(1));
    std::vector<std::vector<uint32_t>> views;
    for (unsigned k = 0; k < n; ++k)
        views.push_back(zubench::Noise(static_cast<int>(d.w), static_cast<int>(d.h), 7 + k));
    std::vector<uint64_t> sum(static_cast<size_t>(d.w) * d.h, 0);
    std::vector<const unsigned char *> at(n);
    const size_t pixels = sum.size();
    const __m128i zero = _mm_setzero_si128();
    for (auto _ : state) {
        for (unsigned k = 0; k < n; ++k)
            at[k] = reinterpret_cast<const unsigned char *>(views[k].data());
        unsigned char *s = reinterpret_cast<unsigned char *>(sum.data());
        for (size_t i = 0; i + 4 <= pixels; i += 4, s += 32) {
            __m128i lo = zero, hi = zero;
            for (unsigned k = 0; k < n; ++k) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at[k] + 4 * i));
                lo = _mm_adds_epu16(lo, _mm_unpacklo_epi8(x, zero));
                hi = _mm_adds_epu16(hi, _mm_unpackhi_epi8(x, zero));
            }
            _mm_stream_si128(reinterpret_cast<__m128i *>(s), lo);
            _mm_stream_si128(reinterpret_cast<__m128i *>(s) + 1, hi);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * d.w * d.h);
    state.counters["views"] = n;
}

void Sizes(benchmark::internal::Benchmark *b)
{
    for (int n : {4, 9, 16, 32, 64})
        b->Args({0, n});
    b->Args({1, 16});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Views, chosen, zu::kRastTopLevel)->Apply(Sizes);
BENCHMARK_CAPTURE(Views, reference, zu::kRastReference)->Args({0, 9})->Args({1, 16})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ViewsQuads)->Apply(Sizes);
BENCHMARK(ViewsFloor)->Apply(Sizes);

}  // namespace

int main(int argc, char **argv)
{
    if (zu::LibraryEntry(nullptr, zu::kProcessAttach, nullptr) != 1)
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zu::LibraryEntry(nullptr, zu::kProcessDetach, nullptr);
    return 0;
}
