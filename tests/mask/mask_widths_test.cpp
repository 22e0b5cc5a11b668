// Window widths of the view mask: lookup within the tolerance and collection
// of the distinct widths of the caller's phase lists.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mask/mask_widths.h"

namespace {

TEST(MaskWidths, FindWidthWithinTolerance)
{
    const float table[] = {0.1f, 0.2f, 0.25f, 0.3f, 0.5f};
    struct Case { float value; int32_t count; int32_t index; };
    const Case cases[] = {
        {0.1f, 5, 0},     {0.5f, 5, 4},    {0.25f, 5, 2},
        {0.2009f, 5, 1},  {0.1991f, 5, 1},   // just inside the tolerance
        {0.2015f, 5, -1}, {0.1985f, 5, -1},  // just outside
        {0.0f, 5, -1},    {1.0f, 5, -1},     // beyond both ends
        {0.5f, 4, -1},                       // only the first count entries
        {0.1f, 0, -1},    {0.1f, -3, -1},    // empty tables
    };
    for (const Case &c : cases)
        EXPECT_EQ(zu::FindWidth(c.value, table, c.count), c.index) << c.value << " " << c.count;
}

struct CollectCase {
    const char *what;
    std::vector<std::vector<float>> lists;
    std::vector<float> widths;  // in order of first appearance
};

TEST(MaskWidths, CollectsDistinctClampedNonNegativeWidths)
{
    const float nan = std::nanf("");
    const CollectCase cases[] = {
        {"four equal windows", {{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}}, {0.25f}},
        {"two windows", {{0.0f, 0.3f, 0.5f}}, {0.3f, 0.2f}},
        {"negative width skipped", {{0.6f, 0.4f}}, {}},
        {"clamped below 0", {{-0.5f, 0.2f}}, {0.2f}},
        {"clamped above 1", {{0.9f, 1.7f}}, {0.1f}},
        {"0.25 and 0.2505 are one", {{0.0f, 0.25f, 0.5005f}}, {0.25f}},
        {"0.25 and 0.2515 are two", {{0.0f, 0.25f, 0.5015f}}, {0.25f, 0.2515f}},
        {"NaN skipped", {{0.0f, nan, 0.5f, 0.6f}}, {0.1f}},
        {"across lists", {{0.0f, 0.1f}, {0.5f, 0.6f, 0.9f}}, {0.1f, 0.3f}},
        {"empty window", {{0.4f, 0.4f}}, {0.0f}},
    };
    for (const CollectCase &c : cases) {
        std::vector<uint32_t> counts;
        std::vector<const float *> lists;
        for (const auto &l : c.lists) {
            counts.push_back(static_cast<uint32_t>(l.size() - 1));
            lists.push_back(l.data());
        }
        float widths[8];
        int32_t n = 0;
        EXPECT_EQ(zu::CollectWidths(static_cast<uint32_t>(counts.size()), counts.data(),
                                    lists.data(), widths, 8, &n),
                  zu::WidthCollect::kOk) << c.what;
        ASSERT_EQ(n, static_cast<int32_t>(c.widths.size())) << c.what;
        for (int32_t i = 0; i < n; ++i)
            EXPECT_NEAR(widths[i], c.widths[i], 1e-6) << c.what << " " << i;
    }
}

TEST(MaskWidths, NullListAndCapacity)
{
    const float list[] = {0.0f, 0.1f, 0.3f, 0.6f};
    float widths[4];
    int32_t n = 0;

    // A null list matters only when it has windows.
    const uint32_t counts[] = {0, 1, 2};
    const float *lists[] = {nullptr, list, nullptr};
    EXPECT_EQ(zu::CollectWidths(2, counts, lists, widths, 4, &n), zu::WidthCollect::kOk);
    EXPECT_EQ(n, 1);
    n = 0;
    EXPECT_EQ(zu::CollectWidths(3, counts, lists, widths, 4, &n), zu::WidthCollect::kNullList);

    // Three distinct widths fill a table of two; repeats of a collected width
    // never count against the capacity.
    const uint32_t three[] = {3};
    const float *one[] = {list};
    n = 0;
    EXPECT_EQ(zu::CollectWidths(1, three, one, widths, 2, &n), zu::WidthCollect::kTooMany);
    EXPECT_EQ(n, 2);
    const float repeats[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f};
    const uint32_t four[] = {4};
    const float *rep[] = {repeats};
    n = 0;
    EXPECT_EQ(zu::CollectWidths(1, four, rep, widths, 1, &n), zu::WidthCollect::kOk);
    EXPECT_EQ(n, 1);
}

TEST(MaskWidths, SortAscending)
{
    float widths[] = {0.3f, 0.1f, 0.25f, 0.0f, 0.9f};
    zu::SortWidths(widths, 5);
    const float sorted[] = {0.0f, 0.1f, 0.25f, 0.3f, 0.9f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(widths[i], sorted[i]);
}

}  // namespace
