// A source quadrilateral with a non-finite corner has no defined mapping for
// the rows it touches: nothing may be drawn outside the destination's
// quadrilateral because of it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ZuSdk.h"

namespace {

// Puts each non-finite pair in each source corner in turn, keeping the other three finite, and
// checks that the background survives.
TEST(RastQuadNonFinite, SourceCornersNeverWidenTheDestinationSpans)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Corners run top left, top right, bottom left, bottom right, covering columns 25 to 27 and
    // rows 11 to 33.
    const float dstQuad[8] = {25, 11, 28, 11, 25, 34, 28, 34};
    const float corners[][2] = {{-15900.9f, inf}, {inf, 3.0f}, {-inf, -inf}, {nan, 2.0f}};
    std::vector<unsigned char> source(8 * 8 * 4, 0xFF);

    for (const auto &corner : corners) {
        for (int which = 0; which < 4; ++which) {
            float srcQuad[8] = {0, 0, 8, 0, 0, 8, 8, 8};
            srcQuad[2 * which] = corner[0];
            srcQuad[2 * which + 1] = corner[1];
            // The background is all zero and the source all 0xFF, so a stray source pixel shows as
            // a non-zero byte.
            std::vector<unsigned char> dst(40 * 40 * 4, 0);
            ZuRastQuad(40, 40, PxfBgra32, dst.data(), 40 * 4, dstQuad, 8, 8, PxfBgra32,
                       source.data(), 8 * 4, srcQuad, 0, 0, 0, nullptr, 0, nullptr, 0);
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 40; ++x) {
                    // Pixels inside the quadrilateral are skipped, since their value is undefined
                    // here; the test makes no claim about them.
                    if (x >= 25 && x < 28 && y >= 11 && y < 34)
                        continue;
                    const unsigned char *p = &dst[(y * 40 + x) * 4];
                    ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0)
                        << "pixel " << x << "," << y << " written; corner " << which << " = ("
                        << corner[0] << ", " << corner[1] << ")";
                }
            }
        }
    }
}

}  // namespace
