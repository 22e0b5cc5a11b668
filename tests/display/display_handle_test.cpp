// Display handles: creation from the catalogue and from a caller's record,
// the usage queries and updates, and the viewing geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "ZuSdk.h"
#include "display/catalogue_test_fixture.h"
#include "display/display_handle.h"

namespace {

// The trace holds a failed check with this code, line and result.
void ExpectCheck(unsigned int code, int line, int result)
{
    char expected[64];
    // The number is padded to four digits, so check 256 is looked for as "AT 0256: check 1
    // failed". The text is searched for anywhere in the trace, so other entries may stand beside
    // it; callers reset the trace between failures to keep an older entry from satisfying a later
    // expectation.
    std::snprintf(expected, sizeof expected, "ZuDis:\nAT %04d: check %d failed", line, result);
    EXPECT_EQ(ZuTraceGet(nullptr, 0), code) << line;
    EXPECT_NE(TraceText().find(expected), std::string::npos) << TraceText();
}

using DisplayHandles = CatalogueTest;

TEST_F(DisplayHandles, NewSelectsATypeOrAConfiguredDisplay)
{
    Save("a.zudis", MakeType("A", 1));
    Save("b.zudis", MakeType("B", 2));
    UseFolder();
    SetDisplays("\"B\" 900 10 1 2 \"A\" 800 20 3 4");
    // The two settings are only stored until the catalogue is loaded again; SetUp loaded it before
    // they existed, so the handles below depend on this forced reload.
    ASSERT_TRUE(Reload());

    DisplayUsage usage;
    // A positive selector is the number of an installed type. No configured display is involved,
    // so the position is -1, -1 and the distance is the type's own default: seed 2 gives 700 + 2 =
    // 702.
    ZuHandle *byType = ZuDisNew(2);
    ASSERT_NE(byType, nullptr);
    EXPECT_EQ(ZuDis2Used(byType, &usage), 2);
    EXPECT_EQ(usage.desktopX, -1);
    EXPECT_EQ(usage.desktopY, -1);
    EXPECT_EQ(usage.viewDistance, 702u);
    EXPECT_EQ(usage.centering, 0x40000003u);   // the type's default keeps bit 0
    EXPECT_EQ(ZuHandleDel(byType), 1);

    struct Case { int selector; int type; unsigned int distance; };
    // 0 and -1 both mean the first configured display and -2 the second. "B" is listed first
    // although it is type 2, so a mix-up of list position and type number would show in the
    // returned type.
    const Case cases[] = {{0, 2, 900}, {-1, 2, 900}, {-2, 1, 800}};
    for (const Case &c : cases) {
        ZuHandle *handle = ZuDisNew(c.selector);
        ASSERT_NE(handle, nullptr) << c.selector;
        EXPECT_EQ(ZuDis2Used(handle, &usage), c.type) << c.selector;
        EXPECT_EQ(usage.viewDistance, c.distance) << c.selector;
        ZuHandleDel(handle);
    }
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);

    // Two types and two displays exist, so 3 and -3 are the first selectors out of range on either
    // side. They end in different checks, 256 for types and 268 for displays.
    EXPECT_EQ(ZuDisNew(3), nullptr);
    ExpectCheck(ZU_ERR_ARGUMENT, 256, 1);
    ResetTrace();
    EXPECT_EQ(ZuDisNew(-3), nullptr);
    ExpectCheck(ZU_ERR_ARGUMENT, 268, 1);
    ResetTrace();
    // The smallest int has no positive counterpart, so it cannot simply be negated into a list
    // position; it must still end in the ordinary range check. It is spelled as a difference
    // because 2147483648 does not fit an int.
    EXPECT_EQ(ZuDisNew(-2147483647 - 1), nullptr);
    ExpectCheck(ZU_ERR_ARGUMENT, 268, 1);
}

TEST_F(DisplayHandles, TypeCopiesTheRecordTheHandleReads)
{
    const DisplayType a = MakeType("A", 1), b = MakeType("B", 2);
    Save("a.zudis", a);
    Save("b.zudis", b);
    UseFolder();
    ASSERT_TRUE(Reload());
    ZuHandle *byType = ZuDisNew(2);
    ASSERT_NE(byType, nullptr);
    DisplayType copy;
    // The filler makes a byte that the call leaves unwritten show up in the comparison with the
    // whole record.
    std::memset(&copy, 0x5A, sizeof copy);
    EXPECT_EQ(ZuDis2Type(byType, &copy), 1);
    EXPECT_EQ(std::memcmp(&copy, &b, sizeof copy), 0);

    // A changed copy made into a type-0 handle: that handle reads the copy,
    // the catalogue's handle its own record still.
    copy.maskCodes[0] &= 0xFFFFu;
    const DisplayUsage usage = {-1, -1, 0, 0};
    ZuHandle *changed = ZuDis2NewT(&copy, &usage);
    ASSERT_NE(changed, nullptr);
    DisplayType again;
    EXPECT_EQ(ZuDis2Type(changed, &again), 1);
    EXPECT_EQ(std::memcmp(&again, &copy, sizeof copy), 0);
    EXPECT_EQ(ZuDis2Type(byType, &again), 1);
    EXPECT_EQ(std::memcmp(&again, &b, sizeof again), 0);
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);

    // The result tells which argument was refused: 1 for the handle, 2 for the record.
    EXPECT_EQ(ZuDis2Type(nullptr, &again), 0);
    ExpectCheck(ZU_ERR_ARGUMENT, 870, 1);
    ResetTrace();
    EXPECT_EQ(ZuDis2Type(byType, nullptr), 0);
    ExpectCheck(ZU_ERR_ARGUMENT, 870, 2);
    ZuHandleDel(changed);
    ZuHandleDel(byType);
}

TEST_F(DisplayHandles, WithoutTypesEverySelectorFails)
{
    // The fixture starts with an empty folder and no settings, so even the lowest type number and
    // selector 0, the first display, have nothing to select.
    for (int selector : {1, 2147483647}) {
        ResetTrace();
        EXPECT_EQ(ZuDisNew(selector), nullptr);
        ExpectCheck(ZU_ERR_ARGUMENT, 256, 1);
    }
    for (int selector : {0, -1, -16}) {
        ResetTrace();
        EXPECT_EQ(ZuDisNew(selector), nullptr);
        ExpectCheck(ZU_ERR_ARGUMENT, 268, 1);
    }
}

// These tests pass their own records to ZuDis2NewT and select nothing from the catalogue, so they
// need no folder or settings, only an empty trace.
class CallerRecord : public testing::Test {
protected:
    void SetUp() override { ResetTrace(); }
};

TEST_F(CallerRecord, NewTCopiesTheRecordIntoTheSharedSlot)
{
    DisplayType first = MakeType("First", 1);
    DisplayType second = MakeType("Second", 2);
    const DisplayUsage usage = {5, 6, 1, 0};
    ZuHandle *a = ZuDis2NewT(&first, &usage);
    ZuHandle *b = ZuDis2NewT(&second, &usage);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Altering the caller's record after the call shows that the slot holds a copy: the handles
    // must still report "Second".
    std::strcpy(second.name, "changed after the call");

    // Both read slot 0, which holds the newest record as it was passed.
    DisplayInfo info;
    EXPECT_EQ(ZuDisInfo(a, &info), 0);
    EXPECT_STREQ(info.name, "Second");
    EXPECT_EQ(info.resolutionX, 1602u);
    EXPECT_EQ(ZuDisInfo(b, &info), 0);
    EXPECT_STREQ(info.name, "Second");

    // Only 0 is replaced by the default: a distance of 1 is kept.
    DisplayUsage out;
    EXPECT_EQ(ZuDis2Used(a, &out), 0);
    EXPECT_EQ(out.desktopX, 5);
    EXPECT_EQ(out.desktopY, 6);
    EXPECT_EQ(out.viewDistance, 1u);
    // The centering of 0 was resolved from "First" when the handle was made (0x40000001 + 1). It
    // stays that way although slot 0 now holds "Second", whose default would be 0x40000003: the
    // record is shared, the usage belongs to each handle.
    EXPECT_EQ(out.centering, 0x40000002u);
    const DisplayUsage zero = {0, 0, 0, 7};
    ZuHandle *c = ZuDis2NewT(&first, &zero);
    EXPECT_EQ(ZuDis2Used(c, &out), 0);
    EXPECT_EQ(out.viewDistance, 701u);
    EXPECT_EQ(out.centering, 7u);
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);   // 0 is a success for type-0 handles
    for (ZuHandle *h : {a, b, c})
        EXPECT_EQ(ZuHandleDel(h), 1);
}

TEST_F(CallerRecord, NewTRefusesMissingOrUnmarkedRecords)
{
    DisplayType type = MakeType("T");
    const DisplayUsage usage = {};
    DisplayType unmarked = type;
    // Index 11 is the last character before the mark's terminator, so a comparison that stopped
    // one character early would accept this record.
    unmarked.magic[11] = '2';
    struct Case { const DisplayType *type; const DisplayUsage *usage; };
    for (const Case &c : {Case{nullptr, &usage}, Case{&type, nullptr}, Case{&unmarked, &usage}}) {
        ResetTrace();
        EXPECT_EQ(ZuDis2NewT(c.type, c.usage), nullptr);
        ExpectCheck(ZU_ERR_ARGUMENT, 821, 1);
    }
}

TEST_F(CallerRecord, InfoCopiesTextsWithTheirTerminatorsOnly)
{
    DisplayType type = MakeType("Name");
    std::strcpy(type.shortText, "0123456789012345678901");   // 22 characters
    const DisplayUsage usage = {-7, 8, 1234, 0};
    ZuHandle *handle = ZuDis2NewT(&type, &usage);
    DisplayInfo info;
    std::memset(&info, 0x55, sizeof info);
    EXPECT_EQ(ZuDisInfo(handle, &info), 0);
    EXPECT_STREQ(info.name, "Name");
    // "Name" and its terminator fill bytes 0 to 4; byte 5 must keep the filler, since the rest of
    // the field is not written.
    EXPECT_EQ(info.name[5], 0x55);
    EXPECT_STREQ(info.shortText, type.shortText);
    EXPECT_EQ(info.desktopX, -7);
    EXPECT_EQ(info.desktopY, 8);
    EXPECT_EQ(info.resolutionX, type.resolutionX);
    EXPECT_EQ(info.resolutionY, type.resolutionY);
    EXPECT_EQ(info.refreshRate, 60u);
    EXPECT_EQ(info.viewDistance, 1234u);
    EXPECT_EQ(info.defaultDistance, type.defaultDistance);
    // A null info is no error here: the call still returns the type number, which is 0 for a
    // caller's record, and leaves the trace empty.
    EXPECT_EQ(ZuDisInfo(handle, nullptr), 0);
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
    ZuHandleDel(handle);
}

TEST_F(CallerRecord, UsetReplacesTheUsageAndResolvesTheDistance)
{
    DisplayType type = MakeType("T", 5);   // default distance 705
    const DisplayUsage start = {0, 0, 900, 0};
    ZuHandle *handle = ZuDis2NewT(&type, &start);
    struct Case { unsigned int given, stored; };
    // The cases run in order on one handle, each building on the distance left by the one before.
    // Here 0 keeps the current distance and 1 takes the type's default, unlike ZuDis2NewT, where 0
    // takes the default and 1 is a literal distance. So 900 stays, becomes 705, then 1200, and the
    // last 0 keeps 1200.
    for (const Case &c : {Case{0, 900}, Case{1, 705}, Case{1200, 1200}, Case{0, 1200}}) {
        const DisplayUsage usage = {-3, 4, c.given, 5};
        ASSERT_EQ(ZuDis2Uset(handle, &usage), 1);
        DisplayUsage out;
        ZuDis2Used(handle, &out);
        EXPECT_EQ(out.viewDistance, c.stored) << c.given;
        EXPECT_EQ(out.centering, 5u);
        EXPECT_EQ(out.desktopX, -3);
        EXPECT_EQ(out.desktopY, 4);
    }
    EXPECT_EQ(ZuDis2Uset(handle, nullptr), 0);
    ExpectCheck(ZU_ERR_ARGUMENT, 860, 2);
    ZuHandleDel(handle);
}

TEST_F(CallerRecord, DisplayCallsAcceptOnlyDisplayHandles)
{
    DisplayType type = MakeType("T");
    const DisplayUsage usage = {};
    ZuHandle *handle = ZuDis2NewT(&type, &usage);
    DisplayInfo info;
    DisplayUsage out;
    float value;
    struct Case {
        int line;
        std::function<int(ZuHandle *)> call;
    };
    // The wrappers give calls with different parameters one signature, so each meets the same two
    // bad handles, null and wrongly tagged. The other arguments are valid, which leaves the handle
    // as the only reason to fail.
    const Case cases[] = {
        {294, [&](ZuHandle *h) { return ZuDisInfo(h, &info); }},
        {846, [&](ZuHandle *h) { return ZuDis2Used(h, &out); }},
        {860, [&](ZuHandle *h) { return ZuDis2Uset(h, &usage); }},
        {332, [&](ZuHandle *h) { return ZuDisViewHint(h, &value, &value, &value, &value, 0); }},
    };
    for (const Case &c : cases) {
        ResetTrace();
        EXPECT_EQ(c.call(nullptr), 0);
        ExpectCheck(ZU_ERR_ARGUMENT, c.line, 1);
        // The generic calls accept the second kind tag, display calls don't.
        handle->magic = 0x4DC0DE02u;
        ResetTrace();
        EXPECT_EQ(c.call(handle), 0);
        ExpectCheck(ZU_ERR_ARGUMENT, c.line, 1);
        // The tag is put back so that the next case and the final deletion start from a proper
        // display handle.
        handle->magic = 0x4DC0DE01u;
    }
    ZuHandleDel(handle);
}

TEST_F(CallerRecord, ViewHintFollowsTheViewingGeometry)
{
    DisplayType type = MakeType("Geometry");
    type.elementGap = 2.0f;
    type.elementPitch = 0.5f;
    type.slant = 0.0f;
    type.resolutionX = 1600;
    type.activeWidth = 400.0f;
    type.hintScaleA = 3.0f;
    type.hintScaleB = 0.5f;
    type.hintLength = 10.0f;
    type.defaultDistance = 1400;
    const DisplayUsage usage = {0, 0, 700, 0};
    ZuHandle *handle = ZuDis2NewT(&type, &usage);

    // The magnification is (distance + gap) / distance, here 702 / 700, rounded to float before
    // further use. The expected values repeat that rounding.
    const double m = float(702.0 / 700.0);
    const double period = m * 0.5;   // about 0.501429 mm
    float a = 0, b = 0, zone = 0, c = 0;
    // 0 and a word with only flag bits both mean the handle's distance.
    for (unsigned int word : {0u, 0xA0000000u, 700u}) {
        ASSERT_EQ(ZuDisViewHint(handle, &a, &b, &zone, &c, word), 1) << word;
        // The zone is distance * period / gap: 700 * 0.501429 / 2 = 175.5. The other hints use the
        // pixel density 1600 / 400 = 4 per mm, so a is about 0.501429 * 4 * 3 = 6.017.
        EXPECT_FLOAT_EQ(zone, 175.5f) << word;
        EXPECT_FLOAT_EQ(a, float(period * 4 * 3.0)) << word;
        EXPECT_FLOAT_EQ(b, float(period * 4 * 0.5)) << word;
        EXPECT_FLOAT_EQ(c, float(4 * 10.0 * m)) << word;
    }
    // 1 is the type's default distance.
    ASSERT_EQ(ZuDisViewHint(handle, nullptr, nullptr, &zone, nullptr, 1), 1);
    EXPECT_FLOAT_EQ(zone, float(1400.0 * float(1402.0 / 1400.0) * 0.5 / 2.0));

    // The slant enlarges the period along a row.
    type.slant = 0.5f;
    // A negative gap shrinks the magnification to 698 / 700, yet the zone stays positive because
    // it is divided by the gap's magnitude, 2.
    type.elementGap = -2.0f;
    // This call also replaces the record in slot 0 that the first handle reads, so the checks of
    // the unslanted geometry have to come before it.
    ZuHandle *slanted = ZuDis2NewT(&type, &usage);
    ASSERT_EQ(ZuDisViewHint(slanted, &a, nullptr, &zone, nullptr, 0), 1);
    const double slantedPeriod = double(float(698.0 / 700.0)) * 0.5 / std::cos(0.5);
    EXPECT_FLOAT_EQ(zone, float(700.0 * slantedPeriod / 2.0));
    EXPECT_FLOAT_EQ(a, float(slantedPeriod * 4 * 3.0));
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
    ZuHandleDel(slanted);
    ZuHandleDel(handle);
}

TEST_F(CallerRecord, ViewHintRefusesASlantOfOneAndAHalf)
{
    const DisplayUsage usage = {0, 0, 700, 0};
    // The limit applies to the magnitude and includes 1.5 itself. NaN is listed because ordered
    // comparisons with it are false, so a test written only as "too large" would let it through.
    for (float slant : {1.5f, -1.5f, 2.0f, std::nanf("")}) {
        DisplayType type = MakeType("Steep");
        type.slant = slant;
        // Creating the handle does not check the slant; the refusal comes only when the geometry
        // is asked for, even with no output requested.
        ZuHandle *handle = ZuDis2NewT(&type, &usage);
        ResetTrace();
        float zone = -1.0f;
        EXPECT_EQ(ZuDisViewHint(handle, nullptr, nullptr, nullptr, nullptr, 0), 0) << slant;
        ExpectCheck(ZU_ERR_FAILED, 353, 1);
        EXPECT_EQ(ZuDisViewHint(handle, nullptr, nullptr, &zone, nullptr, 0), 0);
        // A refused call must leave the caller's output as it was.
        EXPECT_EQ(zone, -1.0f);
        ZuHandleDel(handle);
    }
    DisplayType type = MakeType("Steep");
    // Just below the limit the cosine is still about 0.07, so the division by it gives a finite
    // period.
    type.slant = 1.4999f;
    ZuHandle *handle = ZuDis2NewT(&type, &usage);
    ResetTrace();
    EXPECT_EQ(ZuDisViewHint(handle, nullptr, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u);
    ZuHandleDel(handle);
}

}  // namespace
