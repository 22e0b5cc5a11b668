// Writing a record as a description.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "description.h"
#include "text_codec.h"

namespace zudis {

namespace {

// Turns a record into TOML text with units and explanations as comments. WriteDescription goes
// through the fields in a fixed order; FieldText extracts the fixed-size texts and Line lays out
// each "key = value" pair. What the text cannot carry is not an error but goes into a list of
// notes. The keys must be the ones ReadDescription asks for, or the output could not be read back.
constexpr double kPi = 3.14159265358979323846;

// The text of a fixed-size field up to its terminator; notes what the text
// form drops.
std::string FieldText(const char *field, size_t size, const char *name,
                      std::vector<std::string> *notes)
{
    const void *end = std::memchr(field, 0, size);
    // Without a terminator the last byte is given up, because the reader accepts at most size - 1
    // characters for a field of this size.
    const size_t length = end ? static_cast<const char *>(end) - field : size - 1;
    if (end == nullptr)
        notes->push_back(std::string(name) + " has no terminator; its last byte is dropped");
    // Starts just behind the terminator and stops at the first byte that is not zero, so a field
    // gets at most one such note. The loop is skipped when there is no terminator.
    for (size_t i = length + 1; end != nullptr && i < size; ++i) {
        if (field[i] != 0) {
            notes->push_back(std::string(name) + " has bytes after its terminator; they are dropped");
            break;
        }
    }
    return Latin1ToUtf8(std::string(field, length));
}

void Line(std::string *out, const char *key, const std::string &value, const char *comment)
{
    std::string line = std::string(key) + " = " + value;
    if (comment != nullptr && *comment != '\0') {
        // Short lines are padded so that their comments line up: "refreshRate = 60" has 16
        // characters and gets 12 spaces. Longer ones push their comment to the right.
        if (line.size() < 28)
            line.resize(28, ' ');
        line += "  # ";
        line += comment;
    }
    *out += line + "\n";
}

std::string Unsigned(uint32_t value) { return std::to_string(value); }

}  // namespace

std::string WriteDescription(const DisplayType &type, std::vector<std::string> *notes)
{
    // Stands in for the list when the caller passes null, so the code below can add notes without
    // testing.
    std::vector<std::string> ignored;
    if (notes == nullptr)
        notes = &ignored;
    // The comparison includes the terminator, so a longer mark that merely begins with the right
    // letters does not match. The bytes behind it are looked at only when the mark is right.
    if (std::memcmp(type.magic, ZU_DISPLAY_MAGIC, sizeof ZU_DISPLAY_MAGIC) != 0)
        notes->push_back("the format mark is not \"" ZU_DISPLAY_MAGIC "\"; a file made from this "
                         "text will carry the right one");
    else
        for (size_t i = sizeof ZU_DISPLAY_MAGIC; i < sizeof type.magic; ++i)
            if (type.magic[i] != 0) {
                notes->push_back("the format mark has bytes after its terminator; they are dropped");
                break;
            }

    std::string out;
    out += "# Display type description (zudis). Lengths in millimetres.\n";
    Line(&out, "name", QuotedString(FieldText(type.name, sizeof type.name, "name", notes)),
         "at most 60 characters");
    Line(&out, "shortText",
         QuotedString(FieldText(type.shortText, sizeof type.shortText, "shortText", notes)),
         "at most 22 characters");
    out += "\n# Video mode\n";
    Line(&out, "resolutionX", Unsigned(type.resolutionX), "pixels");
    Line(&out, "resolutionY", Unsigned(type.resolutionY), "pixels");
    Line(&out, "refreshRate", Unsigned(type.refreshRate), "Hz");
    out += "\n# Picture area\n";
    Line(&out, "activeWidth", FloatText(type.activeWidth), "mm");
    Line(&out, "activeHeight", FloatText(type.activeHeight), "mm");
    out += "\n# Red and blue sub-pixels relative to the green one, in pixels: X to the\n"
           "# right, Y upward (a positive redOffsetY puts red above green)\n";
    Line(&out, "redOffsetX", FloatText(type.redOffsetX), nullptr);
    Line(&out, "redOffsetY", FloatText(type.redOffsetY), nullptr);
    Line(&out, "blueOffsetX", FloatText(type.blueOffsetX), nullptr);
    Line(&out, "blueOffsetY", FloatText(type.blueOffsetY), nullptr);
    out += "\n# Optical layer\n";
    Line(&out, "elementGap", FloatText(type.elementGap),
         "mm, optical gap: glass thickness / refractive index; negative: behind the pixels");
    Line(&out, "elementPitch", FloatText(type.elementPitch), "mm, across the stripes");
    char degrees[64];
    // The degrees appear only in the comment. The value itself stays in radians, as stored, so
    // reading it back needs no conversion.
    std::snprintf(degrees, sizeof degrees, "radians (%.4f degrees)",
                  static_cast<double>(type.slant) * 180.0 / kPi);
    Line(&out, "slant", FloatText(type.slant), degrees);
    out += "\n# Defaults of a display's usage\n";
    // The stored phase is shown as a fraction; ReadCentering turns it back with FractionToPhase.
    Line(&out, "defaultCentering", PhaseText(type.defaultCentering), "fraction of one period");
    Line(&out, "defaultDistance", Unsigned(type.defaultDistance), "mm");
    out += "\n# View hints\n";
    Line(&out, "hintScaleA", FloatText(type.hintScaleA), nullptr);
    Line(&out, "hintScaleB", FloatText(type.hintScaleB), nullptr);
    Line(&out, "hintLength", FloatText(type.hintLength), "mm");

    bool anyReserved = false;
    // The reader leaves these words 0 when the key is absent, so leaving out an all-zero list
    // loses nothing.
    for (unsigned int word : type.reserved)
        anyReserved = anyReserved || word != 0;
    if (anyReserved) {
        std::string words = "[";
        // Once one word is set, all 15 are written, zeros included, so that each keeps its index.
        for (size_t i = 0; i < 15; ++i)
            words += (i ? ", " : "") + Unsigned(type.reserved[i]);
        // The key argument also carries a blank line and a comment line that go in front of the
        // real key.
        Line(&out, "\n# Kept as they are\nreserved", words + "]", nullptr);
    }

    // The mask tables have to come last: in TOML, a key after a [[mask]] header belongs to that
    // table and no longer to the top level.
    out += "\n# Mask layout codes of variants 0 to 3: texture 2^n texels per period,\n"
           "# precision below 8 asks for a 16-bit mask, 8 or more for a 24-bit one,\n"
           "# footprint of a sub-pixel in pixels (a multiple of 1/256)\n";
    for (int v = 0; v < 4; ++v) {
        // Takes apart what ReadMaskCode packs: 0x01800088 gives n 8, precision 8 and footprint
        // 0x180 / 256 = 1.5.
        const uint32_t code = type.maskCodes[v];
        char header[64];
        std::snprintf(header, sizeof header, "\n[[mask]]  # variant %d, code 0x%08X\n", v,
                      static_cast<unsigned>(code));
        out += header;
        Line(&out, "n", Unsigned(code & 15u), nullptr);
        Line(&out, "precision", Unsigned((code >> 4) & 0xFFu), nullptr);
        Line(&out, "footprint", DoubleText((code >> 16) / 256.0), "pixels");
        // Written only when set, since the reader treats an absent "spare" as 0.
        if ((code >> 12) & 15u)
            Line(&out, "spare", Unsigned((code >> 12) & 15u), "bits 12 to 15, not used");
    }
    return out;
}

}  // namespace zudis
