// The usage for a tracked eye, checked through zusim's model of the optics:
// the display's own usage is taken as the truth (an eye straight in front of
// the screen's centre at that distance sees the middle view), and the
// content the eye receives under the new usage is worked out from the rays
// through the lenses, not from the arithmetic under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <ZuSdk.h>

#include "eye_usage.h"
#include "optics.h"

namespace {

double Wrap(double d)
{
    return d - std::floor(d + 0.5);
}

struct Case {
    const char *display;
    double x, y, z;
};

// Which view coordinate the eye receives at pixel (x, y) (green), the
// middle of the sequence being 0.5: what it sees of the true optics, moved
// by how much the new mask's coordinate there differs from the true one.
double Received(const zs::Optics &truth, const zs::Optics &shown, const zs::EyeField &field,
                unsigned x, unsigned y)
{
    const double seen = field.at00 + field.perColumn * x + field.perRow * y;
    return seen + Wrap(zs::SubpixelView(shown, x, y, 1) - zs::SubpixelView(truth, x, y, 1));
}

TEST(EyeUsage, EyeSeesTheMiddleViewEverywhere)
{
    const Case cases[] = {
        {"default-lenticular-24in-1080p", 0, 0, 900},    // straight ahead, further away
        {"default-lenticular-24in-1080p", 85, 0, 0},     // sideways at the display's distance
        {"default-lenticular-24in-1080p", -140, 0, 520}, // sideways and nearer
        {"rear-barrier-15in-1200p", 60, 0, 750},         // a mirrored phase (negative gap)
        {"lenticular-32in-2160p", -30, 0, 1400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.display) + " eye " + std::to_string(c.x) + ", " +
                     std::to_string(c.z));
        DisplayType type;
        const std::string path = std::string(ZU_SAMPLES) + "/" + c.display + ".zudis";
        ASSERT_EQ(ZuDis2Load(&type, path.c_str()), 1);
        DisplayUsage usage = {-1, -1, 0, 0};
        ZuHandle *handle = ZuDis2NewT(&type, &usage);
        ASSERT_NE(handle, nullptr);
        ZuDis2Used(handle, &usage);

        std::string error;
        zutool::EyeReference reference;
        zs::Optics truth, shown;
        ASSERT_TRUE(zutool::MeasureEyeReference(handle, &reference, &error)) << error;
        ASSERT_TRUE(zs::MeasureOptics(handle, type, 0, &truth, &error)) << error;

        zutool::EyePosition eye;
        eye.x = c.x;
        eye.y = c.y;
        eye.z = c.z != 0 ? c.z : usage.viewDistance;
        DisplayUsage next = usage;
        ASSERT_TRUE(zutool::EyeUsage(reference, eye, &next));
        EXPECT_EQ(next.viewDistance, static_cast<unsigned>(eye.z));
        EXPECT_EQ(next.desktopX, usage.desktopX);
        ASSERT_EQ(ZuDis2Uset(handle, &next), 1);
        ASSERT_TRUE(zs::MeasureOptics(handle, type, 0, &shown, &error)) << error;

        zs::Eye model;
        model.x = eye.x;
        model.distance = eye.z;
        const zs::EyeField field = zs::SeenViews(truth, model);
        // The pixel straight ahead of the eye, and the picture's corners.
        const double pixelsPerMm = type.resolutionX / type.activeWidth;
        const long ahead = std::lround(truth.width / 2.0 + eye.x * pixelsPerMm);
        const unsigned aheadX = static_cast<unsigned>(
            std::min<long>(truth.width - 1, std::max<long>(0, ahead)));
        const unsigned points[5][2] = {{aheadX, truth.height / 2},
                                       {0, 0},
                                       {truth.width - 1, 0},
                                       {0, truth.height - 1},
                                       {truth.width - 1, truth.height - 1}};
        for (const auto &p : points) {
            SCOPED_TRACE("pixel " + std::to_string(p[0]) + ", " + std::to_string(p[1]));
            EXPECT_NEAR(Wrap(Received(truth, shown, field, p[0], p[1]) - 0.5), 0.0, 0.01);
        }
        ZuHandleDel(handle);
    }
}

// The usage itself, for the display at its own usage, straight ahead: the
// distance and centering it already has.
TEST(EyeUsage, StraightAheadAtTheReferenceKeepsTheUsage)
{
    DisplayType type;
    const std::string path = std::string(ZU_SAMPLES) + "/default-lenticular-24in-1080p.zudis";
    ASSERT_EQ(ZuDis2Load(&type, path.c_str()), 1);
    DisplayUsage usage = {10, 20, 0, 0};
    ZuHandle *handle = ZuDis2NewT(&type, &usage);
    ASSERT_NE(handle, nullptr);
    ZuDis2Used(handle, &usage);
    zutool::EyeReference reference;
    std::string error;
    ASSERT_TRUE(zutool::MeasureEyeReference(handle, &reference, &error)) << error;
    zutool::EyePosition eye;
    eye.z = usage.viewDistance;
    DisplayUsage next = {};
    ASSERT_TRUE(zutool::EyeUsage(reference, eye, &next));
    EXPECT_EQ(next.viewDistance, usage.viewDistance);
    EXPECT_LE(std::abs(static_cast<int>(next.centering - usage.centering)), 2);
    // An eye behind or on the screen gives no usage.
    for (double z : {0.0, 2.0, -500.0, std::nan("")}) {
        eye.z = z;
        EXPECT_FALSE(zutool::EyeUsage(reference, eye, &next)) << z;
    }
    ZuHandleDel(handle);
}

} // namespace
