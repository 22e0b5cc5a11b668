/*
 * Turns texts and numbers into forms that can be written to a description and read back without
 * loss. Texts pass between one byte a character and UTF-8, and are quoted and escaped for TOML.
 * The number writers share one method: they print with one more digit each round until the text
 * reads back as the same value, then add ".0" where TOML would otherwise see an integer. The
 * functions keep no state between calls.
 */
#include "text_codec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zudis {

// On failure *latin1 holds the characters converted before the bad one; on success *bad is left
// untouched.
bool Utf8ToLatin1(const std::string &utf8, std::string *latin1, uint32_t *bad)
{
    // The description parser has already rejected malformed UTF-8.
    latin1->clear();
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        uint32_t code = lead;
        size_t length = 1;
        if (lead >= 0xF0) {
            code = lead & 0x07u;
            length = 4;
        } else if (lead >= 0xE0) {
            code = lead & 0x0Fu;
            length = 3;
        } else if (lead >= 0xC0) {
            code = lead & 0x1Fu;
            length = 2;
        }
        // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9. The test
        // against size() keeps a sequence cut short from being read past the end.
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        if (code > 0xFF) {
            *bad = code;
            return false;
        }
        latin1->push_back(static_cast<char>(code));
        i += length;
    }
    return true;
}

std::string Latin1ToUtf8(const std::string &latin1)
{
    std::string utf8;
    for (char c : latin1) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            // Two bytes are enough for any value up to 0xFF: E9 becomes C3 A9, the reverse of
            // Utf8ToLatin1.
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

std::string QuotedString(const std::string &utf8)
{
    std::string quoted = "\"";
    for (char c : utf8) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted.push_back('\\');
            quoted.push_back(c);
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            quoted += escape;
        } else {
            quoted.push_back(c);
        }
    }
    return quoted + "\"";
}

std::string FloatText(float value)
{
    // Handled before the loop because NaN never equals itself and would not pass the read-back
    // test.
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char text[48];
    // Nine significant digits identify any float, so the last round is exact even without the
    // break.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value &&
            static_cast<float>(std::strtod(text, nullptr)) == value)
            break;
    }
    std::string result = text;
    // 1 prints as "1" and becomes "1.0"; 100 prints as "1e+02", which is a TOML float already.
    if (result.find_first_of(".e") == std::string::npos)
        result += ".0";
    return result;
}

std::string DoubleText(double value)
{
    char text[48];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    std::string result = text;
    // The "n" covers "inf" and "nan", which have no branch of their own here and must not get a
    // ".0".
    if (result.find_first_of(".en") == std::string::npos)
        result += ".0";
    return result;
}

// Rounds to the nearest unit: 0.25 gives 0x40000000. The mask wraps a full period, so 1.0 gives 0.
// The fraction must not be negative, since converting a negative value to uint64_t is undefined.
uint32_t FractionToPhase(double fraction)
{
    const double units = std::floor(fraction * 4294967296.0 + 0.5);
    return static_cast<uint32_t>(static_cast<uint64_t>(units) & 0xFFFFFFFFu);
}

std::string PhaseText(uint32_t phase)
{
    const double fraction = phase / 4294967296.0;
    char text[48];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, fraction);
        // Compares phases, not doubles, which allows shorter texts: 0x55555555 is written as
        // 0.3333333333, ten digits, though the exact quotient has more.
        if (FractionToPhase(std::strtod(text, nullptr)) == phase)
            break;
    }
    std::string result = text;
    if (result.find_first_of(".e") == std::string::npos)
        result += ".0";
    return result;
}

}  // namespace zudis
