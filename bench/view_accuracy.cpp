// How closely the interlacing composite puts each view where the optics
// send it. Each view is lit alone, as zuinterlace composites it: the view
// mask from ZuDisMaskGet, the view's window from ZuDisMaskUse, and
// ZuRastQuad adding a flat white 32-bit view times the mask into a
// 16-bit-per-channel accumulator, once in the tool's bands of 16 rows and
// once in a single call. Every output sub-pixel is then decoded: the view
// that gave it the most light dominates it. The reference is the ray model
// of lens_model.h.
//
// Printed per composite:
//  - the phase error, in periods of the optical layer: where each view's
//    light peaks (the light-weighted circular mean of the model's zone
//    position over the sub-pixels of a block of 64 x 64 pixels) minus the
//    middle of the view's window in the model, averaged over the views, at
//    the four corners and the centre of the picture; positive towards
//    higher views;
//  - the share of sub-pixels whose dominant view is the model's, for the
//    whole picture and per quadrant, also against the model moved by the
//    phase error at the top left (a constant offset, which a calibration of
//    the centering takes out);
//  - the share of accumulator colour lanes in which bands and one call
//    differ.
// Public API only; links the shared library as an application does.
// Usage: view_accuracy [display type file] [distance mm] [views]
// (default: the 4K 16-view sample display at 600 mm, 16 views).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "lens_model.h"
#include "memory_mask.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kBandRows = 16;   // the tool's band height
constexpr unsigned kBlock = 64;      // side of a block whose phase is measured

using Mask = zutool::MemoryMask;
using zutool::MemoryMaskLock;
using zutool::MemoryMaskUnlock;

struct Setup {
    DisplayType type;
    DisplayUsage usage = {};
    unsigned w = 0, h = 0, views = 0;
    Mask mask;
    std::vector<std::vector<float>> quads;   // per view: mask coordinates at the corners
};

bool Prepare(const std::string &path, unsigned distance, unsigned views, Setup *s)
{
    if (!ZuDis2Load(&s->type, path.c_str())) {
        std::fprintf(stderr, "view_accuracy: cannot load the display type '%s'\n", path.c_str());
        return false;
    }
    DisplayUsage usage = {-1, -1, distance, 0};
    ZuHandle *handle = ZuDis2NewT(&s->type, &usage);
    if (handle == nullptr) {
        std::fprintf(stderr, "view_accuracy: no display handle for '%s'\n", path.c_str());
        return false;
    }
    ZuDis2Used(handle, &s->usage);
    s->w = s->type.resolutionX;
    s->h = s->type.resolutionY;
    s->views = views;
    std::vector<float> list(views + 1);
    for (unsigned i = 0; i <= views; ++i)
        list[i] = static_cast<float>(static_cast<double>(i) / views);
    const float *lists[1] = {list.data()};
    unsigned counts[1] = {views};
    const float w = static_cast<float>(s->w), h = static_cast<float>(s->h);
    const float corners[8] = {0, 0, w, 0, 0, h, w, h};
    bool ok = ZuDisMaskGet(handle, corners, 1, counts, lists, MemoryMaskLock, &s->mask,
                           MemoryMaskUnlock, &s->mask, 0) != 0;
    for (unsigned i = 0; ok && i < views; ++i) {
        float tex[8];
        unsigned slot = 0;
        ok = ZuDisMaskUse(handle, list[i], list[i + 1], tex, &slot) != 0;
        // Whole periods off u, as the tool takes them.
        const float shift =
            std::floor(std::fmin(std::fmin(tex[0], tex[2]), std::fmin(tex[4], tex[6])));
        std::vector<float> quad(tex, tex + 8);
        for (int k = 0; k < 4; ++k)
            quad[2 * k] -= shift;
        s->quads.push_back(quad);
    }
    ZuDisMaskGet(handle, nullptr, 0, nullptr, nullptr, MemoryMaskLock, &s->mask, MemoryMaskUnlock,
                 &s->mask, 0);
    ZuHandleDel(handle);
    if (!ok)
        std::fprintf(stderr, "view_accuracy: no view mask for '%s'\n", path.c_str());
    return ok;
}

// View i added into sum (RGBA, 16 bits a channel), rows top to top + rows.
bool AddView(const Setup &s, const std::vector<uint32_t> &white, unsigned i, unsigned top,
             unsigned rows, std::vector<uint16_t> *sum)
{
    const float w = static_cast<float>(s.w);
    const float up = -static_cast<float>(top), down = static_cast<float>(s.h) - top;
    const float corners[8] = {0, up, w, up, 0, down, w, down};
    return ZuRastQuad(s.w, rows, PxfRgba64, sum->data() + static_cast<size_t>(top) * s.w * 4,
                      static_cast<int>(s.w * 8), corners, s.w, s.h, PxfRgba32, white.data(),
                      static_cast<int>(s.w * 4), nullptr, s.mask.width, s.mask.height,
                      s.mask.format, s.mask.bytes.data(), s.mask.pitch, s.quads[i].data(),
                      ZU_RAST_ADD) != 0;
}

// A block of kBlock x kBlock pixels whose phase error is measured.
struct Block {
    const char *name;
    unsigned x0, y0;
    std::vector<double> zone;   // the model's zone position per sub-pixel
    std::vector<double> re, im; // per view: light-weighted sums of e^(2 pi i t)
};

// Dominant views of one way of compositing, gathered view by view (on a
// tie the earlier view keeps the sub-pixel).
struct Decode {
    const char *name;
    std::vector<uint16_t> most;   // per sub-pixel: the most light of any view so far
    std::vector<uint8_t> view;    // and the view that gave it
    std::vector<Block> blocks;

    void Add(const Setup &s, unsigned v, const std::vector<uint16_t> &sum)
    {
        const size_t pixels = static_cast<size_t>(s.w) * s.h;
        for (size_t p = 0; p < pixels; ++p) {
            for (int c = 0; c < 3; ++c) {
                const uint16_t light = sum[p * 4 + c];
                if (light > most[p * 3 + c]) {
                    most[p * 3 + c] = light;
                    view[p * 3 + c] = static_cast<uint8_t>(v);
                }
            }
        }
        for (Block &b : blocks) {
            size_t k = 0;
            for (unsigned y = b.y0; y < b.y0 + kBlock; ++y) {
                for (unsigned x = b.x0; x < b.x0 + kBlock; ++x) {
                    for (int c = 0; c < 3; ++c, ++k) {
                        const double light = sum[(static_cast<size_t>(y) * s.w + x) * 4 + c];
                        b.re[v] += light * std::cos(2 * kPi * b.zone[k]);
                        b.im[v] += light * std::sin(2 * kPi * b.zone[k]);
                    }
                }
            }
        }
    }
};

double Wrap(double phase) { return phase - std::floor(phase + 0.5); }

// The mean over the views of where each view's light peaks minus where the
// model puts the view's middle, in periods.
double PhaseError(const zubench::LensModel &model, const Block &b, unsigned views)
{
    double total = 0;
    for (unsigned v = 0; v < views; ++v) {
        const double peak = std::atan2(b.im[v], b.re[v]) / (2 * kPi);
        total += Wrap(peak - model.ViewMiddle(v));
    }
    return total / views;
}

// Shares of sub-pixels whose dominant view is the model's, moved by shift
// periods: the whole picture, then the quadrants top left, top right,
// bottom left, bottom right.
void Shares(const Setup &s, const zubench::LensModel &model, const Decode &d, double shift,
            double share[5])
{
    uint64_t hits[4] = {}, all[4] = {};
    for (unsigned y = 0; y < s.h; ++y) {
        for (unsigned x = 0; x < s.w; ++x) {
            const int q = (y >= s.h / 2 ? 2 : 0) + (x >= s.w / 2 ? 1 : 0);
            for (int c = 0; c < 3; ++c) {
                const unsigned expected = model.View(model.ZonePosition(x, y, c) - shift);
                hits[q] += d.view[(static_cast<size_t>(y) * s.w + x) * 3 + c] == expected;
                ++all[q];
            }
        }
    }
    uint64_t h = 0, a = 0;
    for (int q = 0; q < 4; ++q) {
        share[q + 1] = static_cast<double>(hits[q]) / all[q];
        h += hits[q];
        a += all[q];
    }
    share[0] = static_cast<double>(h) / a;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef ZU_SAMPLE_DISPLAYS
    std::string path = std::string(ZU_SAMPLE_DISPLAYS) + "/lenticular-32in-2160p.zudis";
#else
    std::string path;
#endif
    unsigned distance = 600, views = 16;
    if (argc > 1)
        path = argv[1];
    if (argc > 2)
        distance = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    if (argc > 3)
        views = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    if (path.empty() || distance < 2 || views < 1 || views > 255) {
        std::fprintf(stderr, "usage: view_accuracy [display type file] [distance mm] [views]\n");
        return 2;
    }
    Setup s;
    if (!Prepare(path, distance, views, &s))
        return 1;
    if (s.w < 2 * kBlock || s.h < 2 * kBlock) {
        std::fprintf(stderr, "view_accuracy: the picture is too small to measure\n");
        return 1;
    }
    if (s.type.elementGap == 0) {
        std::fprintf(stderr, "view_accuracy: the display type has no optical gap\n");
        return 1;
    }
    const zubench::LensModel model(s.type, s.usage.viewDistance, s.usage.centering, views);

    const unsigned right = s.w - kBlock, bottom = s.h - kBlock;
    const unsigned midX = (s.w - kBlock) / 2, midY = (s.h - kBlock) / 2;
    std::vector<Block> blocks = {{"top left", 0, 0, {}, {}, {}},
                                 {"top right", right, 0, {}, {}, {}},
                                 {"bottom left", 0, bottom, {}, {}, {}},
                                 {"bottom right", right, bottom, {}, {}, {}},
                                 {"centre", midX, midY, {}, {}, {}}};
    for (Block &b : blocks) {
        for (unsigned y = b.y0; y < b.y0 + kBlock; ++y)
            for (unsigned x = b.x0; x < b.x0 + kBlock; ++x)
                for (int c = 0; c < 3; ++c)
                    b.zone.push_back(model.ZonePosition(x, y, c));
        b.re.assign(views, 0);
        b.im.assign(views, 0);
    }
    const size_t subPixels = static_cast<size_t>(s.w) * s.h * 3;
    Decode banded = {"bands of 16 rows", std::vector<uint16_t>(subPixels, 0),
                     std::vector<uint8_t>(subPixels, 0), blocks};
    Decode single = {"one call", std::vector<uint16_t>(subPixels, 0),
                     std::vector<uint8_t>(subPixels, 0), blocks};

    const std::vector<uint32_t> white(static_cast<size_t>(s.w) * s.h, 0xFFFFFFFFu);
    std::vector<uint16_t> sumBands(static_cast<size_t>(s.w) * s.h * 4);
    std::vector<uint16_t> sumOne(sumBands.size());
    uint64_t differing = 0;
    for (unsigned v = 0; v < views; ++v) {
        std::fill(sumBands.begin(), sumBands.end(), 0);
        std::fill(sumOne.begin(), sumOne.end(), 0);
        bool ok = true;
        for (unsigned top = 0; ok && top < s.h; top += kBandRows)
            ok = AddView(s, white, v, top, std::min(kBandRows, s.h - top), &sumBands);
        ok = ok && AddView(s, white, v, 0, s.h, &sumOne);
        if (!ok) {
            std::fprintf(stderr, "view_accuracy: compositing view %u failed\n", v);
            return 1;
        }
        for (size_t k = 0; k < sumOne.size(); ++k)
            differing += (k & 3) != 3 && sumOne[k] != sumBands[k];
        banded.Add(s, v, sumBands);
        single.Add(s, v, sumOne);
    }

    std::printf("View accuracy of the interlacing composite against a ray model\n");
    std::printf("display: %s, %u x %u, mask %u x %u texels; %u views at %u mm, centering %.4f\n",
                s.type.name, s.w, s.h, s.mask.width, s.mask.height, views, s.usage.viewDistance,
                s.usage.centering / 4294967296.0);
    std::printf("phase error (periods; where each view's light peaks minus the model's window "
                "middle,\nmean of the views, blocks of %u x %u pixels):\n",
                kBlock, kBlock);
    std::printf("%-18s", "");
    for (const Block &b : blocks)
        std::printf(" %13s", b.name);
    std::printf(" %13s\n", "drift TL-BR");
    double topLeft[2] = {};
    const Decode *decodes[2] = {&banded, &single};
    for (int m = 0; m < 2; ++m) {
        std::printf("%-18s", decodes[m]->name);
        double e[5];
        for (size_t k = 0; k < blocks.size(); ++k) {
            e[k] = PhaseError(model, decodes[m]->blocks[k], views);
            std::printf(" %+13.5f", e[k]);
        }
        std::printf(" %+13.5f\n", e[3] - e[0]);
        topLeft[m] = e[0];
    }
    std::printf("sub-pixels whose dominant view is the model's:\n");
    std::printf("%-18s %-22s %9s %9s %9s %9s %9s\n", "", "model", "whole", "top left",
                "top right", "bot. left", "bot. right");
    for (int m = 0; m < 2; ++m) {
        for (int moved = 0; moved < 2; ++moved) {
            double share[5];
            const double shift = moved ? topLeft[m] : 0.0;
            Shares(s, model, *decodes[m], shift, share);
            char label[64];
            if (moved)
                std::snprintf(label, sizeof label, "moved by %+.5f", shift);
            else
                std::snprintf(label, sizeof label, "as it is");
            std::printf("%-18s %-22s", moved ? "" : decodes[m]->name, label);
            for (double x : share)
                std::printf(" %8.2f%%", 100 * x);
            std::printf("\n");
        }
    }
    std::printf("accumulator colour lanes in which bands and one call differ: %.2f%%\n",
                100.0 * differing / (static_cast<double>(s.w) * s.h * 3 * views));
    return 0;
}
