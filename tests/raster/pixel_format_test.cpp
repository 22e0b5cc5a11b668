// Pixel layouts: every load and store checked against the channel expansion
// and reduction rules, the DIB format table and the routine lookups.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ZuSdk.h"
#include "raster/pixel_format_dib.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// ---- An independent model of the layouts --------------------------------

// A channel: which WidePixel lane, and where its bits lie in the pixel read
// as one little-endian integer. Width 1 is the alpha bit of Pxf555.
struct Field {
    // Index into WidePixel::lane, one of B, G, R and A below.
    int lane;
    int shift;
    int width;
};

// One row of the model. The fields of a layout never overlap, which lets ExpectedStore combine
// them with a plain OR.
struct Layout {
    const char *name;
    PixelFormat code;
    int bytes;
    std::vector<Field> fields;  // a lane without a field is an absent alpha
};

// Lane numbers. The order equals the word order of PxfBgra64, so a WidePixel in memory reads as
// such a pixel.
enum { B = 0, G = 1, R = 2, A = 3 };

// The codes are written as numbers instead of the Pxf names, so the lookups in the table-driven
// tests do not depend on the header's constants. The table is built on the first call and lives
// until exit, so references into it stay valid.
const std::vector<Layout> &Layouts()
{
    static const std::vector<Layout> layouts = {
        {"Pxf555", 0x05000000u, 2, {{B, 0, 5}, {G, 5, 5}, {R, 10, 5}, {A, 15, 1}}},
        {"Pxf565", 0x05100000u, 2, {{B, 0, 5}, {G, 5, 6}, {R, 11, 5}}},
        {"PxfBgr24", 0x08000000u, 3, {{B, 0, 8}, {G, 8, 8}, {R, 16, 8}}},
        {"PxfBgra32", 0x08100000u, 4, {{B, 0, 8}, {G, 8, 8}, {R, 16, 8}, {A, 24, 8}}},
        {"PxfRgba32", 0x08200000u, 4, {{R, 0, 8}, {G, 8, 8}, {B, 16, 8}, {A, 24, 8}}},
        {"PxfArgb32", 0x08300000u, 4, {{A, 0, 8}, {R, 8, 8}, {G, 16, 8}, {B, 24, 8}}},
        {"PxfBgra64", 0x10000000u, 8, {{B, 0, 16}, {G, 16, 16}, {R, 32, 16}, {A, 48, 16}}},
        {"PxfRgba64", 0x10100000u, 8, {{R, 0, 16}, {G, 16, 16}, {B, 32, 16}, {A, 48, 16}}},
        {"PxfArgb64", 0x10200000u, 8, {{A, 0, 16}, {R, 16, 16}, {G, 32, 16}, {B, 48, 16}}},
    };
    return layouts;
}

// Widens a channel to 16 bits by repeating its bit pattern downwards, so zero stays zero and the
// maximum becomes 0xFFFF. With width 5, v = 1 gives 0x0800 | 0x0040 | 0x0002 = 0x0842, and v = 31
// gives 0xFFFF. With width 8, 0x12 times 0x0101 is 0x1212.
uint32_t Expand(int width, uint32_t v)
{
    switch (width) {
    case 1: return v ? 0xFFFF : 0;
    case 5: return ((v << 11) | (v << 6) | (v << 1) | (v >> 4)) & 0xFFFF;
    case 6: return ((v << 10) | (v << 4) | (v >> 2)) & 0xFFFF;
    case 8: return v * 0x0101;
    default: return v;
    }
}

// The sum is taken in 32 bits, so it cannot wrap before it is compared. Without the clamp 0xFFFF +
// 0x80 = 0x1007F would shift down to 0x100, nine bits, and spill into the neighbouring field.
uint32_t Saturated(uint32_t w, uint32_t add) { return w + add > 0xFFFF ? 0xFFFF : w + add; }

// Adds half a step of the narrow channel, then cuts the low bits off. For width 8 the step is
// 0x100 and half of it 0x80: 0x007F becomes 0xFF >> 8 = 0, and 0x0080 becomes 0x100 >> 8 = 1. The
// alpha bit is a threshold at 0x8000, and 16-bit words pass through.
uint32_t Reduce(int width, uint32_t w)
{
    switch (width) {
    case 1: return w >= 0x8000 ? 1 : 0;
    case 5: return Saturated(w, 0x400) >> 11;
    case 6: return Saturated(w, 0x200) >> 10;
    case 8: return Saturated(w, 0x80) >> 8;
    default: return w;
    }
}

// The mask is built in 64 bits and no width exceeds 16, so the cast to 32 bits loses nothing.
uint32_t FieldOf(uint64_t pixel, const Field &f)
{
    return static_cast<uint32_t>((pixel >> f.shift) & ((1ull << f.width) - 1));
}

WidePixel ExpectedLoad(const Layout &layout, uint64_t pixel)
{
    // Lane 3 starts opaque, and a layout without an alpha field leaves it so. The colour zeros are
    // always replaced, since each layout in the table has all three colour fields.
    WidePixel p = {{0, 0, 0, 0xFFFF}};
    for (const Field &f : layout.fields)
        p.lane[f.lane] = static_cast<unsigned short>(Expand(f.width, FieldOf(pixel, f)));
    return p;
}

// The reverse of ExpectedLoad, through Reduce. An alpha lane without a field is dropped, so for
// Pxf565 and PxfBgr24 lane 3 has no effect on the result.
uint64_t ExpectedStore(const Layout &layout, const WidePixel &p)
{
    uint64_t pixel = 0;
    for (const Field &f : layout.fields)
        pixel |= static_cast<uint64_t>(Reduce(f.width, p.lane[f.lane])) << f.shift;
    return pixel;
}

// Writes the low byte first whatever the host's byte order, which is the reading that the shifts
// in Field assume. Only the given number of bytes is touched, so the rest of the caller's buffer
// keeps its content.
void PutPixel(unsigned char *d, int bytes, uint64_t pixel)
{
    for (int k = 0; k < bytes; ++k)
        d[k] = static_cast<unsigned char>(pixel >> (8 * k));
}

// Undoes PutPixel. Each byte is widened to 64 bits before the shift, because in an 8-byte pixel
// the last one moves up by 56.
uint64_t GetPixel(const unsigned char *s, int bytes)
{
    uint64_t pixel = 0;
    for (int k = 0; k < bytes; ++k)
        pixel |= static_cast<uint64_t>(s[k]) << (8 * k);
    return pixel;
}

// Pixels in which every byte (8-bit layouts) or every word (16-bit ones)
// takes each of its values once, the positions differing from each other.
std::vector<uint64_t> Inputs(int bytes)
{
    std::vector<uint64_t> pixels;
    // Two-byte pixels are few enough to try all 65536 of them, so every combination of channels is
    // covered.
    if (bytes == 2) {
        for (uint32_t i = 0; i < 0x10000; ++i)
            pixels.push_back(i);
    } else if (bytes == 8) {
        // Each word is i plus a constant modulo 0x10000, so each runs through all its values once,
        // while a routine that mixes up two words is caught because they differ.
        for (uint64_t i = 0; i < 0x10000; ++i)
            pixels.push_back(i | ((i + 0x3C5B) & 0xFFFF) << 16 | ((i + 0x9E37) & 0xFFFF) << 32 |
                             ((i + 0x5A11) & 0xFFFF) << 48);
    } else {
        // Byte k is i + 97 * k modulo 256. For i = 0 the bytes of a 4-byte pixel are 0x00, 0x61,
        // 0xC2 and 0x23, so swapped channels show up.
        for (uint64_t i = 0; i < 0x100; ++i) {
            uint64_t pixel = 0;
            for (int k = 0; k < bytes; ++k)
                pixel |= ((i + 97 * k) & 0xFF) << (8 * k);
            pixels.push_back(pixel);
        }
    }
    return pixels;
}

// Four groups of four digits and three spaces take 19 characters, well within the buffer.
// LiteralExamples also compares lanes through this text, so that a failure prints them readably.
std::string Lanes(const WidePixel &p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04X %04X %04X %04X", p.lane[0], p.lane[1], p.lane[2],
                  p.lane[3]);
    return text;
}

// A fatal ASSERT cannot be used in a function that returns a value, so a failed lookup is only
// recorded here. The result may then be null, and callers that go on to loop check it first.
PixelLoadRoutine LoadOf(PixelFormat code)
{
    PixelLoadRoutine load = nullptr;
    EXPECT_NE(ZuPxfImMM1(code, &load), 0);
    return load;
}

// Works as LoadOf does, for the store routine.
PixelStoreRoutine StoreOf(PixelFormat code)
{
    PixelStoreRoutine store = nullptr;
    EXPECT_NE(ZuPxfEmMM1(code, &store), 0);
    return store;
}

// ---- Loads and stores ----------------------------------------------------

TEST(PixelFormat, LoadsExpandEveryInputValue)
{
    for (const Layout &layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        PixelLoadRoutine load = LoadOf(layout.code);
        ASSERT_NE(load, nullptr);
        int failures = 0;
        for (uint64_t pixel : Inputs(layout.bytes)) {
            unsigned char buffer[8];
            PutPixel(buffer, layout.bytes, pixel);
            // The lanes start with a value that no 8-bit channel expands to, so a lane the routine
            // fails to write, an absent alpha included, does not pass for a correct one.
            WidePixel got = {{0x1234, 0x1234, 0x1234, 0x1234}};
            const unsigned char *next = load(buffer, &got);
            const WidePixel want = ExpectedLoad(layout, pixel);
            // memcmp over the whole struct is valid because WidePixel is just its four 16-bit
            // lanes, which WidePixelLanesInEveryLayout pins to 8 bytes. The returned cursor must
            // stand right behind the pixel.
            if (next != buffer + layout.bytes || std::memcmp(&got, &want, sizeof got) != 0) {
                ADD_FAILURE() << "pixel 0x" << std::hex << pixel << ": got " << Lanes(got)
                              << ", want " << Lanes(want) << ", cursor +" << (next - buffer);
                // Stops this layout after five reports, as one broken routine could otherwise
                // print 65536 of them. The other layouts still run.
                if (++failures == 5)
                    break;
            }
        }
    }
}

TEST(PixelFormat, StoresReduceEveryLaneValueAndWriteExactlyOnePixel)
{
    for (const Layout &layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        PixelStoreRoutine store = StoreOf(layout.code);
        ASSERT_NE(store, nullptr);
        int failures = 0;
        for (uint32_t i = 0; i < 0x10000 && failures < 5; ++i) {
            // The casts wrap modulo 0x10000, so over the loop each lane takes all 65536 values,
            // and at any moment the four lanes differ. That covers every rounding step and the
            // saturated top end.
            const WidePixel p = {{static_cast<unsigned short>(i),
                                  static_cast<unsigned short>(i + 0x4F1B),
                                  static_cast<unsigned short>(i + 0x8123),
                                  static_cast<unsigned short>(i + 0xC3D7)}};
            const uint64_t want = ExpectedStore(layout, p);
            // Two guard fillings: a byte of the pixel that keeps either one
            // was not written, a byte outside it that changed was overwritten.
            for (int guard : {0x00, 0xFF}) {
                // The pixel starts at offset 4 and is at most 8 bytes long, so at least four guard
                // bytes remain on each side of it.
                unsigned char buffer[16];
                std::memset(buffer, guard, sizeof buffer);
                unsigned char *next = store(buffer + 4, p);
                bool ok = next == buffer + 4 + layout.bytes &&
                          GetPixel(buffer + 4, layout.bytes) == want;
                for (int k = 0; k < 16; ++k)
                    if ((k < 4 || k >= 4 + layout.bytes) && buffer[k] != guard)
                        ok = false;
                if (!ok) {
                    ADD_FAILURE() << "lanes " << Lanes(p) << " guard " << guard << ": got 0x"
                                  << std::hex << GetPixel(buffer + 4, layout.bytes) << ", want 0x"
                                  << want << ", cursor +" << std::dec << (next - buffer - 4);
                    ++failures;
                }
            }
        }
    }
}

// A load and a store in sequence raise the upper half of each channel range,
// except its maximum, by one; 16-bit words and the alpha bit come back as
// they went in.
uint32_t RoundTripped(int width, uint32_t v)
{
    // Why the upper half moves: for width 8, 0x80 expands to 0x8080, and adding 0x80 gives 0x8100,
    // which reduces to 0x81. 0x7F gives 0x7F7F + 0x80 = 0x7FFF and stays 0x7F. 0xFF saturates and
    // stays. For width 5, 16 expands to 0x8421, plus 0x400 is 0x8821, and the result is 17.
    const uint32_t max = (1u << width) - 1;
    if (width == 8 || width == 5 || width == 6)
        return v >= (max + 1) / 2 && v < max ? v + 1 : v;
    return v;
}

TEST(PixelFormat, LoadThenStoreRaisesTheUpperHalfOfEachRangeByOne)
{
    for (const Layout &layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        PixelLoadRoutine load = LoadOf(layout.code);
        PixelStoreRoutine store = StoreOf(layout.code);
        ASSERT_TRUE(load && store);
        for (const Field &f : layout.fields) {
            const uint32_t count = f.width == 16 ? 0x10000 : 1u << f.width;
            for (uint32_t v = 0; v < count; ++v) {
                unsigned char buffer[8];
                // Only the field under test is non-zero, so its value is traced alone through the
                // load and the store.
                PutPixel(buffer, layout.bytes, static_cast<uint64_t>(v) << f.shift);
                WidePixel p;
                // The store goes back into the same buffer. This works because the load has put
                // everything into p before the first byte is overwritten.
                load(buffer, &p);
                store(buffer, p);
                ASSERT_EQ(FieldOf(GetPixel(buffer, layout.bytes), f), RoundTripped(f.width, v))
                    << "lane " << f.lane << " value " << v;
            }
        }
    }
}

// The stated examples, as literal values.
TEST(PixelFormat, LiteralExamples)
{
    PixelLoadRoutine load555 = LoadOf(Pxf555);
    PixelStoreRoutine store555 = StoreOf(Pxf555);
    // Expected values are literals here, so an error shared by Expand and the routines would still
    // be seen. 0x8000 sets just the alpha bit, 0x7FFF all colours without it; 0x0001 and 0x0010
    // are the lowest and highest bit of blue.
    struct {
        uint16_t word;
        WidePixel lanes;
    } const loads[] = {
        {0x8000, {{0, 0, 0, 0xFFFF}}},
        {0x7FFF, {{0xFFFF, 0xFFFF, 0xFFFF, 0}}},
        {0x0001, {{0x0842, 0, 0, 0}}},
        {0x0010, {{0x8421, 0, 0, 0}}},
    };
    for (const auto &c : loads) {
        unsigned char word[2] = {static_cast<unsigned char>(c.word),
                                 static_cast<unsigned char>(c.word >> 8)};
        WidePixel p;
        load555(word, &p);
        EXPECT_EQ(Lanes(p), Lanes(c.lanes)) << "word 0x" << std::hex << c.word;
    }

    // The alpha bit is bit 15 of the word and thus the top bit of the second byte. The first two
    // cases lie on either side of the 0x8000 threshold.
    struct {
        unsigned short alpha;
        unsigned char high;
    } const alphaBits[] = {{0x7FFF, 0x00}, {0x8000, 0x80}, {0xFFFF, 0x80}};
    for (const auto &c : alphaBits) {
        unsigned char word[2];
        store555(word, WidePixel{{0, 0, 0, c.alpha}});
        EXPECT_EQ(word[0], 0);
        EXPECT_EQ(word[1], c.high) << "alpha 0x" << std::hex << c.alpha;
    }

    PixelStoreRoutine store32 = StoreOf(PxfBgra32);
    // The first pair brackets the first rounding step. 0xFF7F + 0x80 is exactly 0xFFFF and still
    // fits; 0xFF80 is the first lane value that needs the clamp, without which the byte would wrap
    // to 0.
    struct {
        unsigned short lane;
        unsigned char byte;
    } const narrow[] = {{0x007F, 0x00}, {0x0080, 0x01}, {0xFF7F, 0xFF}, {0xFF80, 0xFF}, {0xFFFF, 0xFF}};
    for (const auto &c : narrow) {
        unsigned char px[4];
        store32(px, WidePixel{{c.lane, c.lane, c.lane, c.lane}});
        for (unsigned char b : px)
            EXPECT_EQ(b, c.byte) << "lane 0x" << std::hex << c.lane;
    }

    unsigned char bgr[3] = {1, 2, 3};
    WidePixel p;
    EXPECT_EQ(LoadOf(PxfBgr24)(bgr, &p), bgr + 3);
    EXPECT_EQ(Lanes(p), Lanes(WidePixel{{0x0101, 0x0202, 0x0303, 0xFFFF}}));
}

// Lane 0 blue, lane 1 green, lane 2 red, lane 3 alpha, in memory exactly a
// PxfBgra64 pixel; each layout puts the lanes where its table says.
TEST(PixelFormat, WidePixelLanesInEveryLayout)
{
    static_assert(sizeof(WidePixel) == 8, "WidePixel is 64 bits");
    // Every low byte is below 0x80, so rounding to 8 bits never carries and the narrow layouts
    // hold just the high bytes: 0x1122 becomes 0x11.
    const WidePixel p = {{0x1122, 0x3344, 0x5566, 0x7766}};  // blue green red alpha
    struct {
        PixelFormat code;
        std::vector<unsigned char> bytes;
    } const cases[] = {
        {PxfBgra64, {0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0x66, 0x77}},
        {PxfRgba64, {0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x66, 0x77}},
        {PxfArgb64, {0x66, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
        {PxfBgra32, {0x11, 0x33, 0x55, 0x77}},
        {PxfRgba32, {0x55, 0x33, 0x11, 0x77}},
        {PxfArgb32, {0x77, 0x55, 0x33, 0x11}},
        {PxfBgr24, {0x11, 0x33, 0x55}},
    };
    for (const auto &c : cases) {
        unsigned char out[8] = {};
        // The length comes from the returned cursor. It is asserted before it is used as the end
        // of a range in out.
        const size_t n = StoreOf(c.code)(out, p) - out;
        ASSERT_EQ(n, c.bytes.size()) << std::hex << c.code;
        EXPECT_EQ(std::vector<unsigned char>(out, out + n), c.bytes) << std::hex << c.code;
    }
    // Compares the struct's own bytes with the PxfBgra64 case, which must therefore stay first in
    // the table. It holds on a little-endian host.
    unsigned char memory[8];
    std::memcpy(memory, &p, sizeof p);
    EXPECT_EQ(std::vector<unsigned char>(memory, memory + 8), cases[0].bytes);
}

// ---- Routine lookups -----------------------------------------------------

TEST(PixelFormat, LookupsIgnoreFlagAndLowBits)
{
    for (const Layout &layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        // The last value sets all twenty low bits, so the lookups must ignore them together as
        // well as the two flags.
        for (PixelFormat extra : {0u, PxfBottomUp, PxfCoverageAlpha, 0x000FFFFFu}) {
            PixelStoreRoutine store = nullptr;
            PixelLoadRoutine load = nullptr;
            EXPECT_EQ(ZuPxfEmMM1(layout.code | extra, &store), layout.bytes);
            EXPECT_EQ(ZuPxfImMM1(layout.code | extra, &load), layout.bytes);
            EXPECT_EQ(store, StoreOf(layout.code));
            EXPECT_EQ(load, LoadOf(layout.code));
            // A null destination is allowed: the lookup then just reports the pixel size.
            EXPECT_EQ(ZuPxfEmMM1(layout.code | extra, nullptr), layout.bytes);
            EXPECT_EQ(ZuPxfImMM1(layout.code | extra, nullptr), layout.bytes);
        }
    }
}

TEST(PixelFormat, UnsupportedCodesGiveZeroAndANullRoutine)
{
    // Several codes lie one step past a supported one, such as 0x05200000 after Pxf565 and
    // 0x10300000 after PxfArgb64. The last consists of flags without a layout.
    for (PixelFormat code : {0u, 0x08400000u, 0x05200000u, 0x10300000u, 0x08F00000u, 0x06000000u,
                             0x04000000u, 0x20000000u, 0xFFF00000u, PxfBottomUp | PxfCoverageAlpha}) {
        // Both pointers start with working routines, so finding null afterwards proves that the
        // failed lookup cleared them.
        PixelStoreRoutine store = StoreOf(PxfBgra32);
        PixelLoadRoutine load = LoadOf(PxfBgra32);
        EXPECT_EQ(ZuPxfEmMM1(code, &store), 0) << std::hex << code;
        EXPECT_EQ(ZuPxfImMM1(code, &load), 0) << std::hex << code;
        EXPECT_EQ(store, nullptr);
        EXPECT_EQ(load, nullptr);
        EXPECT_EQ(ZuPxfEmMM1(code, nullptr), 0);
        EXPECT_EQ(ZuPxfImMM1(code, nullptr), 0);
    }
}

// ---- Formats of device-independent bitmaps -------------------------------

constexpr uint32_t kRgb = 0, kRle8 = 1, kBitfields = 3;

// One description and the format expected for it. FromDibDescriptions turns it into a section or a
// bare header, according to kind.
struct DibCase {
    // First argument of ZuPxfFrom: 1 for a section with masks, 2 for a bare header.
    int kind;
    uint16_t planes;
    uint16_t bits;
    uint32_t compression;
    // Channel masks. They reach ZuPxfFrom only inside a section, so rows of kind 2 leave them
    // zero.
    uint32_t red, green, blue;
    // The sign gives the row order: a positive height adds PxfBottomUp, zero and negative ones do
    // not.
    int32_t height;
    // Zero means that the description has no supported format.
    PixelFormat want;
};

// With masks, 16-bit BI_BITFIELDS must match 555 or 565 exactly; swapped red and blue give 0.
// Without them it is taken as 565. The kinds also differ in strictness: 24 bits with BI_BITFIELDS
// and 32 bits with RLE give 0 for a section but a format for a bare header. The first row is
// reused at the end of FromDibDescriptions and must stay valid as a bare header too.
const DibCase kDibCases[] = {
    // A DIBSECTION: header and masks.
    {1, 1, 16, kRgb, 0, 0, 0, -1, Pxf555},
    {1, 1, 16, kRgb, 0xF800, 0x07E0, 0x001F, -1, Pxf555},  // masks ignored for BI_RGB
    {1, 1, 16, kBitfields, 0x7C00, 0x03E0, 0x001F, -1, Pxf555},
    {1, 1, 16, kBitfields, 0xF800, 0x07E0, 0x001F, 480, Pxf565 | PxfBottomUp},
    {1, 1, 16, kBitfields, 0xF800, 0x07E0, 0x001F, -480, Pxf565},
    {1, 1, 16, kBitfields, 0x001F, 0x07E0, 0xF800, -1, 0},
    {1, 1, 16, kBitfields, 0x7C00, 0x03E0, 0x003F, -1, 0},
    {1, 1, 16, kRle8, 0, 0, 0, -1, 0},
    {1, 1, 24, kRgb, 0, 0, 0, 1, PxfBgr24 | PxfBottomUp},
    {1, 1, 24, kBitfields, 0xFF0000, 0xFF00, 0xFF, -1, 0},
    {1, 1, 32, kRgb, 0, 0, 0, 0, PxfBgra32},
    {1, 1, 32, kBitfields, 0xFF0000, 0xFF00, 0xFF, 7, PxfBgra32 | PxfBottomUp},
    {1, 1, 32, kBitfields, 0xFF, 0xFF00, 0xFF0000, -1, 0},
    {1, 1, 32, kRle8, 0, 0, 0, -1, 0},
    {1, 0, 32, kRgb, 0, 0, 0, -1, 0},
    {1, 2, 24, kRgb, 0, 0, 0, -1, 0},
    {1, 1, 8, kRgb, 0, 0, 0, -1, 0},
    {1, 1, 15, kRgb, 0, 0, 0, -1, 0},
    {1, 1, 0, kRgb, 0, 0, 0, -1, 0},
    // A BITMAPINFOHEADER alone: no masks to look at.
    {2, 1, 16, kRgb, 0, 0, 0, 5, Pxf555 | PxfBottomUp},
    {2, 1, 16, kBitfields, 0, 0, 0, -5, Pxf565},
    {2, 1, 16, kRle8, 0, 0, 0, -5, 0},
    {2, 1, 24, kBitfields, 0, 0, 0, -5, PxfBgr24},
    {2, 1, 32, kBitfields, 0, 0, 0, -480, PxfBgra32},
    {2, 1, 32, kRle8, 0, 0, 0, 480, PxfBgra32 | PxfBottomUp},
    {2, 2, 32, kRgb, 0, 0, 0, -1, 0},
    {2, 1, 8, kRgb, 0, 0, 0, -1, 0},
    {2, 1, 1, kRgb, 0, 0, 0, -1, 0},
    // Kinds other than 1 and 2.
    {0, 1, 32, kRgb, 0, 0, 0, -1, 0},
    {3, 1, 32, kRgb, 0, 0, 0, -1, 0},
    {-1, 1, 32, kRgb, 0, 0, 0, -1, 0},
};

zu::DibInfoHeader Header(const DibCase &c)
{
    zu::DibInfoHeader h = {};
    h.biSize = sizeof h;
    h.biWidth = 640;
    h.biHeight = c.height;
    h.biPlanes = c.planes;
    h.biBitCount = c.bits;
    h.biCompression = c.compression;
    return h;
}

TEST(PixelFormat, FromDibDescriptions)
{
    for (const DibCase &c : kDibCases) {
        zu::DibSection section = {};
        section.dsBmih = Header(c);
        section.dsBitfields[0] = c.red;
        section.dsBitfields[1] = c.green;
        section.dsBitfields[2] = c.blue;
        const zu::DibInfoHeader header = Header(c);
        // Kinds other than 1 and 2 get the section, so their expected 0 is due to the kind and not
        // to a null pointer.
        const void *description = c.kind == 2 ? static_cast<const void *>(&header)
                                              : static_cast<const void *>(&section);
        EXPECT_EQ(ZuPxfFrom(c.kind, description), c.want)
            << "kind " << c.kind << " planes " << c.planes << " bits " << c.bits
            << " compression " << c.compression << std::hex << " masks " << c.red << ' '
            << c.green << ' ' << c.blue << std::dec << " height " << c.height;
    }
    // The same kind of call with a real header succeeds, which shows that the zeros are caused by
    // the null pointer.
    zu::DibInfoHeader header = Header(kDibCases[0]);
    EXPECT_EQ(ZuPxfFrom(1, nullptr), 0u);
    EXPECT_EQ(ZuPxfFrom(2, nullptr), 0u);
    EXPECT_NE(ZuPxfFrom(2, &header), 0u);
}

#if defined(_WIN32)
// The test below hands the system's structures to ZuPxfFrom through a void pointer, while the
// tests above fill the zu ones. Both must therefore place the fields alike, or one of the two
// would be misread.
static_assert(sizeof(zu::DibInfoHeader) == sizeof(BITMAPINFOHEADER), "header size");
static_assert(offsetof(zu::DibSection, dsBmih) == offsetof(DIBSECTION, dsBmih), "header offset");
static_assert(offsetof(zu::DibSection, dsBitfields) == offsetof(DIBSECTION, dsBitfields),
              "mask offset");
static_assert(offsetof(zu::DibInfoHeader, biHeight) == offsetof(BITMAPINFOHEADER, biHeight) &&
                  offsetof(zu::DibInfoHeader, biPlanes) == offsetof(BITMAPINFOHEADER, biPlanes) &&
                  offsetof(zu::DibInfoHeader, biBitCount) == offsetof(BITMAPINFOHEADER, biBitCount) &&
                  offsetof(zu::DibInfoHeader, biCompression) ==
                      offsetof(BITMAPINFOHEADER, biCompression),
              "header fields");

// A DIB section made by the system, described by the system.
TEST(PixelFormat, FromSystemDibSections)
{
    struct {
        WORD bits;
        DWORD compression;
        DWORD masks[3];
        PixelFormat want;
    } const cases[] = {
        {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, Pxf565},
        {16, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, Pxf555},
        {16, BI_RGB, {0, 0, 0}, Pxf555},
        {24, BI_RGB, {0, 0, 0}, PxfBgr24},
        {32, BI_RGB, {0, 0, 0}, PxfBgra32},
    };
    for (const auto &c : cases) {
        // BITMAPINFO declares room for one colour entry only, but with BI_BITFIELDS the system
        // reads three masks directly behind the header.
        struct {
            BITMAPINFOHEADER header;
            DWORD masks[3];
        } info = {};
        info.header.biSize = sizeof info.header;
        info.header.biWidth = 8;
        // Positive, hence a bottom-up bitmap, which is why PxfBottomUp is added to every expected
        // format below.
        info.header.biHeight = 4;
        info.header.biPlanes = 1;
        info.header.biBitCount = c.bits;
        info.header.biCompression = c.compression;
        std::memcpy(info.masks, c.masks, sizeof info.masks);
        void *bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info),
                                          DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        DIBSECTION section = {};
        // GetObject returns the number of bytes it stored. The full size confirms that the masks
        // were filled in, not just the leading BITMAP.
        ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
        EXPECT_EQ(ZuPxfFrom(1, &section), c.want | PxfBottomUp) << c.bits;
        // The bare header cannot show the masks, so the 555 bitfields case is reported as 565
        // here, though the section above gives 555.
        EXPECT_EQ(ZuPxfFrom(2, &info.header), (c.want == Pxf555 && c.compression == BI_BITFIELDS
                                                   ? Pxf565 : c.want) | PxfBottomUp)
            << c.bits;
        DeleteObject(bitmap);
    }
}
#endif

}  // namespace
