/*
 * Draws the built-in test views pixel by pixel. MakeTestView picks the kind: one-lit views are
 * just a flat picture, while numbered and striped views start from Flat and paint over it. Hue
 * gives a view its colour from index / count, so the same view has the same colour in both kinds.
 * The code expects index below count, and a width and height of at least 1.
 */
#include "test_views.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace zi {
namespace {

// Digits 0 to 9 in a 3 x 5 grid, one row of three bits per entry, top first.
const unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// A fully saturated colour at hue h (0 to 1), as 8-bit values.
void Hue(double h, unsigned char rgb[3])
{
    // The wheel is 6 units round, with the channel peaks at 0, 2 and 4.
    double x = h * 6.0;
    for (int c = 0; c < 3; ++c) {
        // Red peaks at 0, green at 1/3, blue at 2/3 of the wheel.
        double d = std::fabs(std::fmod(x - 2.0 * c + 9.0, 6.0) - 3.0);
        double v = std::min(1.0, std::max(0.0, 2.0 - d));
        rgb[c] = static_cast<unsigned char>(40.0 + 200.0 * v + 0.5);
    }
}

// A picture of one flat colour.
zutool::Picture Flat(unsigned width, unsigned height, const unsigned char rgb[3])
{
    zutool::Picture picture;
    picture.width = width;
    picture.height = height;
    const size_t row = static_cast<size_t>(width) * 4;
    picture.rgba.resize(row * height);
    for (size_t i = 0; i < row; i += 4) {
        picture.rgba[i] = rgb[0];
        picture.rgba[i + 1] = rgb[1];
        picture.rgba[i + 2] = rgb[2];
        picture.rgba[i + 3] = 255;
    }
    // Only row 0 is filled pixel by pixel; the others are copies of it.
    for (unsigned y = 1; y < height; ++y)
        std::memcpy(&picture.rgba[row * y], picture.rgba.data(), row);
    return picture;
}

zutool::Picture Numbered(unsigned index, unsigned count, unsigned width, unsigned height)
{
    unsigned char background[3];
    Hue(static_cast<double>(index) / count, background);
    zutool::Picture picture = Flat(width, height, background);
    // Weights red, green and blue 3:6:1. The red 240, 40, 40 gives 100 and gets light ink; the
    // cyan 40, 240, 240 gives 180 and gets dark ink.
    unsigned luma = (background[0] * 3u + background[1] * 6u + background[2]) / 10u;
    unsigned char ink = luma > 128 ? 20 : 235;

    std::string number = std::to_string(index + 1);
    // Each digit cell is 3 x 5 blocks plus one block of space.
    unsigned columns = static_cast<unsigned>(number.size()) * 4 - 1;
    // The number may take two thirds of the width and half the height. One digit on 1920 x 1080
    // allows 426 across and 108 down, so a block is 108 pixels. At least 1 is needed because the
    // loop divides by it.
    unsigned block = std::max(1u, std::min(width * 2 / 3 / columns, height / 2 / 5));
    // The inner min keeps the unsigned subtraction from wrapping when the picture is smaller than
    // the number.
    unsigned left = (width - std::min(width, columns * block)) / 2;
    unsigned top = (height - std::min(height, 5 * block)) / 2;

    const unsigned bottom = std::min(height, top + 5 * block);
    const unsigned right = std::min(width, left + columns * block);
    for (unsigned y = top; y < bottom; ++y) {
        for (unsigned x = left; x < right; ++x) {
            unsigned bx = (x - left) / block, by = (y - top) / block;
            unsigned digit = bx / 4, dx = bx % 4;
            // Block column 3 of each cell is the gap between digits. The leftmost column is bit 2
            // of the row, hence the shift by 2 - dx.
            if (by < 5 && digit < number.size() && dx < 3 &&
                ((kDigits[number[digit] - '0'][by] >> (2 - dx)) & 1u)) {
                unsigned char *p = &picture.rgba[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = p[1] = p[2] = ink;
            }
        }
    }
    return picture;
}

zutool::Picture Striped(unsigned index, unsigned count, unsigned width, unsigned height)
{
    const unsigned char black[3] = {0, 0, 0};
    zutool::Picture picture = Flat(width, height, black);
    unsigned char colour[3];
    Hue(static_cast<double>(index) / count, colour);
    // Stripe i covers the columns from i * width / count up to the next.
    size_t left = static_cast<size_t>(index) * width / count;
    // Computed like the left edge of the next stripe, so stripes meet without gap or overlap:
    // width 10 with 3 views gives 0 to 3, 3 to 6 and 6 to 10.
    size_t right = static_cast<size_t>(index + 1) * width / count;
    for (unsigned y = 0; y < height; ++y)
        for (size_t x = left; x < right; ++x)
            std::memcpy(&picture.rgba[(static_cast<size_t>(y) * width + x) * 4], colour, 3);
    return picture;
}

} // namespace

zutool::Picture MakeTestView(const TestViews &kind, unsigned index, unsigned width,
                             unsigned height)
{
    switch (kind.kind) {
    case TestViews::kOneLit: {
        // lit counts from 1 and index from 0.
        const unsigned char level = index + 1 == kind.lit ? 255 : 0;
        const unsigned char rgb[3] = {level, level, level};
        return Flat(width, height, rgb);
    }
    case TestViews::kStripes:
        return Striped(index, kind.count, width, height);
    default:
        return Numbered(index, kind.count, width, height);
    }
}

} // namespace zi
