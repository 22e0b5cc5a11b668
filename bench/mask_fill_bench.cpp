// Throughput of the view-mask fill in texels per second, for small and large
// masks in a 16-bit and a 32-bit format, beside a memset of the same buffer
// timed in the same run: "memset_ratio" is fill time over memset time, from
// calls of the two in turn.
// The fill the library picks for this processor is measured, and then the
// fill capped at every level the processor offers ("MaskFillLevel/<the
// algorithm that ran>/..."), the scalar reference first.
// Besides the synthetic sizes, every sample display's mask at each of its four
// variants, as the interlacing tool asks for it: equal windows of one period
// (one row), the type's default distance and the format the mask code asks
// for ("Sample/<display>/v<variant>").
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "mask/mask_fill.h"
#include "mask/mask_fill_kernels.h"
#include "mask/mask_geometry.h"
#include "frame/process.h"

#if !defined(ZU_BENCH_STANDALONE)
#include <benchmark/benchmark.h>
#endif

namespace {

struct MaskCase {
    std::string name;
    uint32_t width;
    int32_t rows;
    PixelFormat format;
    // Set for a sample display's mask: everything the fill needs but the
    // buffer, as ZuDisMaskGet computes it.
    bool sample = false;
    float width0 = 0.0f;
    zu::MaskGeometry geometry = {0.0f, 0.0f};
    zu::SubPixelOffsets offsets = {0.0f, 0.0f, 0.0f, 0.0f};
    float footprint = 0.0f;
};

const MaskCase kSynthetic[] = {
    {"16x9/555", 16, 9, Pxf555},
    {"16x9/bgra32", 16, 9, PxfBgra32},
    {"1024x16/555", 1024, 16, Pxf555},
    {"1024x16/bgra32", 1024, 16, PxfBgra32},
    {"32768x256/555", 32768, 256, Pxf555},
    {"32768x256/bgra32", 32768, 256, PxfBgra32},
};

struct SampleDisplay {
    const char *file;
    unsigned views;
};

const SampleDisplay kSampleDisplays[] = {
    {"default-lenticular-24in-1080p", 9},
    {"lenticular-32in-2160p", 16},
    {"rear-barrier-15in-1200p", 5},
};

// The synthetic cases, then each sample display's four masks (a display file
// that does not load is left out with a note on stderr).
std::vector<MaskCase> Cases()
{
    std::vector<MaskCase> cases(std::begin(kSynthetic), std::end(kSynthetic));
    for (const SampleDisplay &d : kSampleDisplays) {
        DisplayType t;
        const std::string path = std::string(ZU_SAMPLE_DISPLAYS) + "/" + d.file + ".zudis";
        zu::MaskGeometry geometry;
        if (!ZuDis2Load(&t, path.c_str()) ||
            !zu::MaskGeometryCompute(t, t.defaultDistance, &geometry)) {
            std::fprintf(stderr, "%s: not loaded\n", path.c_str());
            continue;
        }
        for (int v = 0; v < 4; ++v) {
            const zu::MaskLayout layout = zu::MaskLayoutFromCode(t.maskCodes[v]);
            MaskCase c;
            c.name = std::string("Sample/") + d.file + "/v" + std::to_string(v) + "/" +
                     std::to_string(layout.width) + "x1/" +
                     (layout.format == Pxf555 ? "555" : "bgr24");
            c.width = layout.width;
            c.rows = 1;
            c.format = layout.format;
            c.sample = true;
            c.width0 = 1.0f / static_cast<float>(d.views);
            c.geometry = geometry;
            c.offsets = {t.redOffsetX, t.redOffsetY, t.blueOffsetX, t.blueOffsetY};
            c.footprint = layout.footprint;
            cases.push_back(c);
        }
    }
    return cases;
}

// A mask as a typical panel gives it: a slanted layer about five pixels a
// period, sub-pixels a third of a pixel apart, a quarter-pixel footprint and
// windows from narrow to nearly whole.
class MaskJob {
public:
    MaskJob(const MaskCase &c) : case_(c), widths_(static_cast<size_t>(c.rows))
    {
        for (int32_t r = 0; r < c.rows; ++r)
            widths_[static_cast<size_t>(r)] = (r + 1.0f) / (c.rows + 1.0f);
        zu::MaskGeometry geometry = {0.2f, 0.05f};
        zu::SubPixelOffsets offsets = {-1.0f / 3, 0.0f, 1.0f / 3, 0.0f};
        float footprint = 0.25f;
        if (c.sample) {
            widths_[0] = c.width0;
            geometry = c.geometry;
            offsets = c.offsets;
            footprint = c.footprint;
        }
        const zu::PixelLayout *layout = zu::FindPixelLayout(c.format);
        plan_ = zu::MaskFillPrepare(c.width, c.rows, widths_.data(), geometry, offsets,
                                    footprint, c.format, *layout);
        bytes_ = layout->bytes;
        pitch_ = static_cast<ptrdiff_t>(c.width) * bytes_;
        buffer_.assign(static_cast<size_t>(pitch_) * c.rows, 0);
    }

    void Fill() { zu::MaskFill(plan_, buffer_.data(), pitch_); }
    const zu::MaskFillPlan &Plan() const { return plan_; }
    void Memset() { std::memset(buffer_.data(), 0x5A, buffer_.size()); }
    const unsigned char *Data() const { return buffer_.data(); }
    double Texels() const { return static_cast<double>(case_.width) * case_.rows; }
    size_t Bytes() const { return buffer_.size(); }

private:
    MaskCase case_;
    std::vector<float> widths_;
    zu::MaskFillPlan plan_;
    int bytes_ = 0;
    ptrdiff_t pitch_ = 0;
    std::vector<unsigned char> buffer_;
};

// Seconds per call of f, from enough calls to fill about a tenth of a second.
template <typename F>
double SecondsPerCall(F f, const unsigned char *sink)
{
    using Clock = std::chrono::steady_clock;
    volatile unsigned char keep = 0;
    for (long calls = 1;; calls *= 2) {
        const Clock::time_point start = Clock::now();
        for (long i = 0; i < calls; ++i) {
            f();
            keep = keep + sink[0];
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds > 0.1)
            return seconds / calls;
    }
}

// Fill time over memset time, from rounds that time a few calls of each in
// turn: the median of the rounds' ratios, so that a change in the machine's
// load moves both sides of a ratio alike.
template <typename F>
double FillOverMemset(F fill, MaskJob &job)
{
    using Clock = std::chrono::steady_clock;
    volatile unsigned char keep = 0;
    const auto time = [&](long calls, auto f) {
        const Clock::time_point start = Clock::now();
        for (long i = 0; i < calls; ++i) {
            f();
            keep = keep + job.Data()[0];
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // Calls per round: about 5 ms of fill.
    const double once = SecondsPerCall(fill, job.Data());
    const long calls = once >= 0.005 ? 1 : static_cast<long>(0.005 / once);
    std::vector<double> ratios;
    for (int round = 0; round < 21; ++round) {
        const double f = time(calls, fill);
        const double m = time(calls, [&] { job.Memset(); });
        ratios.push_back(f / m);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

}  // namespace

#if !defined(ZU_BENCH_STANDALONE)

namespace {

// level < 0: the level the library picks; else the cap for the run.
void Run(benchmark::State &state, const MaskCase &c, int level)
{
    MaskJob job(c);
    zu::MaskSetLevelCap(level < 0 ? zu::kMaskTopLevel : static_cast<zu::MaskLevel>(level));
    const auto once = [&] { job.Fill(); };
    for (auto _ : state) {
        once();
        benchmark::DoNotOptimize(job.Data());
        benchmark::ClobberMemory();
    }
    state.counters["texels_per_second"] =
        benchmark::Counter(job.Texels() * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["memset_ratio"] = FillOverMemset(once, job);
    state.SetBytesProcessed(static_cast<int64_t>(job.Bytes()) * state.iterations());
    zu::MaskSetLevelCap(zu::kMaskTopLevel);
}

// The name of what fills c at level (the cap), or null when the processor
// lacks that level.
const char *LevelName(const MaskCase &c, int level)
{
    zu::MaskSetLevelCap(static_cast<zu::MaskLevel>(level));
    const bool has = zu::MaskLevelInUse() == level;
    const char *name = zu::MaskFillKernelsFor(MaskJob(c).Plan()).name;
    zu::MaskSetLevelCap(zu::kMaskTopLevel);
    return has ? name : nullptr;
}

int Register()
{
    for (const MaskCase &c : Cases()) {
        benchmark::RegisterBenchmark((std::string("MaskFill/") + c.name).c_str(),
                                     [c](benchmark::State &s) { Run(s, c, -1); });
        // Each algorithm once: where a level falls back to the one below,
        // the lower level's line says it.
        const char *previous = nullptr;
        for (int level = 0; level <= zu::kMaskTopLevel; ++level) {
            const char *algorithm = LevelName(c, level);
            if (algorithm == nullptr || (previous && std::strcmp(previous, algorithm) == 0))
                continue;
            previous = algorithm;
            std::string name = std::string("MaskFillLevel/") + algorithm + "/" + c.name;
            for (char &ch : name)
                ch = ch == ' ' ? '_' : ch;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [c, level](benchmark::State &s) { Run(s, c, level); });
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // The library's objects are linked in directly: announce the process as
    // the loader would, so that the processor features are known.
    zu::LibraryEntry(nullptr, zu::kProcessAttach, nullptr);
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zu::LibraryEntry(nullptr, zu::kProcessDetach, nullptr);
    return 0;
}

#else

int main()
{
    zu::LibraryEntry(nullptr, zu::kProcessAttach, nullptr);
    const std::vector<MaskCase> cases = Cases();
    std::printf("%-60s %14s %14s %10s\n", "fill", "texels/s", "memset B/s", "ratio");
    for (const MaskCase &c : cases) {
        for (int level = -1; level <= zu::kMaskTopLevel; ++level) {
            MaskJob job(c);
            zu::MaskSetLevelCap(level < 0 ? zu::kMaskTopLevel : static_cast<zu::MaskLevel>(level));
            if (level >= 0 && zu::MaskLevelInUse() != level)
                continue;
            const auto once = [&] { job.Fill(); };
            const double fill = SecondsPerCall(once, job.Data());
            const double memset = SecondsPerCall([&] { job.Memset(); }, job.Data());
            const double ratio = FillOverMemset(once, job);
            const std::string name =
                level < 0 ? std::string("MaskFill/") + c.name
                          : std::string(zu::MaskFillKernelsFor(job.Plan()).name) + "/" + c.name;
            std::printf("%-60s %14.4g %14.4g %10.2f\n", name.c_str(), job.Texels() / fill,
                        job.Bytes() / memset, ratio);
        }
    }
    zu::MaskSetLevelCap(zu::kMaskTopLevel);
    zu::LibraryEntry(nullptr, zu::kProcessDetach, nullptr);
    return 0;
}

#endif
