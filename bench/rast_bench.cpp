// ZuRastQuad against pixman on 32-bit images, the same composites in the same
// process:
//   a: one-to-one source times a repeating slanted pattern sampled
//      bilinearly, added to the destination;
//   b: as a with the source upscaled 2x (bilinear);
//   c: as a with the source downscaled 2x (box filter);
//   d: a plain one-to-one replace with no second source (against memcpy too);
//   e: as a with blend instead of add.
// pixman gets its best chance: the pattern pre-tiled into a wide image, its
// own fast paths, component alpha for the per-channel product.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ZuSdk.h"
#include "rast_bench_images.h"
#include "raster/rast_level.h"

namespace {

struct Sizes {
    int w, h;
};
const Sizes kSizes[] = {{1920, 1080}, {3840, 2160}};

using namespace zubench;

enum Case { kA, kB, kC, kD, kE };

struct Setup {
    int w, h, sw, sh;
    std::vector<uint32_t> src, dst, pat;
    Setup(int w_, int h_, Case c) : w(w_), h(h_)
    {
        sw = c == kB ? w / 2 : (c == kC ? w * 2 : w);
        sh = c == kB ? h / 2 : (c == kC ? h * 2 : h);
        src = Noise(sw, sh, 1);
        dst = Noise(w, h, 2);
        pat = Pattern();
    }
};

void ZuCase(benchmark::State &state, Case c, zu::RastLevel level)
{
    const Sizes s = kSizes[state.range(0)];
    Setup st(s.w, s.h, c);
    float q2[8];
    PatternQuad(s.w, s.h, q2);
    unsigned flags = c == kE ? ZU_RAST_BLEND : (c == kD ? 0 : ZU_RAST_ADD);
    zu::RastSetLevelCap(level);
    for (auto _ : state) {
        int ok = ZuRastQuad(s.w, s.h, PxfBgra32, st.dst.data(), s.w * 4, nullptr, st.sw, st.sh,
                            PxfBgra32, st.src.data(), st.sw * 4, nullptr,
                            c == kD ? 0 : kPat, c == kD ? 0 : kPat, PxfBgra32,
                            c == kD ? nullptr : st.pat.data(), kPat * 4, q2, flags);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    zu::RastSetLevelCap(zu::kRastTopLevel);
    state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

pixman_fixed_t Fx(double v) { return pixman_double_to_fixed(v); }

// The pattern tiled into a w x h image (pixels kept in *tiled, which must
// outlive the image), mapped through the slanted transform and sampled
// bilinearly with component alpha, as a view mask is used.
pixman_image_t *SlantedMask(const std::vector<uint32_t> &pat, int w, int h,
                            std::vector<uint32_t> *tiled)
{
    tiled->assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            (*tiled)[static_cast<size_t>(y) * w + x] = pat[(y % kPat) * kPat + x % kPat];
    pixman_image_t *mask = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, tiled->data(), w * 4);
    pixman_transform_t mt;
    pixman_transform_init_identity(&mt);
    mt.matrix[0][0] = Fx(kSlantU);
    mt.matrix[0][1] = Fx(kSlantUy);
    mt.matrix[1][1] = Fx(kSlantV);
    pixman_image_set_transform(mask, &mt);
    pixman_image_set_filter(mask, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_component_alpha(mask, 1);
    return mask;
}

void PixmanCase(benchmark::State &state, Case c)
{
    const Sizes s = kSizes[state.range(0)];
    Setup st(s.w, s.h, c);
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h, st.dst.data(), s.w * 4);
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, st.sw, st.sh, st.src.data(), st.sw * 4);
    std::vector<pixman_fixed_t> kernel;
    if (c == kB || c == kC) {
        double scale = c == kB ? 0.5 : 2.0;
        pixman_transform_t t;
        pixman_transform_init_scale(&t, Fx(scale), Fx(scale));
        pixman_image_set_transform(src, &t);
        if (c == kB) {
            pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        } else {
            int n = 0;
            pixman_fixed_t *params = pixman_filter_create_separable_convolution(
                &n, Fx(scale), Fx(scale), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
                PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
            pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
            free(params);
        }
    }
    // The pattern pre-tiled into a 1024 x 1024 image, sampled through the
    // slanted transform with bilinear filtering and repeat.
    std::vector<uint32_t> tiled;
    pixman_image_t *mask = SlantedMask(st.pat, 1024, 1024, &tiled);
    pixman_image_set_repeat(mask, PIXMAN_REPEAT_NORMAL);
    pixman_op_t op = c == kE ? PIXMAN_OP_OVER : (c == kD ? PIXMAN_OP_SRC : PIXMAN_OP_ADD);
    for (auto _ : state) {
        pixman_image_composite32(op, src, c == kD ? nullptr : mask, dst, 0, 0, 0, 0, 0, 0, s.w, s.h);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

// pixman's fastest route to the same picture: the pattern pre-tiled into a
// copy that covers every coordinate the transform reaches, so that no repeat
// handling runs; for a scaled source two passes, a scaling copy on pixman's
// own bilinear fast path into a temporary image, then the pattern composite.
// At exactly 2x down the bilinear taps fall midway between four pixels, a
// 2 x 2 box (ZuRastQuad's box filter there weighs 3 x 3 pixels).
void PixmanBestCase(benchmark::State &state, Case c)
{
    const Sizes s = kSizes[state.range(0)];
    Setup st(s.w, s.h, c);
    std::vector<uint32_t> tmpBits(static_cast<size_t>(s.w) * s.h);
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h, st.dst.data(), s.w * 4);
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, st.sw, st.sh, st.src.data(), st.sw * 4);
    pixman_image_t *tmp = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h, tmpBits.data(), s.w * 4);
    if (c == kB || c == kC) {
        double scale = c == kB ? 0.5 : 2.0;
        pixman_transform_t t;
        pixman_transform_init_scale(&t, Fx(scale), Fx(scale));
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    }
    const int tw = static_cast<int>(s.w * kSlantU + s.h * kSlantUy) + 2;
    const int th = static_cast<int>(s.h * kSlantV) + 2;
    std::vector<uint32_t> tiled;
    pixman_image_t *mask = SlantedMask(st.pat, tw, th, &tiled);
    pixman_op_t op = c == kE ? PIXMAN_OP_OVER : PIXMAN_OP_ADD;
    for (auto _ : state) {
        if (c == kB || c == kC) {
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, tmp, 0, 0, 0, 0, 0, 0, s.w, s.h);
            pixman_image_composite32(op, tmp, mask, dst, 0, 0, 0, 0, 0, 0, s.w, s.h);
        } else {
            pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, s.w, s.h);
        }
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    pixman_image_unref(tmp);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

void Memcpy(benchmark::State &state)
{
    const Sizes s = kSizes[state.range(0)];
    std::vector<uint32_t> a = Noise(s.w, s.h, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

#define ZU_CASE(name, c)                                                                   \
    BENCHMARK_CAPTURE(ZuCase, name, c, zu::kRastTopLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(ZuCase, name##_reference, c, zu::kRastReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(PixmanCase, name, c)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

ZU_CASE(a_add_pattern, kA)
ZU_CASE(b_upscale, kB)
ZU_CASE(c_downscale, kC)
ZU_CASE(d_copy, kD)
ZU_CASE(e_blend_pattern, kE)
BENCHMARK(Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixmanBestCase, a_add_pattern, kA)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixmanBestCase, b_upscale, kB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixmanBestCase, c_downscale, kC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixmanBestCase, e_blend_pattern, kE)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
