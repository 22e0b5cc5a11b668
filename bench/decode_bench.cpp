// The decoding alone of the views a zuinterlace job reads, as the tool
// decodes them: image files in groups of at most 2^26 pixels, threads taking
// the files in turn and sharing each file's decoding when there are fewer
// files than threads. Prints the best of three runs in milliseconds (with
// --once, the time of one run: the decoding as a fresh process, such as the
// tool, does it, its memory not yet made).
// Usage: decode_bench [--once] THREADS FILE...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_io.h"
#include "work_pool.h"

int main(int argc, char **argv)
{
    const bool once = argc > 1 && std::string(argv[1]) == "--once";
    if (once) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: decode_bench [--once] THREADS FILE...\n");
        return 2;
    }
    const unsigned threads = static_cast<unsigned>(std::atoi(argv[1]));
    const std::vector<std::string> files(argv + 2, argv + argc);
    std::vector<double> pixels(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        unsigned w = 0, h = 0;
        std::string error;
        if (!zutool::ReadImageSize(files[i], &w, &h, &error)) {
            std::fprintf(stderr, "decode_bench: %s: %s\n", files[i].c_str(), error.c_str());
            return 1;
        }
        pixels[i] = static_cast<double>(w) * h;
    }
    double best = 0;
    for (int run = 0; run < (once ? 1 : 3); ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t first = 0; first < files.size();) {
            size_t end = first;
            double sum = 0;
            do
                sum += pixels[end++];
            while (end < files.size() && sum + pixels[end] <= (1 << 26));
            const unsigned count = static_cast<unsigned>(end - first);
            std::vector<zutool::Picture> pictures(count);
            const unsigned each = count < threads ? threads / count : 1;
            bool ok = true;
            zutool::ForEachOnThreads(count, threads, [&](unsigned k) {
                std::string error;
                if (!zutool::ReadImage(files[first + k], 1 << 27, &pictures[k], &error, true, each))
                    ok = false;
            });
            if (!ok) {
                std::fprintf(stderr, "decode_bench: a file could not be decoded\n");
                return 1;
            }
            first = end;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        best = run == 0 || ms < best ? ms : best;
    }
    std::printf("%.1f\n", best);
    return 0;
}
