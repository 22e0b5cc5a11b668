// Latin-1 collation keys, conversions and comparisons.
#include <gtest/gtest.h>

#include <cstring>

#include "ZuSdk.h"

namespace {

// The collation keys, written out independently of the code that builds them.
const unsigned char kExpectedKeys[256] = {
    /* 00 */ 0x00, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A,
    /* 10 */ 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA,
    /* 20 */ 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
    /* 30 */ 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
    /* 40 */ 0x17, 0x4F, 0x57, 0x58, 0x5A, 0x5E, 0x63, 0x64, 0x65, 0x66, 0x6B, 0x6C, 0x6D, 0x6E, 0x70, 0x72,
    /* 50 */ 0x79, 0x7B, 0x7C, 0x7D, 0x7F, 0x80, 0x85, 0x86, 0x87, 0x88, 0x8B, 0x18, 0x19, 0x1A, 0x1B, 0x1C,
    /* 60 */ 0x1D, 0x4F, 0x57, 0x58, 0x5A, 0x5E, 0x63, 0x64, 0x65, 0x66, 0x6B, 0x6C, 0x6D, 0x6E, 0x70, 0x72,
    /* 70 */ 0x79, 0x7B, 0x7C, 0x7D, 0x7F, 0x80, 0x85, 0x86, 0x87, 0x88, 0x8B, 0x1E, 0x1F, 0x20, 0x21, 0xAB,
    /* 80 */ 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB,
    /* 90 */ 0xBC, 0x22, 0x23, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
    /* A0 */ 0xCA, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
    /* B0 */ 0x33, 0x34, 0x35, 0x36, 0x37, 0x6F, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3E, 0x3F, 0x40, 0x41, 0x42,
    /* C0 */ 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x59, 0x5F, 0x60, 0x61, 0x62, 0x67, 0x68, 0x69, 0x6A,
    /* D0 */ 0x5B, 0x71, 0x73, 0x74, 0x75, 0x76, 0x77, 0x43, 0x78, 0x81, 0x82, 0x83, 0x84, 0x89, 0x7A, 0x7E,
    /* E0 */ 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x59, 0x5F, 0x60, 0x61, 0x62, 0x67, 0x68, 0x69, 0x6A,
    /* F0 */ 0x5B, 0x71, 0x73, 0x74, 0x75, 0x76, 0x77, 0x44, 0x78, 0x81, 0x82, 0x83, 0x84, 0x89, 0x7A, 0x8A,
};

TEST(Latin1, EveryCharacterHasItsCollationKey)
{
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(Lat1LoLexic(static_cast<unsigned char>(code)), kExpectedKeys[code])
            << "character 0x" << std::hex << code;
}

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(Latin1, CompareOrdersByCollation)
{
    struct Case { const char *a, *b; int sign; };
    const Case cases[] = {
        {"Apfel", "apfel", 0},               // case is ignored
        {"\xC4pfel", "\xE4PFEL", 0},         // also for accented letters
        {"\xC4pfel", "Apfel", 1},            // Ä directly behind A ...
        {"\xC4pfel", "B\xE4r", -1},          // ... and before B
        {"10", "!x", 1},                     // punctuation before digits
        {"10", "a", -1},                     // digits before letters
        {"abc", "abcd", -1},                 // a shorter prefix sorts first
        {"", "", 0},
        {"\x01", "z", 1},                    // control characters after letters
        {"\x01", "\xFF", 1},
        {"\x7F", "\x1F", 1},                 // 0x7F..0xA0 after the controls
        {"\xA0", "\x9F", 1},                 // the no-break space last of all
        {"\x91", "~", 1},                    // quotation marks behind ASCII punctuation
        {"\xBF", "0", -1},                   // Latin-1 symbols before digits
        {"\xB5", "n", -1},                   // µ is a letter between M and N
        {"\xB5", "m", 1},
        {"\xDF", "s", 1},                    // ß behind S, before T
        {"\xDF", "t", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
        EXPECT_EQ(Sign(Lat1Compare(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(Lat1Compare(c.b, c.a)), -c.sign);
        // Lat1UnEqual agrees with the comparison on equality.
        EXPECT_EQ(Lat1UnEqual(c.a, c.b) == nullptr, c.sign == 0);
    }
}

TEST(Latin1, CompareReturnsTheKeyDifferenceAtTheFirstDifference)
{
    EXPECT_EQ(Lat1Compare("ab", "aB"), 0);
    EXPECT_EQ(Lat1Compare("xa", "xb"), 0x4F - 0x57);
    EXPECT_EQ(Lat1Compare("x\xA0", "x"), 0xCA);        // against the terminator
    EXPECT_EQ(Lat1Compare("x", "x\xA0"), -0xCA);
    EXPECT_EQ(Lat1Compare("az", "by"), 0x4F - 0x57);   // later characters do not count
}

TEST(Latin1, UnEqualPointsAtTheFirstDifferenceInA)
{
    const char shorter[] = "abc";
    const char longer[] = "abcd";
    EXPECT_EQ(Lat1UnEqual(shorter, longer), shorter + 3);  // its terminator
    EXPECT_EQ(Lat1UnEqual(longer, shorter), longer + 3);
    const char mixed[] = "Screen 2";
    EXPECT_EQ(Lat1UnEqual(mixed, "SCREEN 1"), mixed + 7);
    EXPECT_EQ(Lat1UnEqual(mixed, "sCrEeN 2"), nullptr);
    EXPECT_EQ(Lat1UnEqual("", ""), nullptr);
}

TEST(Latin1, EqStartReturnsThePositionBehindThePrefix)
{
    const char text[] = "Screen 1";
    EXPECT_EQ(Lat1EqStart(text, "screen"), text + 6);  // the blank
    EXPECT_EQ(Lat1EqStart(text, ""), text);
    EXPECT_EQ(Lat1EqStart(text, "SCREEN 1"), text + 8);
    EXPECT_EQ(Lat1EqStart(text, "Screen 12"), nullptr);  // prefix longer than text
    EXPECT_EQ(Lat1EqStart(text, "Scream"), nullptr);
    EXPECT_EQ(Lat1EqStart("", "a"), nullptr);
}

TEST(Latin1, WideningZeroExtendsEveryByte)
{
    char text[256];
    for (int i = 0; i < 255; ++i)
        text[i] = static_cast<char>(i + 1);
    text[255] = '\0';
    ZuWChar wide[256];
    std::memset(wide, 0xAB, sizeof wide);
    EXPECT_EQ(Lat1IntoUnic(wide, text), wide);
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(static_cast<unsigned>(wide[i]), static_cast<unsigned>(i + 1)) << i;
    EXPECT_EQ(wide[255], 0);

    // and back again, unchanged
    char back[256];
    std::memset(back, 0x55, sizeof back);
    EXPECT_EQ(Lat1FromUnic(back, wide), back);
    EXPECT_EQ(std::memcmp(back, text, sizeof text), 0);
}

TEST(Latin1, NarrowingAUnitAbove0xFFStillCopiesEverythingAndFails)
{
    const ZuWChar wide[] = {'a', 0x100, 'b', 0x1E4, 'c', 0};
    char narrow[8];
    std::memset(narrow, 0x55, sizeof narrow);
    EXPECT_EQ(Lat1FromUnic(narrow, wide), nullptr);
    const char expected[6] = {'a', '\0', 'b', '\xE4', 'c', '\0'};
    EXPECT_EQ(std::memcmp(narrow, expected, sizeof expected), 0);
    EXPECT_EQ(narrow[6], 0x55);  // nothing written behind the terminator

    const ZuWChar empty[] = {0};
    EXPECT_EQ(Lat1FromUnic(narrow, empty), narrow);
    EXPECT_EQ(narrow[0], '\0');
}

}  // namespace
