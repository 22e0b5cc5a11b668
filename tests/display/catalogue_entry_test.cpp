// The text form of the configured displays: parsing "ZuSdk\DisplayDev"
// against a table of types, and writing it back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/catalogue_test_fixture.h"
#include "display/display_entry.h"

namespace {

// Types by number: 1 "A", 2 "B", 3 and 4 both "Twin"; entry 0 unused.
struct Types {
    DisplayType table[5];
    Types()
    {
        table[0] = MakeType("unused", 0);
        table[1] = MakeType("A", 1);
        table[2] = MakeType("B", 2);
        table[3] = MakeType("Twin", 3);
        table[4] = MakeType("Twin", 4);
    }
};

TEST(DisplayEntries, ParsedAgainstTheInstalledNames)
{
    const Types types;
    const unsigned int centeringA = (0x40000001u + 1) & ~1u;
    struct Case {
        const char *text;
        uint32_t count;
        zu::DisplayEntry first;   // checked when count > 0
    };
    const Case cases[] = {
        {"\"A\" 700 0 -1 0", 1, {1, -1, 0, 700, centeringA}},
        {"\"A\" 700 5 0 0", 1, {1, 0, 0, 700, 4}},
        {"\"B\" 0 0 3 4", 1, {2, 3, 4, 702, (0x40000001u + 2) & ~1u}},
        // Tokens need no separators: a sign starts a new number.
        {"\t\n\"A\"700+9-1-2", 1, {1, -1, -2, 700, 8}},
        {"\"A\" +7 1 +2 -3 \"B\" 1 1 1 1", 2, {1, 2, -3, 7, 0}},
        // Out-of-range numbers saturate on every system.
        {"\"A\" 99999999999 2 -99999999999 99999999999", 1,
         {1, -2147483647 - 1, 2147483647, 4294967295u, 2}},
        // Parsing stops at a name that matches no type, or several.
        {"\"A\" 1 2 3 4 \"Nope\" 1 2 3 4 \"A\" 1 2 3 4", 1, {1, 3, 4, 1, 2}},
        {"\"Twin\" 1 2 3 4", 0, {}},
        {"\"a\" 1 2 3 4", 0, {}},          // names compare case-sensitively
        // A malformed entry is not counted.
        {"\"A\" 700 x 0 0", 0, {}},
        {"\"A\" 700 -5 0 0", 0, {}},        // unsigned numbers take no minus
        {"\"A\" 700 0 0", 0, {}},
        {"\"A\" 1 2 3 4 \"B\" 1 2", 1, {1, 3, 4, 1, 2}},
        {"\"A\" 1 2 3 4 junk", 1, {1, 3, 4, 1, 2}},
        {"\"A 1 2 3 4", 0, {}},             // no closing quote
        {"A 1 2 3 4", 0, {}},
        {"", 0, {}},
        {" ", 0, {}},
    };
    for (const Case &c : cases) {
        zu::DisplayEntry entries[zu::kEntrySlots] = {};
        ASSERT_EQ(zu::ParseDisplayEntries(c.text, types.table, 4, entries), c.count) << c.text;
        if (c.count == 0)
            continue;
        EXPECT_EQ(entries[0].type, c.first.type) << c.text;
        EXPECT_EQ(entries[0].desktopX, c.first.desktopX) << c.text;
        EXPECT_EQ(entries[0].desktopY, c.first.desktopY) << c.text;
        EXPECT_EQ(entries[0].viewDistance, c.first.viewDistance) << c.text;
        EXPECT_EQ(entries[0].centering, c.first.centering) << c.text;
    }
}

TEST(DisplayEntries, NamesBeyondSixtyCharactersAndEntriesBeyondSixteenAreRefused)
{
    Types types;
    std::string sixty(60, 'L');
    std::strcpy(types.table[2].name, sixty.c_str());
    zu::DisplayEntry entries[zu::kEntrySlots];
    EXPECT_EQ(zu::ParseDisplayEntries(("\"" + sixty + "\" 1 2 3 4").c_str(), types.table, 2,
                                      entries),
              1u);
    EXPECT_EQ(zu::ParseDisplayEntries(("\"" + sixty + "L\" 1 2 3 4").c_str(), types.table, 2,
                                      entries),
              0u);

    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += "\"A\" " + std::to_string(i + 2) + " 0 0 0 ";
    EXPECT_EQ(zu::ParseDisplayEntries(seventeen.c_str(), types.table, 2, entries), 16u);
    EXPECT_EQ(entries[15].viewDistance, 17u);
    // Without installed types nothing is accepted.
    EXPECT_EQ(zu::ParseDisplayEntries("\"A\" 1 2 3 4", types.table, 0, entries), 0u);
}

TEST(DisplayEntries, WrittenTextParsesBackToTheSameEntries)
{
    const Types types;
    const uint32_t numbers[] = {2, 1};
    const DisplayUsage usages[] = {{-1, -1, 650, 0}, {-2147483647 - 1, 2147483647, 1, 6}};
    char text[zu::kEntryTextSize];
    ASSERT_EQ(zu::FormatDisplayEntries(2, numbers, usages, types.table, 4, text, sizeof text), 0u);
    EXPECT_STREQ(text, "\"B\" 650 0 -1 -1 \"A\" 1 6 -2147483648 2147483647");
    zu::DisplayEntry entries[zu::kEntrySlots];
    ASSERT_EQ(zu::ParseDisplayEntries(text, types.table, 4, entries), 2u);
    EXPECT_EQ(entries[1].desktopX, -2147483647 - 1);
    EXPECT_EQ(entries[1].desktopY, 2147483647);
    EXPECT_EQ(entries[1].viewDistance, 1u);
    EXPECT_EQ(entries[1].centering, 6u);

    ASSERT_EQ(zu::FormatDisplayEntries(0, nullptr, nullptr, types.table, 4, text, sizeof text), 0u);
    EXPECT_STREQ(text, " ");
    // An entry, its trailing space and the terminator must fit: 13 bytes.
    const uint32_t one[] = {1};
    const DisplayUsage small[] = {{0, 0, 1, 2}};   // "\"A\" 1 2 0 0" is 11 characters
    EXPECT_EQ(zu::FormatDisplayEntries(1, one, small, types.table, 4, text, 12), 2u);
    EXPECT_EQ(zu::FormatDisplayEntries(1, one, small, types.table, 4, text, 13), 0u);
    EXPECT_STREQ(text, "\"A\" 1 2 0 0");
}

}  // namespace
