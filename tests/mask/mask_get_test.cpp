// The view mask as a host builds it: ZuDisMaskGet with recording lock and
// unlock callbacks over a guarded buffer, and ZuDisMaskUse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ZuSdk.h"
#include "display/display_handle.h"
#include "support/display_type_builder.h"

namespace {

// Fill value for bytes the library must leave alone. A stray write of this same value goes
// unnoticed, so the check relies on the other bytes of a stray write differing.
constexpr unsigned char kCanary = 0xCD;
// Bytes kept free before the first and after the last row, so a write that runs slightly out of
// bounds lands in the buffer and is found by OnlyRowsWritten.
constexpr size_t kGuard = 64;

// A texture store for the callbacks: one buffer with canary bytes around and
// between the rows, and a record of every call.
struct Texture {
    // How lock behaves.
    int lockResult = 1;
    int unlockResult = 1;
    PixelFormat replaceFormat = 0;  // 0 keeps the requested format
    int extraPitch = 0;             // bytes between the end of a row and the next
    bool negativePitch = false;
    bool noBuffer = false;

    // What happened.
    int locks = 0;                  // lock calls that asked for a buffer
    int releases = 0;               // lock calls with all zeros
    std::vector<int> unlocks;       // discard argument of each unlock
    unsigned width = 0, height = 0;
    // requested is the format the library put in on entry to Lock; format is what Lock handed
    // back, and Texel decodes with that one.
    PixelFormat requested = 0, format = 0;
    int bytes = 0;
    // Signed, exactly as reported to the library; Row derives the stride and the row order from
    // it.
    int pitch = 0;
    std::vector<unsigned char> buffer;

    // Lock passes this address for either sign of the pitch. With a negative pitch it is the start
    // of the last row, not of row 0.
    unsigned char *Lowest() { return buffer.data() + kGuard; }

    // Address of row r as the library must see it.
    unsigned char *Row(unsigned r)
    {
        const size_t stride = static_cast<size_t>(pitch < 0 ? -pitch : pitch);
        // With height 4 and pitch -16, row 0 lies at Lowest() + 48 and row 3 at Lowest().
        const unsigned index = pitch < 0 ? height - 1 - r : r;
        return Lowest() + index * stride;
    }

    // Decodes one texel to 16-bit lanes through the library's own load routine. It needs a Lock
    // that was given a known format, and r and c inside the mask, as nothing is range-checked
    // here.
    WidePixel Texel(unsigned r, unsigned c)
    {
        PixelLoadRoutine load = nullptr;
        ZuPxfImMM1(format, &load);
        WidePixel p;
        load(Row(r) + static_cast<size_t>(c) * bytes, &p);
        return p;
    }

    // Leaves out the bytes between rows, so textures with different pitches can be compared row by
    // row.
    std::vector<unsigned char> RowBytes(unsigned r)
    {
        return std::vector<unsigned char>(Row(r), Row(r) + static_cast<size_t>(width) * bytes);
    }

    // True when every byte outside rows 0 to rows - 1 still holds the canary.
    bool OnlyRowsWritten(unsigned rows, std::string *where)
    {
        // Marks the bytes of the expected rows first and then scans the whole buffer, so the
        // guards, the gaps between rows and rows from `rows` onwards all count as outside.
        std::vector<bool> inside(buffer.size(), false);
        for (unsigned r = 0; r < rows; ++r) {
            // Going through Row makes this hold for a negative pitch too, where the first rows sit
            // at the high end of the buffer.
            const size_t start = static_cast<size_t>(Row(r) - buffer.data());
            for (size_t i = 0; i < static_cast<size_t>(width) * bytes; ++i)
                inside[start + i] = true;
        }
        for (size_t i = 0; i < buffer.size(); ++i) {
            if (!inside[i] && buffer[i] != kCanary) {
                *where = "byte " + std::to_string(i) + " of " + std::to_string(buffer.size());
                return false;
            }
        }
        return true;
    }

    // Stands in for the host's lock. It serves two kinds of call: a null format pointer means the
    // old texture is to be released, otherwise a buffer of w by h texels is wanted.
    static int ZUCALL Lock(void *context, unsigned slot, unsigned w, unsigned h,
                           PixelFormat *f, void **bits, int *p)
    {
        Texture &t = *static_cast<Texture *>(context);
        EXPECT_EQ(slot, 0u);
        if (f == nullptr) {
            EXPECT_TRUE(w == 0 && h == 0 && bits == nullptr && p == nullptr);
            ++t.releases;
            return 1;
        }
        ++t.locks;
        t.width = w;
        t.height = h;
        // The wish must be saved before replaceFormat overwrites *f, since tests check both.
        t.requested = *f;
        if (t.replaceFormat != 0)
            *f = t.replaceFormat;
        t.format = *f;
        t.bytes = ZuPxfImMM1(t.format, nullptr);
        // A format with size 0 is counted as 4 bytes, so the library still gets a plausible buffer
        // and its own format check is what fails.
        const int row = static_cast<int>(w) * (t.bytes == 0 ? 4 : t.bytes) + t.extraPitch;
        t.pitch = t.negativePitch ? -row : row;
        // Refilled on each lock, so nothing from an earlier mask survives. For 8 texels of 3
        // bytes, 1 extra byte and 4 rows this is 128 + 25 * 4 = 228 bytes.
        t.buffer.assign(2 * kGuard + static_cast<size_t>(row) * h, kCanary);
        *bits = t.noBuffer ? nullptr : t.Lowest();
        *p = t.pitch;
        // The outputs are filled in even when this reports failure, and the call is counted in
        // locks either way.
        return t.lockResult;
    }

    static int ZUCALL Unlock(void *context, unsigned slot, int discard)
    {
        Texture &t = *static_cast<Texture *>(context);
        EXPECT_EQ(slot, 0u);
        // Recorded before the result is returned, so a failing unlock is counted too. 0 means the
        // texture is kept, 1 that it is thrown away.
        t.unlocks.push_back(discard);
        return t.unlockResult;
    }
};

// Phase lists for ZuDisMaskGet.
struct Lists {
    // Owns the boundaries that pointers refers to, so it must stay unchanged after construction.
    std::vector<std::vector<float>> lists;
    std::vector<unsigned> counts;
    std::vector<const float *> pointers;

    Lists(std::initializer_list<std::vector<float>> l) : lists(l)
    {
        for (const auto &b : lists) {
            // A list of n windows has n + 1 ascending boundaries: {0, 0.3, 0.5} counts 2 and {0.5}
            // counts 0. A list needs at least one boundary, as an empty one would wrap around to a
            // huge count.
            counts.push_back(static_cast<unsigned>(b.size() - 1));
            pointers.push_back(b.data());
        }
    }
    unsigned size() const { return static_cast<unsigned>(lists.size()); }
};

// The common display of these tests. A pixel is 400 / 1600 = 0.25 wide and the pitch is 0.5, so
// the phase moves by about half a period per pixel. In a mask code the low 4 bits give the texel
// count as a power of two, bits 4 to 11 the precision and the upper 16 bits the footprint in 1/256
// pixel.
DisplayType TestType()
{
    return zutest::DisplayTypeBuilder("Test panel")
        .Mode(1600, 1200)
        .Active(400.0f, 300.0f)
        .Layer(2.0f, 0.5f)
        .Viewer(700)
        .MaskCodes(3,                 // 8 texels, 5 bits, no footprint
                   5 | (8u << 4),     // 32 texels, 8 bits
                   4 | (64u << 16),   // 16 texels, footprint 1/4 pixel
                   0);                // one texel
}

// Holds one display handle per test. Make swaps it for a fresh one without a mask, Get builds a
// mask with a Texture as the host, and the Expect functions read the library's trace, which Reset
// empties.
class MaskGet : public testing::Test {
protected:
    // The trace is cleared before the handle is made, so a failure while creating it still shows
    // up in a later ExpectNoFailure.
    void SetUp() override { Reset(); Make(TestType()); }
    void TearDown() override { Drop(); }

    void Make(const DisplayType &type, unsigned centering = 0)
    {
        // A new handle has no mask, so the next Get cannot reuse an old one and must call lock.
        Drop();
        type_ = type;
        const DisplayUsage usage = {-1, -1, 0, centering};
        handle_ = ZuDis2NewT(&type_, &usage);
        ASSERT_NE(handle_, nullptr);
    }
    void Drop()
    {
        if (handle_ != nullptr)
            ZuHandleDel(handle_);
        // Make and TearDown both come through here; the null keeps the same handle from being
        // deleted twice.
        handle_ = nullptr;
    }
    static void Reset() { ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr); }

    // Opens the handle's inner state, so tests can compare widths, widthCount, maskRows and
    // cornerPhase with what the callbacks saw.
    DisplayHandle &H() { return *zu::AsDisplayHandle(handle_); }

    // The same Texture serves lock and unlock. The release of an older mask also arrives at the
    // Texture of the current call, not at the one that mask was written to.
    int Get(Texture &t, const Lists &l, unsigned word = 0, const float *corners = kCorners)
    {
        return ZuDisMaskGet(handle_, corners, l.size(), l.counts.data(), l.pointers.data(),
                            &Texture::Lock, &t, &Texture::Unlock, &t, word);
    }

    // The first code and the last entry of the trace are those of the check.
    static void ExpectFailure(unsigned code, unsigned line, int result, const char *what)
    {
        char text[2100];
        EXPECT_EQ(ZuTraceGet(text, sizeof text), code) << what;
        char tail[64];
        std::snprintf(tail, sizeof tail, "AT %04u: check %d failed", line, result);
        const std::string s = text;
        // The length is tested first because the subtraction after it would wrap around for a text
        // shorter than the tail.
        EXPECT_TRUE(s.size() >= std::strlen(tail) &&
                    s.compare(s.size() - std::strlen(tail), std::string::npos, tail) == 0)
            << what << ": " << s;
    }
    static void ExpectNoFailure(const char *what = "")
    {
        EXPECT_EQ(ZuTraceGet(nullptr, 0), 0u) << what;
    }

    // Four x, y pairs in pixels that span the 1600 by 1200 mode of TestType. cornerPhase and the
    // texture coordinates follow this order.
    static constexpr float kCorners[8] = {0, 0, 1600, 0, 0, 1200, 1600, 1200};
    DisplayType type_;
    ZuHandle *handle_ = nullptr;
};

// Before C++17 a static constexpr array whose address is used, as by the default argument of Get,
// also needs this definition outside the class.
constexpr float MaskGet::kCorners[8];

TEST_F(MaskGet, WidthsBecomeAscendingRows)
{
    struct Case {
        const char *what;
        Lists lists;
        unsigned word;
        std::vector<float> widths;
        unsigned rows;
    };
    // A width is the difference of neighbouring boundaries after clamping to 0..1. {0, 0.3, 0.5}
    // gives 0.3 and 0.2, stored ascending; {-0.5, 0.2} gives 0.2. Widths less than 0.001 apart,
    // such as 0.25 and 0.2505, share a row. The three lists give 0.1, 0.4, 0.1 and 0.2, so three
    // rows, rounded up to 4.
    const Case cases[] = {
        {"four windows", {{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}}, 0, {0.25f}, 1},
        {"four windows, power of two", {{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}}, ZU_MASK_ROWS_POW2,
         {0.25f}, 1},
        {"0.3 then 0.2", {{0.0f, 0.3f, 0.5f}}, 0, {0.2f, 0.3f}, 2},
        {"clamped", {{-0.5f, 0.2f}}, 0, {0.2f}, 1},
        {"0.25 and 0.2505", {{0.0f, 0.25f, 0.5005f}}, 0, {0.25f}, 1},
        {"three lists", {{0.0f, 0.1f}, {0.2f, 0.6f}, {0.0f, 0.1f, 0.3f}}, ZU_MASK_ROWS_POW2,
         {0.1f, 0.2f, 0.4f}, 4},
    };
    for (const Case &c : cases) {
        // Several cases have the same widths, so on a shared handle the mask would be reused and
        // lock never called.
        Make(TestType());
        Texture t;
        t.replaceFormat = PxfBgra64;
        Reset();
        ASSERT_EQ(Get(t, c.lists, c.word), 1) << c.what;
        ExpectNoFailure(c.what);
        EXPECT_EQ(t.locks, 1) << c.what;
        EXPECT_EQ(t.unlocks, std::vector<int>{0}) << c.what;
        EXPECT_EQ(t.width, 8u) << c.what;
        EXPECT_EQ(t.height, c.rows) << c.what;
        // maskRows includes the rows added to reach a power of two, while widthCount below counts
        // only rows that carry a width.
        EXPECT_EQ(H().maskRows, static_cast<int32_t>(c.rows)) << c.what;
        ASSERT_EQ(H().widthCount, static_cast<int32_t>(c.widths.size())) << c.what;
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_NEAR(H().widths[i], c.widths[i], 1e-6) << c.what << " " << i;
        // Row r carries width r: its green centre texel is min(w, 1/8) * 8.
        for (size_t i = 0; i < c.widths.size(); ++i) {
            // The texel's footprint is 1/8 wide here. A width of 0.1 fills 0.8 of it, giving
            // 52428, and widths from 1/8 up give 65535.
            const double full = std::fmin(c.widths[i] * 8.0, 1.0) * 65535.0;
            EXPECT_NEAR(t.Texel(static_cast<unsigned>(i), 0).lane[1], full, 1.0) << c.what;
        }
    }
}

// Calls that leave no window of positive width succeed without a callback, and ZuDisMaskUse then
// fails because there is no row to point to.
TEST_F(MaskGet, NoUsableWidthMeansNoMask)
{
    Texture t;
    const Lists negative = {{0.6f, 0.4f}};
    EXPECT_EQ(Get(t, negative), 1);
    const Lists empty = {{0.5f}};  // a list of no windows
    EXPECT_EQ(Get(t, empty), 1);
    // Null callbacks are accepted here because there is neither a mask to build nor an old one to
    // release.
    EXPECT_EQ(ZuDisMaskGet(handle_, kCorners, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, 0), 1);
    ExpectNoFailure();
    EXPECT_EQ(t.locks + t.releases, 0);
    EXPECT_EQ(H().widthCount, 0);
    unsigned slot = 7;
    EXPECT_EQ(ZuDisMaskUse(handle_, 0.0f, 0.2f, nullptr, &slot), 0);
    ExpectFailure(ZU_ERR_ARGUMENT, 714, 2, "no mask");
}

TEST_F(MaskGet, FivePowerOfTwoRowsLeaveTheLastThreeUntouched)
{
    Texture t;
    // The widths are 0.05, 0.1, 0.15, 0.2 and 0.25: five rows, rounded up to a height of 8.
    const Lists l = {{0.0f, 0.05f, 0.15f, 0.3f, 0.5f, 0.75f}};
    ASSERT_EQ(Get(t, l, ZU_MASK_ROWS_POW2), 1);
    EXPECT_EQ(t.height, 8u);
    EXPECT_EQ(H().widthCount, 5);
    EXPECT_EQ(H().maskRows, 8);
    std::string where;
    // Asks for 5 rows, not 8, so the padding rows must still hold the canary.
    EXPECT_TRUE(t.OnlyRowsWritten(5, &where)) << where;
}

TEST_F(MaskGet, GreenChannelOfOneWindow)
{
    struct Case { std::vector<float> bounds; uint16_t green[8]; };
    // Texel x sits at phase x / 8, wrapping around, and covers 1/16 to each side. A window of 0.25
    // reaches from -0.125 to 0.125: texel 0 is fully inside, texels 1 and 7 half, hence 32768. A
    // window of 0.125 covers just texel 0.
    const Case cases[] = {
        {{0.0f, 0.25f}, {65535, 32768, 0, 0, 0, 0, 0, 32768}},
        {{0.0f, 0.125f}, {65535, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        Make(TestType());
        Texture t;
        t.replaceFormat = PxfBgra64;  // the 16-bit values as they are
        ASSERT_EQ(Get(t, Lists{c.bounds}), 1);
        // The library's own wish is recorded before the callback replaces it, so it is still the
        // 16-bit format that precision 0 selects.
        EXPECT_EQ(t.requested, Pxf555);
        for (unsigned x = 0; x < 8; ++x) {
            const WidePixel p = t.Texel(0, x);
            EXPECT_EQ(p.lane[1], c.green[x]) << c.bounds[1] << " column " << x;
            // No sub-pixel offsets: all three lanes alike; no coverage flag.
            EXPECT_EQ(p.lane[0], p.lane[1]);
            EXPECT_EQ(p.lane[2], p.lane[1]);
            EXPECT_EQ(p.lane[3], 0);
        }
    }
}

TEST_F(MaskGet, CoverageAlphaFollowsTheColourLanes)
{
    Texture t;
    t.replaceFormat = PxfBgra64 | PxfCoverageAlpha;
    ASSERT_EQ(Get(t, Lists{{0.0f, 0.25f}}), 1);
    for (unsigned x = 0; x < 8; ++x) {
        const WidePixel p = t.Texel(0, x);
        // Texels 0, 1 and 7 are non-zero and so opaque. Looking at green is enough, as the lanes
        // are alike without sub-pixel offsets.
        EXPECT_EQ(p.lane[3], p.lane[1] != 0 ? 0xFFFF : 0) << x;
    }
}

TEST_F(MaskGet, PrecisionSelectsTheRequestedFormat)
{
    struct Case { unsigned word; unsigned width; PixelFormat format; };
    const Case cases[] = {
        {ZU_MASK_VARIANT(0), 8, Pxf555},     // precision 0
        {ZU_MASK_VARIANT(1), 32, PxfBgr24},  // precision 8
        {ZU_MASK_VARIANT(3), 1, Pxf555},
    };
    for (const Case &c : cases) {
        // 7 and 8 lie on either side of the switch to 8-bit channels; 255 is the largest value the
        // field can hold.
        for (unsigned precision : {5u, 7u, 8u, 255u}) {
            DisplayType type = TestType();
            // The variant number is in the top two bits of the word and picks the mask code to
            // change.
            const unsigned v = c.word >> 30;
            // Replaces bits 4 to 11 only, so the texel count and with it the expected width stay
            // the same.
            type.maskCodes[v] = (type.maskCodes[v] & ~0xFF0u) | (precision << 4);
            Make(type);
            Texture t;
            ASSERT_EQ(Get(t, Lists{{0.0f, 0.5f}}, c.word), 1);
            EXPECT_EQ(t.width, c.width);
            EXPECT_EQ(t.requested, precision < 8 ? Pxf555 : PxfBgr24) << precision;
        }
    }
}

TEST_F(MaskGet, ReuseCallsNoCallback)
{
    Texture t;
    // The widths are 0.1, 0.2 and 0.3, so window i uses row i of the three.
    const Lists three = {{0.0f, 0.1f, 0.3f, 0.6f}};
    ASSERT_EQ(Get(t, three), 1);
    float first[8];
    ASSERT_EQ(ZuDisMaskUse(handle_, 0.1f, 0.3f, first, nullptr), 1);

    // Same key and lists, then only one of the widths: nothing is rebuilt.
    ASSERT_EQ(Get(t, three), 1);
    // The width 0.2 already has a row. The mask keeps its three rows and does not shrink to the
    // shorter list.
    ASSERT_EQ(Get(t, Lists{{0.4f, 0.6f}}), 1);
    EXPECT_EQ(t.locks, 1);
    EXPECT_EQ(t.unlocks.size(), 1u);
    EXPECT_EQ(t.releases, 0);
    EXPECT_EQ(H().widthCount, 3);
    const float windows[][2] = {{0.0f, 0.1f}, {0.1f, 0.3f}, {0.3f, 0.6f}};
    for (int i = 0; i < 3; ++i) {
        float tc[8];
        ASSERT_EQ(ZuDisMaskUse(handle_, windows[i][0], windows[i][1], tc, nullptr), 1) << i;
        // The vertical coordinate is the middle of the row: 1/6, 1/2 and 5/6.
        EXPECT_FLOAT_EQ(tc[1], (i + 0.5f) / 3.0f);
    }
    float again[8];
    ASSERT_EQ(ZuDisMaskUse(handle_, 0.1f, 0.3f, again, nullptr), 1);
    EXPECT_EQ(std::memcmp(first, again, sizeof first), 0);

    // A new centering needs no rebuild; only the corner phases move.
    DisplayUsage usage;
    ZuDis2Used(handle_, &usage);
    // The centering counts a full period as 2^32, so this is a quarter, and the phases move by
    // 0.25.
    usage.centering = 0x40000000u;
    ASSERT_EQ(ZuDis2Uset(handle_, &usage), 1);
    ASSERT_EQ(Get(t, three), 1);
    EXPECT_EQ(t.locks, 1);
    ASSERT_EQ(ZuDisMaskUse(handle_, 0.1f, 0.3f, again, nullptr), 1);
    EXPECT_NEAR(again[0] - first[0], 0.25, 1e-6);

    // A new width, another distance or other flags rebuild it.
    ASSERT_EQ(Get(t, Lists{{0.0f, 0.7f}}), 1);
    EXPECT_EQ(t.locks, 2);
    EXPECT_EQ(H().widthCount, 1);
    ASSERT_EQ(Get(t, Lists{{0.0f, 0.7f}}, 800), 1);
    EXPECT_EQ(t.locks, 3);
    ASSERT_EQ(Get(t, Lists{{0.0f, 0.7f}}, 800 | ZU_MASK_ROWS_POW2), 1);
    EXPECT_EQ(t.locks, 4);
    ASSERT_EQ(Get(t, Lists{{0.0f, 0.7f}}, 800 | ZU_MASK_ROWS_POW2), 1);
    EXPECT_EQ(t.locks, 4);
    // Distance words 0 and 1 resolve to 700 here: the key is the same.
    ASSERT_EQ(Get(t, Lists{{0.0f, 0.7f}}, 700), 1);
    ASSERT_EQ(Get(t, Lists{{0.0f, 0.7f}}, 0), 1);
    ASSERT_EQ(Get(t, Lists{{0.0f, 0.7f}}, 1), 1);
    EXPECT_EQ(t.locks, 5);
    // A successful rebuild replaces the old mask through a normal lock call, without a release
    // call first.
    EXPECT_EQ(t.releases, 0);
    ExpectNoFailure();
}

// Widths within 0.001 count as one, but not transitively across calls: a
// window close to a new list's width, which is close to a mask row, may be
// far from that row. Such a list rebuilds the mask, and every window of it
// has a row afterwards.
TEST_F(MaskGet, ReuseOnlyWhenEveryWindowHasARow)
{
    Texture t;
    // 0.010 and 0.012 are more than 0.001 apart, so the mask starts with two rows.
    ASSERT_EQ(Get(t, Lists{{0.0f, 0.010f}, {0.0f, 0.012f}}), 1);
    // Widths 0.010 and 0.0125 are rows already; 0.0134 is within 0.001 of
    // 0.0125 but 0.0014 from the row 0.012.
    const std::vector<float> bounds = {0.0f, 0.010f, 0.0225f, 0.0359f};
    ASSERT_EQ(Get(t, Lists{bounds}), 1);
    // The second lock proves the rebuild; without it the last window, of width 0.0134, would find
    // no row in the loop below.
    EXPECT_EQ(t.locks, 2);
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        float tc[8];
        EXPECT_EQ(ZuDisMaskUse(handle_, bounds[i], bounds[i + 1], tc, nullptr), 1) << i;
    }
    ExpectNoFailure();
}

TEST_F(MaskGet, ReleaseWithNoLists)
{
    Texture t;
    ASSERT_EQ(Get(t, Lists{{0.0f, 0.25f}}), 1);
    float phases[4];
    // Releasing must drop the mask but leave the corner phases alone, so they are saved for a
    // comparison.
    std::memcpy(phases, H().cornerPhase, sizeof phases);
    // With no lists, corners and unlock may be null; lock alone is needed to pass on the release.
    EXPECT_EQ(ZuDisMaskGet(handle_, nullptr, 0, nullptr, nullptr, &Texture::Lock, &t,
                           nullptr, nullptr, 0), 1);
    EXPECT_EQ(t.releases, 1);
    EXPECT_EQ(t.locks, 1);
    EXPECT_EQ(H().widthCount, 0);
    EXPECT_EQ(std::memcmp(phases, H().cornerPhase, sizeof phases), 0);
    // Nothing left to release.
    EXPECT_EQ(ZuDisMaskGet(handle_, nullptr, 0, nullptr, nullptr, &Texture::Lock, &t,
                           nullptr, nullptr, 0), 1);
    EXPECT_EQ(t.releases, 1);
    ExpectNoFailure();
}

TEST_F(MaskGet, CornerPhasesAndTextureCoordinates)
{
    // Slant 0: ky = 0 and kx = activeWidth / (resolutionX * q), with
    // q = (700 + gap) / 700 * 0.5.
    for (float gap : {2.0f, -2.0f}) {
        // Rounded to float in the same places as the expected values need, so that the
        // multiplication by 1600 does not magnify a rounding difference. For gap 2, q is about
        // 0.50143 and kx about 0.49857.
        const double q = static_cast<float>((700.0 + gap) * 0.5 / 700.0);
        const double kx = static_cast<float>(400.0 / (1600.0 * q));
        DisplayType type = TestType();
        type.elementGap = gap;
        Make(type, 0x40000000u);  // centering a quarter period
        Texture t;
        ASSERT_EQ(Get(t, Lists{{0.0f, 0.25f}}), 1);
        // A negative gap mirrors the centering: a quarter becomes 1 - 0.25 = 0.75. Half a texel,
        // 0.0625, is added on top.
        const double c = gap < 0 ? 0.75 : 0.25;
        const double base = c + (1.0 / 8) / 2;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(H().cornerPhase[k], kx * kCorners[2 * k] + base, 1e-4) << gap << " " << k;

        float tc[8];
        unsigned slot = 9;
        ASSERT_EQ(ZuDisMaskUse(handle_, 0.0f, 0.25f, tc, &slot), 1);
        EXPECT_EQ(slot, 0u);
        // The middle of the window 0 to 0.25, mirrored to 1 - 0.125 for a negative gap.
        const float mid = gap < 0 ? 0.875f : 0.125f;
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(tc[2 * k], mid + H().cornerPhase[k]) << gap << " " << k;
            EXPECT_FLOAT_EQ(tc[2 * k + 1], 0.5f);
        }
        // Boundaries outside 0..1 are clamped before the width is looked up.
        ASSERT_EQ(ZuDisMaskUse(handle_, -0.5f, 0.25f, tc, nullptr), 1);
        EXPECT_FLOAT_EQ(tc[0], mid + H().cornerPhase[0]);
        // ExpectFailure reads the first code since the last reset, so each expected failure starts
        // with an empty trace.
        Reset();
        EXPECT_EQ(ZuDisMaskUse(handle_, 0.5f, 0.3f, tc, &slot), 0);
        ExpectFailure(ZU_ERR_ARGUMENT, 714, 2, "negative window");
        Reset();
        EXPECT_EQ(ZuDisMaskUse(handle_, 0.0f, 0.3f, nullptr, nullptr), 0);
        ExpectFailure(ZU_ERR_ARGUMENT, 714, 2, "unknown width");
    }
    Reset();
    EXPECT_EQ(ZuDisMaskUse(nullptr, 0.0f, 0.25f, nullptr, nullptr), 0);
    ExpectFailure(ZU_ERR_ARGUMENT, 714, 1, "no handle");
}

TEST_F(MaskGet, SlantMovesThePhaseAlongRowsAndColumns)
{
    DisplayType type = TestType();
    type.slant = 0.3f;
    Make(type);
    Texture t;
    ASSERT_EQ(Get(t, Lists{{0.0f, 0.25f}}), 1);
    const double q = static_cast<float>(702.0 * 0.5 / 700.0);
    const double kx = static_cast<float>(std::cos(0.3f) * 400.0 / (1600.0 * q));
    const double ky = static_cast<float>(std::sin(0.3f) * 300.0 / (1200.0 * q));
    // With ky at about 0.147 the base is (0.125 + 0.147) / 2, or 0.136. The phase rises with x and
    // falls with y. The tolerance is wider than in the unslanted test.
    const double base = (1.0 / 8 + ky) / 2;
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(H().cornerPhase[k], kx * kCorners[2 * k] + base - ky * kCorners[2 * k + 1],
                    1e-3) << k;
}

// One failing call for each check, on a handle without and with a mask.
TEST_F(MaskGet, EveryFailureIsReportedAndReleasesAnOldMaskOnce)
{
    struct Case {
        const char *what;
        unsigned code, line;
        int result;
        int locks, unlocksDiscard;  // lock calls for a buffer; unlock(discard 1) calls
        bool canRelease;            // lock is there to release an old mask
        void (*setup)(Texture &);
        int (*call)(ZuHandle *, Texture &);
    };
    // These are static so the lambdas below can use them without a capture; a lambda that captures
    // does not convert to the function pointers in Case.
    static const float bounds[] = {0.0f, 0.3f};
    static const float *lists[] = {bounds};
    static const unsigned one[] = {1};
    const auto plain = [](ZuHandle *h, Texture &t) {
        return ZuDisMaskGet(h, kCorners, 1, one, lists, &Texture::Lock, &t, &Texture::Unlock, &t, 0);
    };
    const Case cases[] = {
        {"counts null", ZU_ERR_ARGUMENT, 467, 1, 0, 0, true, [](Texture &) {},
         [](ZuHandle *h, Texture &t) {
             return ZuDisMaskGet(h, kCorners, 1, nullptr, lists, &Texture::Lock, &t,
                                 &Texture::Unlock, &t, 0);
         }},
        {"lists null", ZU_ERR_ARGUMENT, 467, 1, 0, 0, true, [](Texture &) {},
         [](ZuHandle *h, Texture &t) {
             return ZuDisMaskGet(h, kCorners, 1, one, nullptr, &Texture::Lock, &t,
                                 &Texture::Unlock, &t, 0);
         }},
        {"a list null", ZU_ERR_ARGUMENT, 474, 1, 0, 0, true, [](Texture &) {},
         [](ZuHandle *h, Texture &t) {
             // The first list is valid and the second null, so the check must look at each list
             // and not just at the first.
             static const unsigned counts[] = {1, 2};
             static const float *some[] = {bounds, nullptr};
             return ZuDisMaskGet(h, kCorners, 2, counts, some, &Texture::Lock, &t,
                                 &Texture::Unlock, &t, 0);
         }},
        {"257 widths", ZU_ERR_ARGUMENT, 489, 1, 0, 0, true, [](Texture &) {},
         [](ZuHandle *h, Texture &t) {
             // 257 lists of one window each, widths 0.0015 apart.
             static float bounds257[257][2];
             static const float *l[257];
             static unsigned c[257];
             for (int i = 0; i < 257; ++i) {
                 bounds257[i][0] = 0.0f;
                 // Steps of 0.0015 exceed the 0.001 tolerance, and the largest width, 0.3855,
                 // stays below the clamp at 1, so all 257 remain distinct.
                 bounds257[i][1] = (i + 1) * 0.0015f;
                 l[i] = bounds257[i];
                 c[i] = 1;
             }
             return ZuDisMaskGet(h, kCorners, 257, c, l, &Texture::Lock, &t, &Texture::Unlock,
                                 &t, 0);
         }},
        {"lock null", ZU_ERR_ARGUMENT, 575, 1, 0, 0, false, [](Texture &) {},
         [](ZuHandle *h, Texture &t) {
             // Without lock there is no way to tell the host about the old mask, so no release is
             // expected, yet the handle must still forget the mask.
             return ZuDisMaskGet(h, kCorners, 1, one, lists, nullptr, &t, &Texture::Unlock,
                                 &t, 0);
         }},
        {"unlock null", ZU_ERR_ARGUMENT, 575, 1, 0, 0, true, [](Texture &) {},
         [](ZuHandle *h, Texture &t) {
             return ZuDisMaskGet(h, kCorners, 1, one, lists, &Texture::Lock, &t, nullptr,
                                 &t, 0);
         }},
        {"lock fails", ZU_ERR_CALLBACK, 577, 1, 1, 0, true,
         [](Texture &t) { t.lockResult = 0; }, plain},
        {"lock gives no buffer", ZU_ERR_CALLBACK, 577, 2, 1, 1, true,
         [](Texture &t) { t.noBuffer = true; }, plain},
        {"format without emitter", ZU_ERR_ARGUMENT, 580, 1, 1, 1, true,
         [](Texture &t) { t.replaceFormat = 0x08400000u; }, plain},
        {"unlock fails", ZU_ERR_CALLBACK, 650, 1, 1, 0, true,
         [](Texture &t) { t.unlockResult = 0; }, plain},
        {"corners null", ZU_ERR_ARGUMENT, 664, 1, 1, 0, true, [](Texture &) {},
         [](ZuHandle *h, Texture &t) {
             // Corners are checked last: the texture has been locked, written and unlocked with 0
             // by the time the call fails.
             return ZuDisMaskGet(h, nullptr, 1, one, lists, &Texture::Lock, &t,
                                 &Texture::Unlock, &t, 0);
         }},
    };
    for (const Case &c : cases) {
        for (bool withMask : {false, true}) {
            const std::string what = std::string(c.what) + (withMask ? ", with a mask" : "");
            Make(TestType());
            if (withMask) {
                Texture before;
                // The width 0.7 differs from the 0.3 used by the failing calls, so they cannot
                // succeed by reusing this mask.
                ASSERT_EQ(Get(before, Lists{{0.0f, 0.7f}}), 1) << what;
            }
            Texture t;
            c.setup(t);
            Reset();
            EXPECT_EQ(c.call(handle_, t), 0) << what;
            ExpectFailure(c.code, c.line, c.result, what.c_str());
            EXPECT_EQ(t.locks, c.locks) << what;
            // Failures at 650 and 664 come after the one normal unlock. Earlier failures unlock
            // only if lock had succeeded, and then with discard 1.
            EXPECT_EQ(static_cast<int>(t.unlocks.size()), c.unlocksDiscard +
                      (c.line == 650 || c.line == 664 ? 1 : 0)) << what;
            for (size_t i = 0; i < t.unlocks.size(); ++i)
                EXPECT_EQ(t.unlocks[i], c.line == 650 || c.line == 664 ? 0 : 1) << what;
            EXPECT_EQ(t.releases, withMask && c.canRelease ? 1 : 0) << what;
            // After a failure the handle holds neither the old mask nor a partly built one.
            EXPECT_EQ(H().widthCount, 0) << what;
        }
    }

    // The slant is checked before any callback, and also on reuse.
    for (float slant : {1.5f, -1.5f, 2.0f, std::nanf("")}) {
        Make(TestType());
        Texture before;
        ASSERT_EQ(Get(before, Lists{{0.0f, 0.3f}}), 1);
        DisplayType steep = TestType();
        steep.slant = slant;
        const DisplayUsage usage = {-1, -1, 0, 0};
        ZuHandle *other = ZuDis2NewT(&steep, &usage);  // replaces the shared record
        Texture t;
        Reset();
        // The width 0.3 has a row already, so only the slant check stands between this call and a
        // reuse.
        EXPECT_EQ(Get(t, Lists{{0.0f, 0.3f}}), 0) << slant;
        ExpectFailure(ZU_ERR_FAILED, 520, 1, "slant");
        EXPECT_EQ(t.locks, 0);
        EXPECT_EQ(t.releases, 1);
        ZuHandleDel(other);
    }

    Texture t;
    Reset();
    EXPECT_EQ(plain(nullptr, t), 0);
    ExpectFailure(ZU_ERR_ARGUMENT, 435, 1, "no handle");
    EXPECT_EQ(t.locks + t.releases, 0);
}

TEST_F(MaskGet, RowsLandWhereBitsAndPitchSay)
{
    // Reference rows from a tight, top-down buffer in the format asked for.
    const Lists l = {{0.0f, 0.1f, 0.35f, 0.5f, 1.0f}};
    DisplayType type = TestType();
    // Opposite offsets for red and blue make the channels differ, so a mix-up of lanes or columns
    // is visible as well.
    type.redOffsetX = -1.0f / 3;
    type.blueOffsetX = 1.0f / 3;
    type.maskCodes[0] = 4 | (64u << 16);
    struct Case { const char *what; PixelFormat format; int extra; bool negative; };
    const Case cases[] = {
        {"tight", 0, 0, false},
        {"negative pitch", 0, 0, true},
        {"wider pitch", 0, 13, false},
        {"wider negative pitch", 0, 7, true},
        {"4-byte format", PxfBgra32, 3, true},
        {"3-byte format", PxfBgr24, 1, false},
        {"8-byte format", PxfRgba64, 0, true},
    };
    for (const Case &c : cases) {
        Make(type);
        Texture ref;
        ref.replaceFormat = c.format;
        ASSERT_EQ(Get(ref, l), 1) << c.what;
        // Without a fresh handle the second Get would reuse the first mask and leave t without a
        // buffer.
        Make(type);
        Texture t;
        t.replaceFormat = c.format;
        t.extraPitch = c.extra;
        t.negativePitch = c.negative;
        ASSERT_EQ(Get(t, l), 1) << c.what;
        EXPECT_EQ(t.height, 4u);
        std::string where;
        EXPECT_TRUE(t.OnlyRowsWritten(4, &where)) << c.what << ": " << where;
        for (unsigned r = 0; r < 4; ++r)
            EXPECT_EQ(t.RowBytes(r), ref.RowBytes(r)) << c.what << " row " << r;
    }
}

// Records with zeros, infinities or NaN where numbers belong still give a
// mask of defined values, written only where the buffer says.
TEST_F(MaskGet, DegenerateDisplaysStayInsideTheBuffer)
{
    struct Case { const char *what; void (*change)(DisplayType &); unsigned word; };
    const Case cases[] = {
        {"no columns", [](DisplayType &t) { t.resolutionX = 0; }, 0},
        {"no rows", [](DisplayType &t) { t.resolutionY = 0; t.slant = 0.5f; }, 0},
        {"no width", [](DisplayType &t) { t.activeWidth = 0.0f; }, 0},
        {"no pitch", [](DisplayType &t) { t.elementPitch = 0.0f; }, 0},
        {"gap cancels the distance", [](DisplayType &t) { t.elementGap = -700.0f; }, 0},
        {"distance 0", [](DisplayType &t) { t.defaultDistance = 0; }, 1},
        {"infinite width", [](DisplayType &t) { t.activeWidth = INFINITY; }, 0},
        {"NaN offsets", [](DisplayType &t) { t.redOffsetX = std::nanf(""); t.blueOffsetY = -INFINITY; }, 0},
        {"widest footprint", [](DisplayType &t) { t.maskCodes[0] = 15u | 0xFFFF0000u; }, 0},
        {"huge offsets", [](DisplayType &t) { t.redOffsetX = 3e38f; t.blueOffsetX = -3e38f; }, 0},
    };
    for (const Case &c : cases) {
        DisplayType type = TestType();
        type.maskCodes[0] = 4 | (32u << 16);
        // Applied after the common mask code is set, so a case can replace that code too.
        c.change(type);
        Make(type);
        Texture t;
        t.replaceFormat = PxfBgra64;
        Reset();
        ASSERT_EQ(Get(t, Lists{{0.0f, 0.2f, 0.7f}}, c.word), 1) << c.what;
        ExpectNoFailure(c.what);
        std::string where;
        // The windows 0.2 and 0.5 wide give two rows. Success, a clean trace and untouched
        // surroundings are tested here, not the texel values.
        EXPECT_TRUE(t.OnlyRowsWritten(2, &where)) << c.what << ": " << where;
    }
}

// What a texel means: the share of the sub-pixel's footprint that lies in
// the window, from a direct computation in double precision.
double Overlap(double w, double u, double wmin)
{
    const double lo = std::fmax(-w / 2, u - wmin / 2);
    const double hi = std::fmin(w / 2, u + wmin / 2);
    return hi > lo ? (hi - lo) / wmin : 0.0;
}

double PhaseDistance(double phase)
{
    // Distance to the nearest whole number, from 0 to 0.5: a phase of 0.875 gives 0.125, so both
    // sides of the window are treated alike.
    return std::fabs(phase - std::floor(phase + 0.5));
}

TEST_F(MaskGet, TexelsAreTheFootprintShareInsideTheWindow)
{
    // The fixed seed repeats the same trials on each run, though another standard library may turn
    // the same random bits into other floats.
    std::mt19937 random(20261218u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int worst = 0;
    for (int trial = 0; trial < 60; ++trial) {
        DisplayType type = TestType();
        type.resolutionX = 640 + random() % 3200;
        type.resolutionY = 480 + random() % 2400;
        type.activeWidth = 100.0f + 900.0f * unit(random);
        type.activeHeight = 80.0f + 600.0f * unit(random);
        type.elementGap = (unit(random) < 0.3f ? -1.0f : 1.0f) * (0.2f + 5.0f * unit(random));
        type.elementPitch = 0.05f + 2.0f * unit(random);
        // Stays within 1.4 to either side, as a slant of 1.5 is refused by ZuDisMaskGet.
        type.slant = 1.4f * (2.0f * unit(random) - 1.0f);
        type.redOffsetX = 2.0f * unit(random) - 1.0f;
        type.redOffsetY = 0.5f * unit(random) - 0.25f;
        type.blueOffsetX = 2.0f * unit(random) - 1.0f;
        type.blueOffsetY = 0.5f * unit(random) - 0.25f;
        const unsigned n = random() % 11;
        type.maskCodes[0] = n | (random() % 2 ? 8u << 4 : 0u) | (random() % 1024u) << 16;
        // At least 300, which avoids the words 0 and 1 that select the display's default distance.
        const unsigned distance = 300 + random() % 2000;
        Make(type);

        std::vector<float> bounds = {0.0f};
        // Adds one to five windows. Once the sum reaches 1 the remaining boundaries repeat it and
        // give windows of no width.
        for (int i = random() % 5; i >= 0; --i)
            bounds.push_back(std::fmin(bounds.back() + unit(random) * 0.6f, 1.0f));
        Texture t;
        t.replaceFormat = PxfBgra64;
        ASSERT_EQ(Get(t, Lists{bounds}, distance), 1) << trial;
        // If no window is wide enough there is no mask and no buffer, so there are no texels to
        // read.
        if (H().widthCount == 0)
            continue;

        const double d = distance;
        // Computed in double and rounded to float once, like kx and ky below, to keep the expected
        // values within one step of 65535.
        const float q = static_cast<float>((d + type.elementGap) * type.elementPitch / d);
        const float kx = static_cast<float>(std::cos(static_cast<double>(type.slant)) *
                                            type.activeWidth / (type.resolutionX * double(q)));
        const float ky = static_cast<float>(std::sin(static_cast<double>(type.slant)) *
                                            type.activeHeight / (type.resolutionY * double(q)));
        const double texels = std::ldexp(1.0, static_cast<int>(n));
        const double footprint = (type.maskCodes[0] >> 16) / 256.0 * kx;
        // A footprint is never narrower than one texel, so with a small or zero code each texel
        // averages over its own width.
        const double wmin = std::fmax(1.0 / texels, footprint);
        // Lane order is blue, green, red. Green is the reference at 0, and the other two are
        // shifted by their offsets in pixels times the phase step per pixel.
        const double start[3] = {double(kx) * type.blueOffsetX + double(ky) * type.blueOffsetY,
                                 0.0,
                                 double(kx) * type.redOffsetX + double(ky) * type.redOffsetY};
        for (int r = 0; r < H().widthCount; ++r) {
            const double w = H().widths[r];
            for (unsigned x = 0; x < t.width; ++x) {
                const WidePixel p = t.Texel(static_cast<unsigned>(r), x);
                for (int lane = 0; lane < 3; ++lane) {
                    const double u = PhaseDistance(start[lane] + x / texels);
                    const double expected = 65535.0 * Overlap(w, u, wmin);
                    const int diff = static_cast<int>(std::ceil(std::fabs(p.lane[lane] - expected)));
                    worst = std::max(worst, diff);
                    ASSERT_LE(std::fabs(p.lane[lane] - expected), 1.0)
                        << "trial " << trial << " row " << r << " texel " << x << " lane " << lane;
                }
            }
        }
    }
    EXPECT_LE(worst, 1);
}

}  // namespace
