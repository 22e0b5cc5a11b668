/*
 * Computes how strongly one eye receives each sub-pixel of an interlaced picture, and derives from
 * that the picture it sees and the share of light each view contributes. ForEachSubpixel supplies
 * the weights for all of this: it compares the view a sub-pixel is sent to with the view the eye
 * sees there, and Acceptance turns the difference into a weight. EyePicture averages the picture
 * with these weights, ViewShares infers shares from known flat colours, and LitViews measures them
 * from one-lit pictures, which must all be added before Measure is called. Pictures are indexed by
 * the width and height in Optics, so they must have that size.
 */
#include "simulate.h"

#include <algorithm>
#include <cmath>

namespace zs {
namespace {

// d taken to the nearest whole view sequence: -1/2 to 1/2.
double Wrap(double d)
{
    // View coordinates are cyclic: 0.95 and 0.05 differ by 0.9, which becomes -0.1. Exactly 0.5
    // becomes -0.5.
    return d - std::floor(d + 0.5);
}

// Length common to the intervals a0 to a1 and b0 to b1, or 0 when they are apart.
double Overlap(double a0, double a1, double b0, double b1)
{
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// The sum of two even spreads of widths a and b: a trapezoid, flat over
// |x| <= (wide - narrow) / 2 and falling to 0 at (wide + narrow) / 2.
struct Spread {
    // The order of declaration matters: flat and end are initialised from wide and narrow. Widths
    // 0.3 and 0.1 give flat 0.1 and end 0.2. The wider width must be above 0, which MeasureOptics
    // ensures by refusing kx <= 0.
    double wide, narrow, flat, end;
    Spread(double a, double b)
        : wide(std::max(a, b)), narrow(std::min(a, b)), flat((wide - narrow) / 2),
          end((wide + narrow) / 2) {}

    // The height 1 / wide makes the whole area 1. With widths 0.3 and 0.1 the density is 3.33 up
    // to 0.1 and half that at 0.15.
    double Density(double x) const
    {
        x = std::fabs(x);
        if (x <= flat)
            return 1 / wide;
        // With a narrow width of 0, flat equals end, so the sloping branch is not reached and
        // nothing is divided by 0.
        return x < end ? (end - x) / (wide * narrow) : 0;
    }

    // The share below x.
    double Below(double x) const
    {
        // The spread is symmetric, so only the right half needs formulas.
        if (x < 0)
            return 1 - Below(-x);
        // Testing end before flat also keeps a zero narrow width away from the division below.
        if (x >= end)
            return 1;
        if (x <= flat)
            return 0.5 + x / wide;
        // Antiderivative of end - t, the falling edge's height before scaling. For widths 0.3 and
        // 0.1, Below(0.15) is 0.5 + 0.333 + 0.125 = 0.958.
        auto rising = [&](double t) { return end * t - t * t / 2; };
        return 0.5 + flat / wide + (rising(x) - rising(flat)) / (wide * narrow);
    }
};

// Walks every sub-pixel with its weight for the eye: visit(x, y, c, view
// coordinate, weight).
template <class Visit>
void ForEachSubpixel(const Model &model, const Eye &eye, Visit visit)
{
    const Optics &o = model.optics;
    const EyeField field = SeenViews(o, eye);
    for (unsigned y = 0; y < o.height; ++y) {
        for (unsigned x = 0; x < o.width; ++x) {
            // The seen view is linear in the pixel position, so three numbers replace a ray
            // calculation per pixel. It may run far outside 0 to 1; Wrap brings the difference
            // back.
            const double seen = field.at00 + field.perColumn * x + field.perRow * y;
            for (int c = 0; c < 3; ++c) {
                const double view = SubpixelView(o, x, y, c);
                visit(x, y, c, view, Acceptance(model, Wrap(view - seen)));
            }
        }
    }
}

// Sums of width x height values over the box of (2 * rx + 1) x (2 * ry + 1)
// around each, three interleaved channels, clipped at the edges.
std::vector<float> BoxSums(const std::vector<float> &values, unsigned width, unsigned height,
                           unsigned rx, unsigned ry)
{
    // Two passes, along rows and then down columns, with running sums: each step adds the value
    // entering the box and removes the one leaving it, so the cost does not grow with the radii.
    // The sums are not divided by the box's area, and boxes at the edges hold fewer values.
    std::vector<float> across(values.size()), sums(values.size());
    for (unsigned y = 0; y < height; ++y) {
        const float *row = &values[static_cast<size_t>(y) * width * 3];
        float *out = &across[static_cast<size_t>(y) * width * 3];
        for (int c = 0; c < 3; ++c) {
            double running = 0;
            // x is the box's leading edge and the result belongs to x - rx, so the loop runs rx
            // past the row to finish the last columns. With rx = 1, step 3 adds column 3, drops
            // column 0 and writes column 2.
            for (unsigned x = 0; x < width + rx; ++x) {
                if (x < width)
                    running += row[x * 3 + c];
                if (x >= 2 * rx + 1)
                    running -= row[(x - 2 * rx - 1) * 3 + c];
                if (x >= rx)
                    out[(x - rx) * 3 + c] = static_cast<float>(running);
            }
        }
    }
    const size_t stride = static_cast<size_t>(width) * 3;
    // One running sum per column and channel lets this pass go through memory row by row.
    std::vector<double> running(stride, 0.0);
    for (unsigned y = 0; y < height + ry; ++y) {
        if (y < height)
            for (size_t i = 0; i < stride; ++i)
                running[i] += across[y * stride + i];
        if (y >= 2 * ry + 1)
            for (size_t i = 0; i < stride; ++i)
                running[i] -= across[(y - 2 * ry - 1) * stride + i];
        if (y >= ry)
            for (size_t i = 0; i < stride; ++i)
                sums[(y - ry) * stride + i] = static_cast<float>(running[i]);
    }
    return sums;
}

} // namespace

// Without blur this is the spread's density at d; with blur it is the mean density over a window
// of width blur centred on d. A window covering the whole spread gives 1 / blur. The blur must be
// in the unit of d, whole view sequences.
double Acceptance(const Model &model, double d)
{
    const Spread spread(model.optics.lightAcross, model.optics.lightDown);
    if (model.blur <= 0)
        return spread.Density(d);
    return (spread.Below(d + model.blur / 2) - spread.Below(d - model.blur / 2)) / model.blur;
}

zutool::Picture EyePicture(const Model &model, const Eye &eye, const zutool::Picture &picture)
{
    const Optics &o = model.optics;
    const size_t n = static_cast<size_t>(o.width) * o.height * 3;
    std::vector<float> light(n), weight(n);
    ForEachSubpixel(model, eye, [&](unsigned x, unsigned y, int c, double, double w) {
        const size_t pixel = static_cast<size_t>(y) * o.width + x;
        weight[pixel * 3 + c] = static_cast<float>(w);
        // Light and weight are kept apart so that both can be summed over the same box before
        // dividing; the ratio is then a weighted mean that clipped edges and uneven weights do not
        // darken.
        light[pixel * 3 + c] = static_cast<float>(w * picture.rgba[pixel * 4 + c]);
    });
    // About one period along a row, and as many rows as the slant needs for
    // the sub-pixels of one colour to reach every phase of it.
    const unsigned rx = std::max(1u, static_cast<unsigned>(std::lround(0.5 / o.kx)));
    // The number of rows over which the phase shifts as much as over one column. A ratio of 3
    // gives ry = 1, a box 3 rows high; without slant the box is a single row. The cap of 8 limits
    // it to 17 rows.
    const double rowsPerColumn = o.ky == 0 ? 0 : o.kx / std::fabs(o.ky);
    const unsigned ry = static_cast<unsigned>(
        std::min(8.0, std::ceil(std::max(0.0, rowsPerColumn - 1) / 2)));
    std::vector<float> lightSums = BoxSums(light, o.width, o.height, rx, ry);
    std::vector<float> weightSums = BoxSums(weight, o.width, o.height, rx, ry);
    zutool::Picture seen;
    seen.width = o.width;
    seen.height = o.height;
    seen.rgba.assign(n / 3 * 4, 255);
    for (size_t i = 0; i < n; ++i) {
        // Where practically no weight reaches the eye the result is black, not a quotient of
        // rounding remainders.
        double v = weightSums[i] > 1e-6f ? lightSums[i] / weightSums[i] : 0;
        seen.rgba[i / 3 * 4 + i % 3] =
            static_cast<unsigned char>(std::lround(std::min(255.0, std::max(0.0, v))));
    }
    return seen;
}

zutool::Picture Strip(const std::vector<zutool::Picture> &pictures, unsigned thumbWidth)
{
    const unsigned gap = 2;
    zutool::Picture strip;
    // Besides having no first picture to measure, an empty list would make the unsigned width
    // below wrap around.
    if (pictures.empty())
        return strip;
    const zutool::Picture &first = pictures[0];
    // Thumbnails are never wider than the first picture, whose proportions set the height for the
    // whole strip: 1920 x 1080 at 192 gives 192 x 108.
    const unsigned tw = std::min(thumbWidth, first.width);
    const unsigned th = std::max(1u, static_cast<unsigned>(
                                         std::lround(double(first.height) * tw / first.width)));
    strip.width = static_cast<unsigned>(pictures.size()) * (tw + gap) - gap;
    strip.height = th;
    strip.rgba.assign(static_cast<size_t>(strip.width) * th * 4, 0);
    for (size_t k = 0; k < pictures.size(); ++k) {
        const zutool::Picture &p = pictures[k];
        for (unsigned ty = 0; ty < th; ++ty) {
            // Each thumbnail pixel averages the block of source pixels it covers; the max keeps at
            // least one row in the block, so the count is never 0.
            const unsigned y0 = ty * p.height / th, y1 = std::max(y0 + 1, (ty + 1) * p.height / th);
            for (unsigned tx = 0; tx < tw; ++tx) {
                const unsigned x0 = tx * p.width / tw, x1 = std::max(x0 + 1, (tx + 1) * p.width / tw);
                double sum[3] = {0, 0, 0};
                for (unsigned y = y0; y < y1; ++y)
                    for (unsigned x = x0; x < x1; ++x)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += p.rgba[(static_cast<size_t>(y) * p.width + x) * 4 + c];
                const double count = double(y1 - y0) * (x1 - x0);
                unsigned char *out =
                    &strip.rgba[(static_cast<size_t>(ty) * strip.width + k * (tw + gap) + tx) * 4];
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<unsigned char>(std::lround(sum[c] / count));
            }
        }
    }
    return strip;
}

namespace {

// Shares from the light per view, in total and per band.
Shares SharesOf(const std::vector<double> &total, const std::vector<std::vector<double>> &bands)
{
    Shares shares;
    double sum = 0;
    for (double v : total)
        sum += v;
    // Shares add up to 1, or are all 0 when no light arrived.
    shares.total.resize(total.size());
    for (size_t k = 0; k < total.size(); ++k)
        shares.total[k] = sum > 0 ? total[k] / sum : 0;
    for (const std::vector<double> &band : bands) {
        double bandSum = 0;
        for (double v : band)
            bandSum += v;
        // On a tie the lowest view wins, so a dark band reports view 1 with share 0.
        size_t best = std::max_element(band.begin(), band.end()) - band.begin();
        shares.bandView.push_back(static_cast<unsigned>(best) + 1);
        shares.bandShare.push_back(bandSum > 0 ? band[best] / bandSum : 0);
    }
    return shares;
}

} // namespace

LitViews::LitViews(unsigned views, unsigned width, unsigned height)
    : views_(views), lit_(static_cast<size_t>(width) * height * 3, Lit{})
{
}

void LitViews::Add(unsigned k, const zutool::Picture &picture)
{
    // k counts from 0 and must be below views, because Measure uses it as an index. Each sub-pixel
    // keeps only its kLitPerSubpixel brightest lights, and a value of 0 marks a free slot.
    const unsigned char *rgba = picture.rgba.data();
    for (size_t i = 0; i < lit_.size(); ++i) {
        const unsigned char value = rgba[i / 3 * 4 + i % 3];
        if (value == 0)
            continue;
        // The sub-pixel's lights, brightest first.
        Lit &l = lit_[i];
        // The list is already full, so either the new light or the dimmest stored one is lost.
        if (l.value[kLitPerSubpixel - 1] != 0)
            dropped_ = true;
        unsigned slot = kLitPerSubpixel - 1;
        // Dimmer entries move back one slot until the place is found: 200 and 90 joined by 120
        // become 200, 120, 90 if there is room. Equal values keep the order in which they were
        // added.
        while (slot > 0 && l.value[slot - 1] < value) {
            l.value[slot] = l.value[slot - 1];
            l.view[slot] = l.view[slot - 1];
            --slot;
        }
        // Fails only when the list is full and the new light is no brighter than its last entry.
        if (l.value[slot] < value) {
            l.value[slot] = value;
            l.view[slot] = static_cast<unsigned short>(k);
        }
    }
}

Shares LitViews::Measure(const Model &model, const Eye &eye) const
{
    const Optics &o = model.optics;
    std::vector<double> total(views_, 0.0);
    std::vector<std::vector<double>> bands(kBands, std::vector<double>(views_, 0.0));
    double weights = 0;
    ForEachSubpixel(model, eye, [&](unsigned x, unsigned y, int c, double, double w) {
        if (w <= 0)
            return;
        // Dark sub-pixels count here too, so brightness is the mean level over everything the eye
        // accepts, with 255 at every sub-pixel giving 1.
        weights += w;
        const Lit &l = lit_[(static_cast<size_t>(y) * o.width + x) * 3 + c];
        // Bands are upright strips of the screen; x is below width, so the index stays below
        // kBands.
        std::vector<double> &band = bands[static_cast<size_t>(x) * kBands / o.width];
        for (unsigned j = 0; j < kLitPerSubpixel && l.value[j] != 0; ++j) {
            total[l.view[j]] += w * l.value[j];
            band[l.view[j]] += w * l.value[j];
        }
    });
    Shares shares = SharesOf(total, bands);
    double light = 0;
    for (double v : total)
        light += v;
    shares.brightness = weights > 0 ? light / (weights * 255) : 0;
    return shares;
}

// Treats each sub-pixel as a mix of its own view's colour and that of the nearer neighbour, and
// credits its weight to the two in that proportion. The weight is not scaled by the colour's
// brightness, unlike in Measure. colours needs one entry per view and at least one.
Shares ViewShares(const Model &model, const Eye &eye, const zutool::Picture &picture,
                  const std::vector<std::array<unsigned char, 3>> &colours)
{
    const Optics &o = model.optics;
    const unsigned views = static_cast<unsigned>(colours.size());
    const double half = o.footprint / 2;
    std::vector<double> total(views, 0.0);
    std::vector<std::vector<double>> bands(kBands, std::vector<double>(views, 0.0));
    ForEachSubpixel(model, eye, [&](unsigned x, unsigned y, int c, double view, double w) {
        if (w <= 0)
            return;
        const double scaled = view * views;
        // Rounding can make the view coordinate exactly 1, which would otherwise index one past
        // the last view.
        const unsigned own = std::min(views - 1, static_cast<unsigned>(scaled));
        const double within = scaled - own;
        // Neighbours are cyclic: the last view borders on the first.
        const unsigned next = within >= 0.5 ? (own + 1) % views : (own + views - 1) % views;
        const double a = colours[own][c], b = colours[next][c];
        const double value = picture.rgba[(static_cast<size_t>(y) * o.width + x) * 4 + c];
        double t;
        if (std::fabs(a - b) >= 16) {
            // Solves value = t * a + (1 - t) * b: with a = 200, b = 40 and value 160, t is 0.75.
            // Closer colours are left to the geometry, because a single 8-bit step would then
            // shift t by more than 1/16.
            t = std::min(1.0, std::max(0.0, (value - b) / (a - b)));
        } else {
            const double from = double(own) / views, to = double(own + 1) / views;
            // The part of the sub-pixel's footprint inside its own window. With 4 views, view 0.45
            // and footprint 0.2, the span 0.35 to 0.55 shares 0.15 with 0.25 to 0.5, so t is 0.75.
            t = Overlap(view - half, view + half, from, to) / o.footprint;
        }
        std::vector<double> &band = bands[static_cast<size_t>(x) * kBands / o.width];
        total[own] += w * t;
        total[next] += w * (1 - t);
        band[own] += w * t;
        band[next] += w * (1 - t);
    });
    return SharesOf(total, bands);
}

} // namespace zs
