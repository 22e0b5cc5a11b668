// zuinterlace's composite phase, timed on its own: the views decoded first
// (not timed), then, per run, the sum's allocation and the adding of every
// view through the mask, as the tool times it between reading and writing.
// Prints the best time of the runs in milliseconds. Used by
// bench/python_interlace.py as the reference for zusdk.interlace.
//   zuinterlace_composite_timing DISPLAY.zudis THREADS RUNS VIEW.png...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ZuSdk.h>

#include "display_open.h"
#include "image_io.h"
#include "interlace.h"
#include "view_fit.h"
#include "view_mask.h"

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s DISPLAY.zudis THREADS RUNS VIEW.png...\n", argv[0]);
        return 2;
    }
    zutool::DisplayChoice choice;
    choice.kind = zutool::DisplayChoice::kFile;
    choice.path = argv[1];
    const unsigned threads = static_cast<unsigned>(std::atoi(argv[2]));
    const int runs = std::atoi(argv[3]);
    std::string error;
    zi::OpenedDisplay display;
    if (!zi::OpenDisplay(choice, &display, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const unsigned width = display.info.resolutionX, height = display.info.resolutionY;
    std::vector<zutool::Picture> pictures(argc - 4);
    for (int i = 4; i < argc; ++i) {
        if (!zutool::ReadImage(argv[i], 1 << 27, &pictures[i - 4], &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            return 1;
        }
    }
    zi::MaskImage mask;
    std::vector<zi::ViewLayer> layers;
    if (!zi::PrepareLayers(display.handle, width, height, static_cast<unsigned>(pictures.size()),
                           0, false, &mask, &layers, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (size_t i = 0; i < layers.size(); ++i) {
        layers[i].pixels = pictures[i].rgba.data();
        layers[i].width = pictures[i].width;
        layers[i].height = pictures[i].height;
        layers[i].stride = static_cast<int>(pictures[i].width * 4);
        zi::ViewTile tile;
        tile.width = pictures[i].width;
        tile.height = pictures[i].height;
        zi::FitLayer(zi::Fit::kContain, width, height, tile, &layers[i]);
    }
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        zi::Accumulator sum(width, height);
        if (!zi::AddLayers(&sum, layers, mask, threads, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = took.count() < best ? took.count() : best;
    }
    zi::ReleaseMask(display.handle, &mask);
    ZuHandleDel(display.handle);
    std::printf("%.3f\n", best);
    return 0;
}
