// The configured-display parser on arbitrary setting text. Besides memory
// errors it checks what parsing promises: at most 16 entries, each naming
// exactly one installed type by its whole name, with bit 0 of centering
// clear; and writing the entries and parsing that text again gives the same
// entries (but for a centering of 0, which stands for the type's default).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZuSdk.h"
#include "display/display_entry.h"
#include "fuzz_support.h"
#include "support/display_type_builder.h"

namespace {

constexpr uint32_t kTypes = 6;
DisplayType gTypes[kTypes + 1];

void Fail(const char *what)
{
    std::fprintf(stderr, "display_dev_fuzz: %s\n", what);
    std::abort();
}

void SetUpTypes()
{
    // Entry 0 is never a type number. Two types share a name, one name has
    // the full 60 characters and one fills its field without a terminator.
    const char *names[kTypes + 1] = {"unused", "A", "B", "Twin", "Twin", nullptr, nullptr};
    for (uint32_t i = 0; i <= kTypes; ++i) {
        gTypes[i] = zutest::DisplayTypeBuilder(names[i] != nullptr ? names[i] : "")
                        .Viewer(i == 2 ? 0 : 600 + i, i == 1 ? 1 : 0x80000001u + i);
    }
    std::memset(gTypes[5].name, 'L', 60);
    std::memset(gTypes[6].name, 'U', sizeof gTypes[6].name);
}

bool Same(const zu::DisplayEntry &a, const zu::DisplayEntry &b)
{
    return a.type == b.type && a.desktopX == b.desktopX && a.desktopY == b.desktopY &&
           a.viewDistance == b.viewDistance && a.centering == b.centering;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zufuzz::AttachLibraryOnce();
    SetUpTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The setting is read into a buffer of this size; the text ends at its
    // first zero byte.
    char text[zu::kEntryTextSize];
    size_t length = size < sizeof text - 1 ? size : sizeof text - 1;
    std::memcpy(text, data, length);
    text[length] = '\0';

    zu::DisplayEntry entries[zu::kEntrySlots + 1];
    std::memset(entries, 0xEE, sizeof entries);
    const zu::DisplayEntry canary = entries[zu::kEntrySlots];
    uint32_t count = zu::ParseDisplayEntries(text, gTypes, kTypes, entries);
    if (count > zu::kEntrySlots)
        Fail("more than 16 entries");
    if (!Same(entries[zu::kEntrySlots], canary))
        Fail("wrote past the table");
    for (uint32_t i = 0; i < count; ++i) {
        const zu::DisplayEntry &entry = entries[i];
        if (entry.type != 1 && entry.type != 2 && entry.type != 5)
            Fail("entry names no single installed type");
        if (entry.centering & 1u)
            Fail("centering bit 0 set");
    }

    uint32_t numbers[zu::kEntrySlots];
    DisplayUsage usages[zu::kEntrySlots];
    for (uint32_t i = 0; i < count; ++i) {
        numbers[i] = entries[i].type;
        usages[i] = DisplayUsage{entries[i].desktopX, entries[i].desktopY,
                                 entries[i].viewDistance, entries[i].centering};
    }
    char written[zu::kEntryTextSize];
    if (zu::FormatDisplayEntries(count, numbers, usages, gTypes, kTypes, written,
                                 sizeof written) != 0)
        Fail("parsed entries cannot be written");
    zu::DisplayEntry again[zu::kEntrySlots];
    if (zu::ParseDisplayEntries(written, gTypes, kTypes, again) != count)
        Fail("written text parses to another count");
    for (uint32_t i = 0; i < count; ++i) {
        // A centering that was cleared to 0 reads back as the type's default.
        zu::DisplayEntry expected = entries[i];
        if (expected.centering == 0)
            expected.centering = gTypes[expected.type].defaultCentering & ~1u;
        if (!Same(expected, again[i]))
            Fail("written text parses to other entries");
    }
    return 0;
}
