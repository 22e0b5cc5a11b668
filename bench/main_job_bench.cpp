// The composite that zuinterlace makes for each view, timed beside pixman and
// a streaming floor in the same process. For the sample displays of 1080p
// (9 views) and 4K (16 views): the mask comes from ZuDisMaskGet through lock
// and unlock callbacks as the tool's, view 0's mask coordinates from
// ZuDisMaskUse, and the call is the tool's: a 32-bit RGBA view one to one,
// times the repeating mask, added into a 16-bit-per-channel RGBA
// accumulator.
//   MainJobZu/n          ZuRastQuad as the tool calls it (n: 0 = 1080p, 1 = 4K)
//   MainJobZuReference   the same through the scalar reference
//   MainJobZuThreads     the same cut into bands of 16 rows that one thread per
//                        processor takes in turn, as the tool's pool does
//   MainJobPixman        pixman: the mask as a repeating image, bilinear
//                        through the same slanted transform, ADD with
//                        component alpha; pixman has no 16-bit integer
//                        format, so into 8-bit RGBA
//   MainJobPixmanBest    the same with the mask pre-tiled along the whole
//                        range of u the transform reaches (no repeat)
//   MainJobFloor         a stream that reads the view and the accumulator and
//                        writes the accumulator (4 + 8 read, 8 written bytes
//                        per pixel), adding the widened view: no mask at all
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ZuSdk.h"
#include "memory_mask.h"
#include "raster/rast_level.h"
#include "rast_bench_images.h"

namespace {

struct Display {
    const char *file;
    unsigned w, h, views;
};
const Display kDisplays[] = {
    {"default-lenticular-24in-1080p.zudis", 1920, 1080, 9},
    {"lenticular-32in-2160p.zudis", 3840, 2160, 16},
};

using Mask = zutool::MemoryMask;
using zutool::MemoryMaskLock;
using zutool::MemoryMaskUnlock;

// One view's composite as the tool sets it up.
struct Job {
    unsigned w = 0, h = 0;
    Mask mask;
    float quad[8] = {};
    std::vector<uint32_t> view;   // RGBA, 8 bits per channel
    std::vector<uint64_t> sum;    // RGBA, 16 bits per channel
    bool ok = false;

    explicit Job(const Display &d) : w(d.w), h(d.h)
    {
        DisplayType type;
        const std::string path = std::string(ZU_SAMPLE_DISPLAYS) + "/" + d.file;
        if (!ZuDis2Load(&type, path.c_str()))
            return;
        DisplayUsage usage = {-1, -1, 0, 0};
        ZuHandle *handle = ZuDis2NewT(&type, &usage);
        if (handle == nullptr)
            return;
        std::vector<float> list(d.views + 1);
        for (unsigned i = 0; i <= d.views; ++i)
            list[i] = static_cast<float>(static_cast<double>(i) / d.views);
        const float *lists[1] = {list.data()};
        unsigned counts[1] = {d.views};
        const float corners[8] = {0, 0, float(w), 0, 0, float(h), float(w), float(h)};
        float tex[8];
        unsigned slot = 0;
        ok = ZuDisMaskGet(handle, corners, 1, counts, lists, MemoryMaskLock, &mask,
                          MemoryMaskUnlock, &mask, 0) &&
             ZuDisMaskUse(handle, list[0], list[1], tex, &slot);
        ZuDisMaskGet(handle, nullptr, 0, nullptr, nullptr, MemoryMaskLock, &mask, MemoryMaskUnlock,
                     &mask, 0);
        ZuHandleDel(handle);
        if (!ok)
            return;
        // Whole periods off u, as the tool does.
        const float shift = std::floor(std::fmin(std::fmin(tex[0], tex[2]), std::fmin(tex[4], tex[6])));
        for (int k = 0; k < 4; ++k) {
            quad[2 * k] = tex[2 * k] - shift;
            quad[2 * k + 1] = tex[2 * k + 1];
        }
        view = zubench::Noise(static_cast<int>(w), static_cast<int>(h), 7);
        sum.assign(static_cast<size_t>(w) * h, 0);
    }

    int Composite()
    {
        return ZuRastQuad(w, h, PxfRgba64, sum.data(), static_cast<int>(w * 8), nullptr, w, h,
                          PxfRgba32, view.data(), static_cast<int>(w * 4), nullptr, mask.width,
                          mask.height, mask.format, mask.bytes.data(), mask.pitch, quad,
                          ZU_RAST_ADD);
    }

    // Rows top to top + rows as their own destination, the corners moved up
    // by top so that the band's samples are the whole picture's.
    int CompositeBand(unsigned top, unsigned rows)
    {
        const float up = -static_cast<float>(top), down = static_cast<float>(h) - top;
        const float corners[8] = {0, up, float(w), up, 0, down, float(w), down};
        return ZuRastQuad(w, rows, PxfRgba64, sum.data() + size_t(top) * w,
                          static_cast<int>(w * 8), corners, w, h, PxfRgba32, view.data(),
                          static_cast<int>(w * 4), nullptr, mask.width, mask.height, mask.format,
                          mask.bytes.data(), mask.pitch, quad, ZU_RAST_ADD);
    }

    // Mask pixel (x, y) as x8r8g8b8 for pixman: the texture's lanes are blue,
    // green, red whatever its layout.
    uint32_t MaskPixel(unsigned x, unsigned y) const
    {
        PixelLoadRoutine load = nullptr;
        const int bytes = ZuPxfImMM1(mask.format, &load);
        WidePixel p;
        load(mask.bytes.data() + static_cast<size_t>(y) * mask.pitch + size_t(x) * bytes, &p);
        return 0xFF000000u | uint32_t(p.lane[2] >> 8) << 16 | uint32_t(p.lane[1] >> 8) << 8 |
               uint32_t(p.lane[0] >> 8);
    }
};

bool Failed(benchmark::State &state, const Job &job)
{
    if (!job.ok)
        state.SkipWithError("no mask from the sample display");
    return !job.ok;
}

void MainJobZu(benchmark::State &state, zu::RastLevel level)
{
    Job job(kDisplays[state.range(0)]);
    if (Failed(state, job))
        return;
    zu::RastSetLevelCap(level);
    for (auto _ : state) {
        benchmark::DoNotOptimize(job.Composite());
        benchmark::ClobberMemory();
    }
    zu::RastSetLevelCap(zu::kRastTopLevel);
    state.SetItemsProcessed(state.iterations() * job.w * job.h);
}

void MainJobZuThreads(benchmark::State &state)
{
    Job job(kDisplays[state.range(0)]);
    if (Failed(state, job))
        return;
    const unsigned kBand = 16, bands = (job.h + kBand - 1) / kBand;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (auto _ : state) {
        std::atomic<unsigned> next(0);
        auto work = [&] {
            for (unsigned b = next++; b < bands; b = next++)
                job.CompositeBand(b * kBand, std::min(kBand, job.h - b * kBand));
        };
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
        for (std::thread &t : pool)
            t.join();
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threads;
    state.SetItemsProcessed(state.iterations() * job.w * job.h);
}

pixman_fixed_t Fx(double v) { return pixman_double_to_fixed(v); }

// pixman's composite of the same picture: the mask as it is, repeating, or
// (best) pre-tiled over every u the transform reaches.
void Pixman(benchmark::State &state, bool best)
{
    Job job(kDisplays[state.range(0)]);
    if (Failed(state, job))
        return;
    const double mw = job.mask.width, mh = job.mask.height;
    // Mask texels at destination (x, y): u = u0 + ux x + uy y, v constant
    // for a one-row mask (else likewise).
    const double u0 = job.quad[0] * mw, ux = (job.quad[2] - job.quad[0]) * mw / job.w,
                 uy = (job.quad[4] - job.quad[0]) * mw / job.h;
    const double v0 = job.quad[1] * mh, vx = (job.quad[3] - job.quad[1]) * mh / job.w,
                 vy = (job.quad[5] - job.quad[1]) * mh / job.h;
    unsigned tw = job.mask.width;
    // pixman's coordinates are 16.16 fixed point, good to 32768 texels,
    // while u crosses 10^5 texels over the frame: it composites tiles of
    // kTile x kTile pixels, each with the mask moved on by whole periods.
    const int kTile = 256;
    if (best)
        tw = static_cast<unsigned>(std::fabs(ux) * kTile + std::fabs(uy) * kTile) + 2 * tw + 2;
    const unsigned th = job.mask.height;
    std::vector<uint32_t> tiled(static_cast<size_t>(tw) * th);
    for (unsigned y = 0; y < th; ++y)
        for (unsigned x = 0; x < tw; ++x)
            tiled[size_t(y) * tw + x] = job.MaskPixel(x % job.mask.width, y);
    pixman_image_t *mask = pixman_image_create_bits(PIXMAN_x8r8g8b8, static_cast<int>(tw),
                                                    static_cast<int>(th), tiled.data(),
                                                    static_cast<int>(tw * 4));
    pixman_image_set_filter(mask, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_component_alpha(mask, 1);
    pixman_image_set_repeat(mask, best ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NORMAL);
    std::vector<uint32_t> dstBits(static_cast<size_t>(job.w) * job.h, 0);
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8b8g8r8, static_cast<int>(job.w),
                                                   static_cast<int>(job.h), job.view.data(),
                                                   static_cast<int>(job.w * 4));
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, static_cast<int>(job.w),
                                                   static_cast<int>(job.h), dstBits.data(),
                                                   static_cast<int>(job.w * 4));
    struct Tile {
        int x, y, w, h;
        pixman_transform_t t;
    };
    std::vector<Tile> tiles;
    for (int y = 0; y < static_cast<int>(job.h); y += kTile) {
        for (int x = 0; x < static_cast<int>(job.w); x += kTile) {
            Tile tile = {x, y, std::min(kTile, static_cast<int>(job.w) - x),
                         std::min(kTile, static_cast<int>(job.h) - y), {}};
            // The tile's own origin, whole periods off (into the first one
            // of the pre-tiled mask, which has a period to spare before).
            double u = std::fmod(u0 + ux * x + uy * y, mw);
            double v = std::fmod(v0 + vx * x + vy * y, mh);
            u += u < 0 ? mw : 0;
            v += v < 0 ? mh : 0;
            if (best)
                u += mw;
            pixman_transform_init_identity(&tile.t);
            tile.t.matrix[0][0] = Fx(ux);
            tile.t.matrix[0][1] = Fx(uy);
            tile.t.matrix[0][2] = Fx(u);
            tile.t.matrix[1][0] = Fx(vx);
            tile.t.matrix[1][1] = Fx(vy);
            tile.t.matrix[1][2] = Fx(v);
            tiles.push_back(tile);
        }
    }
    for (auto _ : state) {
        for (const Tile &tile : tiles) {
            pixman_image_set_transform(mask, &tile.t);
            pixman_image_composite32(PIXMAN_OP_ADD, src, mask, dst, tile.x, tile.y, 0, 0,
                                     tile.x, tile.y, tile.w, tile.h);
        }
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
    pixman_image_unref(src);
    pixman_image_unref(mask);
    state.SetItemsProcessed(state.iterations() * job.w * job.h);
}

void MainJobPixman(benchmark::State &state) { Pixman(state, false); }
void MainJobPixmanBest(benchmark::State &state) { Pixman(state, true); }

// The least any such composite costs: every view byte widened and added
// into the accumulator, four pixels per step.
void MainJobFloor(benchmark::State &state)
{
    const Display &d = kDisplays[state.range(0)];
    std::vector<uint32_t> view = zubench::Noise(static_cast<int>(d.w), static_cast<int>(d.h), 7);
    std::vector<uint64_t> sum(static_cast<size_t>(d.w) * d.h, 0);
    const size_t n = sum.size();
    for (auto _ : state) {
        const unsigned char *v = reinterpret_cast<const unsigned char *>(view.data());
        unsigned char *s = reinterpret_cast<unsigned char *>(sum.data());
        const __m128i zero = _mm_setzero_si128();
        for (size_t i = 0; i + 4 <= n; i += 4, v += 16, s += 32) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(v));
            __m128i *a = reinterpret_cast<__m128i *>(s);
            _mm_storeu_si128(a, _mm_adds_epu16(_mm_loadu_si128(a), _mm_unpacklo_epi8(x, zero)));
            _mm_storeu_si128(a + 1,
                             _mm_adds_epu16(_mm_loadu_si128(a + 1), _mm_unpackhi_epi8(x, zero)));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * d.w * d.h);
}

BENCHMARK_CAPTURE(MainJobZu, chosen, zu::kRastTopLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MainJobZu, reference, zu::kRastReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MainJobZuThreads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MainJobPixman)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MainJobPixmanBest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MainJobFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
