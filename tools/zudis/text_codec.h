// Conversions between the record's 8-bit texts and numbers and their forms in
// a description.
#pragma once

#include <cstdint>
#include <string>

namespace zudis {

// UTF-8 to Latin-1. False when a character lies above U+00FF; *bad then holds
// that character.
bool Utf8ToLatin1(const std::string &utf8, std::string *latin1, uint32_t *bad);
std::string Latin1ToUtf8(const std::string &latin1);

// A TOML basic string (quotes included) for a UTF-8 text.
std::string QuotedString(const std::string &utf8);

// The shortest decimal text that reads back as exactly value (also through a
// double first), in TOML float syntax ("1.0", "2.5e-05", "nan", "-inf").
std::string FloatText(float value);

// The shortest decimal text that reads back as exactly value, in TOML float
// syntax.
std::string DoubleText(double value);

// A fraction of one period in units of 2^-32, and back: the shortest decimal
// from which FractionToPhase gives phase again.
uint32_t FractionToPhase(double fraction);
std::string PhaseText(uint32_t phase);

}  // namespace zudis
