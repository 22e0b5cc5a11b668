// Reading a description into a record.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

#include <toml++/toml.h>

#include "description.h"
#include "text_codec.h"

namespace zudis {

namespace {

// Turns the TOML text of a description into a binary record. ReadDescription parses the text,
// clears the record, stamps the format mark and then asks a FieldReader for one key after another;
// each [[mask]] table gets a FieldReader of its own. Failures are appended to one shared problem
// list while reading goes on, so a single run reports every bad field it meets. A key counts as
// known only once it has been asked for, so all lookups must happen before the reader goes out of
// scope.
constexpr double kPi = 3.14159265358979323846;
constexpr int kMaskVariants = 4;
constexpr int kReservedWords = 15;

// The wording completes the sentence built in Wrong, as in "must be an integer, not a text".
const char *KindName(const toml::node &node)
{
    switch (node.type()) {
    case toml::node_type::string: return "a text";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a number with a fraction";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::array: return "a list";
    case toml::node_type::table: return "a table";
    default: return "a date or time";
    }
}

// Reads the fields of one table, remembering problems with their positions.
class FieldReader {
public:
    // The table is kept by reference, so the parsed document must outlive the reader. The prefix
    // is empty for the top level and, for example, "mask[2]." for a mask table.
    FieldReader(const toml::table &table, std::string prefix, Problems *problems)
        : table_(table), prefix_(std::move(prefix)), problems_(problems)
    {
    }

    // Every key of the table that was not asked for is reported as unknown.
    ~FieldReader()
    {
        // Runs when the reader goes out of scope, so unknown keys come after the other problems of
        // the same table. A misspelt required key is reported twice: the right name as missing,
        // the wrong one as unknown.
        for (auto &&entry : table_) {
            const std::string key(entry.first.str());
            if (asked_.count(key) == 0)
                Add(key, "unknown field", entry.first.source());
        }
    }

    const toml::node *Find(const char *key, bool required)
    {
        // The key is noted even when it is absent or its value is refused later, so a bad value is
        // not also called unknown. Asking twice does no harm, because this is a set.
        asked_.insert(key);
        const toml::node *node = table_.get(key);
        // A missing field of a [[mask]] table points at that table.
        if (node == nullptr && required)
            Add(key, "missing", prefix_.empty() ? toml::source_region{} : table_.source());
        return node;
    }

    void Wrong(const char *key, const toml::node &node, const std::string &expected)
    {
        Add(key, "must be " + expected + ", not " + KindName(node), node.source());
    }

    // For a value of the right kind that breaks a rule; Wrong is for a value of the wrong kind.
    void Bad(const char *key, const toml::node &node, const std::string &message)
    {
        Add(key, message, node.source());
    }

    // An unsigned integer from low to high.
    bool Unsigned(const char *key, uint32_t *out, uint64_t low = 0, uint64_t high = UINT32_MAX,
                  bool required = true, const char *unit = "")
    {
        // On failure *out is left alone here and in the other readers, so it keeps the 0 the
        // caller put there.
        const toml::node *node = Find(key, required);
        if (node == nullptr)
            return false;
        // There is no conversion from fractions: 60.0 is refused where 60 is accepted.
        if (!node->is_integer()) {
            Wrong(key, *node, "an integer");
            return false;
        }
        const int64_t value = node->as_integer()->get();
        // TOML integers are signed 64-bit, so the sign is tested before the casts to unsigned.
        // With low 0 and high 15, both -1 and 16 are refused and 15 passes.
        if (value < 0 || static_cast<uint64_t>(value) < low || static_cast<uint64_t>(value) > high) {
            char range[96];
            std::snprintf(range, sizeof range, "must be from %llu to %llu%s, not %lld",
                          static_cast<unsigned long long>(low),
                          static_cast<unsigned long long>(high), unit,
                          static_cast<long long>(value));
            Bad(key, *node, range);
            return false;
        }
        *out = static_cast<uint32_t>(value);
        return true;
    }

    // A number (integer or not) as a double.
    bool Number(const char *key, double *out, bool required = true)
    {
        const toml::node *node = Find(key, required);
        if (node == nullptr)
            return false;
        if (node->is_integer())
            *out = static_cast<double>(node->as_integer()->get());
        else if (node->is_floating_point())
            *out = node->as_floating_point()->get();
        else {
            Wrong(key, *node, "a number");
            return false;
        }
        return true;
    }

    // A number stored as a 32-bit float.
    bool Float(const char *key, float *out, bool required = true)
    {
        double value;
        if (!Number(key, &value, required))
            return false;
        // Decimals a little beyond the largest float still round to it.
        if (std::isfinite(value) && std::isinf(static_cast<float>(value))) {
            // The lookup cannot give null, because Number has just read this key. A value such as
            // 1e39 ends here, while inf or nan written in the text passes through to the record.
            Bad(key, *table_.get(key), "is too large for a 32-bit float");
            return false;
        }
        *out = static_cast<float>(value);
        return true;
    }

    // A Latin-1 text of at most capacity - 1 characters, zero-padded.
    bool Text(const char *key, char *out, size_t capacity)
    {
        const toml::node *node = Find(key, true);
        if (node == nullptr)
            return false;
        if (!node->is_string()) {
            Wrong(key, *node, "a text");
            return false;
        }
        // The length is measured after the conversion, one byte per character, so an accented
        // letter that takes two bytes in UTF-8 counts once.
        std::string latin1;
        uint32_t bad = 0;
        if (!Utf8ToLatin1(node->as_string()->get(), &latin1, &bad)) {
            char message[96];
            std::snprintf(message, sizeof message,
                          "character U+%04X cannot be stored (only Latin-1 characters can)",
                          static_cast<unsigned>(bad));
            Bad(key, *node, message);
            return false;
        }
        // TOML can express a NUL with an escape. Stored in the record, it would end the text early
        // and leave the rest as stray bytes after the terminator.
        if (latin1.find('\0') != std::string::npos) {
            Bad(key, *node, "must not contain a NUL character");
            return false;
        }
        // One byte is kept for the terminator: a field of 23 bytes takes 22 characters.
        if (latin1.size() > capacity - 1) {
            Bad(key, *node, "is " + std::to_string(latin1.size()) + " characters long, at most " +
                                std::to_string(capacity - 1) + " fit");
            return false;
        }
        // Clearing the whole field first supplies both the terminator and the padding, so
        // WriteDescription finds no leftover bytes to note.
        std::memset(out, 0, capacity);
        std::memcpy(out, latin1.data(), latin1.size());
        return true;
    }

    // Also called directly by ReadSlant, which has no node to point at when both slant keys are
    // absent. The prefix makes the full field name, such as "mask[2].n".
    void Add(const std::string &key, const std::string &message, const toml::source_region &where)
    {
        Problem problem;
        problem.field = prefix_ + key;
        problem.message = message;
        problem.line = static_cast<int>(where.begin.line);
        problem.column = static_cast<int>(where.begin.column);
        problems_->push_back(problem);
    }

private:
    const toml::table &table_;
    std::string prefix_;
    Problems *problems_;
    std::set<std::string> asked_;
};

void ReadSlant(FieldReader &fields, DisplayType *type)
{
    // Both keys are looked up as optional, which marks both as known and leaves it to this
    // function to demand exactly one of them.
    const toml::node *radians = fields.Find("slant", false);
    const toml::node *degrees = fields.Find("slantDegrees", false);
    if (radians != nullptr && degrees != nullptr) {
        fields.Bad("slantDegrees", *degrees, "give the slant once: slant (radians) or slantDegrees");
        return;
    }
    if (radians == nullptr && degrees == nullptr) {
        fields.Add("slant", "missing (give slant in radians or slantDegrees)", {});
        return;
    }
    double value;
    if (radians != nullptr) {
        if (fields.Number("slant", &value))
            type->slant = static_cast<float>(value);
    } else if (fields.Number("slantDegrees", &value)) {
        // The conversion is done in double and rounded to float once at the end: 10 degrees become
        // about 0.1745329 radians.
        type->slant = static_cast<float>(value * kPi / 180.0);
    }
}

void ReadCentering(FieldReader &fields, DisplayType *type)
{
    double fraction;
    if (!fields.Number("defaultCentering", &fraction))
        return;
    // Written as a negated range so that nan, which fails every comparison, is refused too.
    if (!(fraction >= 0.0 && fraction < 1.0)) {
        fields.Bad("defaultCentering", *fields.Find("defaultCentering", true),
                   "must be a fraction of one period from 0 up to (not including) 1");
        return;
    }
    type->defaultCentering = FractionToPhase(fraction);
}

void ReadReserved(FieldReader &fields, DisplayType *type)
{
    const toml::node *node = fields.Find("reserved", false);
    if (node == nullptr)
        return;
    const toml::array *words = node->as_array();
    // A shorter list is accepted; the words it does not give stay 0.
    if (words == nullptr || words->size() > kReservedWords) {
        fields.Bad("reserved", *node, "must be a list of at most 15 unsigned 32-bit integers");
        return;
    }
    for (size_t i = 0; i < words->size(); ++i) {
        const toml::node &word = *words->get(i);
        // An entry that is not an integer becomes -1, so it fails the same range test as a
        // negative number and gets the same message.
        const int64_t value = word.is_integer() ? word.as_integer()->get() : -1;
        if (value < 0 || value > INT64_C(0xFFFFFFFF)) {
            fields.Bad("reserved", word,
                       "entry " + std::to_string(i) + " must be an integer from 0 to 4294967295");
            // Later entries keep their positions: [1, "x", 3] stores 1, 0, 3 and reports entry 1,
            // counted from 0.
            continue;
        }
        type->reserved[i] = static_cast<uint32_t>(value);
    }
}

// One mask layout code: n in bits 0-3, precision in 4-11, the unused bits
// 12-15 ("spare", normally absent) and the footprint in 1/256 pixel in 16-31.
void ReadMaskCode(const toml::table &table, int variant, uint32_t *code, Problems *problems)
{
    FieldReader fields(table, "mask[" + std::to_string(variant) + "].", problems);
    // All parts start at 0, so a missing or refused part adds no bits and the code is still
    // assembled. For example n 8, precision 8 and footprint 1.5 give 0x01800088.
    uint32_t n = 0, precision = 0, spare = 0;
    fields.Unsigned("n", &n, 0, 15);
    fields.Unsigned("precision", &precision, 0, 255);
    fields.Unsigned("spare", &spare, 0, 15, false);
    double footprint = 0;
    uint32_t units = 0;
    if (fields.Number("footprint", &footprint)) {
        // Multiplying by a power of two is exact in a double, so comparing with floor really tells
        // whether the value is a multiple of 1/256. 1.5 becomes 384 units; 0.3 becomes about 76.8
        // and is refused with 0.30078125 (77 units) as the nearest.
        const double scaled = footprint * 256.0;
        const toml::node &node = *table.get("footprint");
        // The upper limit is what 16 bits hold: 65535 / 256 = 255.99609375. The negated form
        // refuses nan before it could reach the integer cast.
        if (!(scaled >= 0.0 && scaled <= 65535.0))
            fields.Bad("footprint", node, "must be from 0 to 255.99609375 pixels");
        else if (scaled != std::floor(scaled))
            fields.Bad("footprint", node,
                       "must be a multiple of 1/256 pixel (nearest: " +
                           DoubleText(std::floor(scaled + 0.5) / 256.0) + ")");
        else
            units = static_cast<uint32_t>(scaled);
    }
    *code = n | (precision << 4) | (spare << 12) | (units << 16);
}

void ReadMasks(FieldReader &fields, DisplayType *type, Problems *problems)
{
    const toml::node *node = fields.Find("mask", true);
    if (node == nullptr)
        return;
    const toml::array *masks = node->as_array();
    if (masks == nullptr || !masks->is_array_of_tables()) {
        fields.Bad("mask", *node, "must be four [[mask]] tables, one per mask variant 0 to 3");
        return;
    }
    // The exact count makes each lookup in the loop below valid. With any other count none of the
    // tables is read and all four codes stay 0.
    if (masks->size() != kMaskVariants) {
        fields.Bad("mask", *node,
                   "has " + std::to_string(masks->size()) +
                       " [[mask]] tables, one per mask variant 0 to 3 are needed");
        return;
    }
    // The order of the tables in the text decides the variant; the tables carry no number
    // themselves.
    for (int v = 0; v < kMaskVariants; ++v)
        ReadMaskCode(*masks->get(v)->as_table(), v, &type->maskCodes[v], problems);
}

}  // namespace

bool ReadDescription(const std::string &text, const std::string &source, DisplayType *type,
                     Problems *problems)
{
    toml::parse_result parsed = toml::parse(text, source);
    // A syntax error yields one problem without a field name, and *type is left untouched.
    if (!parsed) {
        const toml::parse_error &error = parsed.error();
        Problem problem;
        problem.message = std::string(error.description());
        problem.line = static_cast<int>(error.source().begin.line);
        problem.column = static_cast<int>(error.source().begin.column);
        problems->push_back(problem);
        return false;
    }
    // Must come before any field is read: a reader that fails writes nothing, and this is what
    // makes such a field 0.
    std::memset(type, 0, sizeof *type);
    std::strcpy(type->magic, ZU_DISPLAY_MAGIC);
    {
        // The order of the calls below is the order in which problems are listed. The block ends
        // the reader's life here, so unknown keys are reported while the parsed document still
        // exists and before the function returns.
        FieldReader fields(parsed.table(), "", problems);
        fields.Text("name", type->name, sizeof type->name);
        fields.Text("shortText", type->shortText, sizeof type->shortText);
        fields.Unsigned("resolutionX", &type->resolutionX);
        fields.Unsigned("resolutionY", &type->resolutionY);
        fields.Unsigned("refreshRate", &type->refreshRate);
        fields.Float("activeWidth", &type->activeWidth);
        fields.Float("activeHeight", &type->activeHeight);
        fields.Float("redOffsetX", &type->redOffsetX);
        fields.Float("redOffsetY", &type->redOffsetY);
        fields.Float("blueOffsetX", &type->blueOffsetX);
        fields.Float("blueOffsetY", &type->blueOffsetY);
        fields.Float("elementGap", &type->elementGap);
        fields.Float("elementPitch", &type->elementPitch);
        ReadSlant(fields, type);
        ReadCentering(fields, type);
        fields.Unsigned("defaultDistance", &type->defaultDistance);
        fields.Float("hintScaleA", &type->hintScaleA);
        fields.Float("hintScaleB", &type->hintScaleB);
        fields.Float("hintLength", &type->hintLength);
        ReadReserved(fields, type);
        ReadMasks(fields, type, problems);
    }
    // True means only that the text was TOML. Callers have to look at the problem list to learn
    // whether the fields were good.
    return true;
}

}  // namespace zudis
