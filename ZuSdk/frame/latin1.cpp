// Latin-1 text: a collation key per character, conversion to and from UTF-16
// and the comparisons built on the keys.
//
// The collation ignores letter case, puts accented letters directly behind
// their base letter, punctuation and symbols before digits, digits before
// letters, and the control characters and the codes 0x7F to 0xA0 last. The
// table is computed at compile time from that ordered list of characters, so
// the order stays readable and a key is never typed by hand.
#include <cstdint>

#include "ZuSdk.h"

namespace zu {

namespace {

// Marks a key value in the letter list that no character receives.
constexpr unsigned char kSkip = 0x00;

// Base letters in collation order, each accented form directly behind its
// base letter. Upper-case forms stand for their lower-case partners too;
// µ (0xB5), ß (0xDF) and ÿ (0xFF) have no partner.
constexpr unsigned char kLetters[] = {
    'A', 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6,  // A À Á Â Ã Ä Å Æ
    'B', 'C', 0xC7,                                 // B C Ç
    'D', 0xD0, kSkip, kSkip,                        // D Ð, two unused keys
    'E', 0xC8, 0xC9, 0xCA, 0xCB,                    // E È É Ê Ë
    'F', 'G', 'H',
    'I', 0xCC, 0xCD, 0xCE, 0xCF,                    // I Ì Í Î Ï
    'J', 'K', 'L', 'M', 0xB5,                       // J K L M µ
    'N', 0xD1,                                      // N Ñ
    'O', 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8,        // O Ò Ó Ô Õ Ö Ø
    'P', 0xDE,                                      // P Þ
    'Q', 'R', 'S', 0xDF,                            // Q R S ß
    'T', 'U', 0xD9, 0xDA, 0xDB, 0xDC,               // T U Ù Ú Û Ü
    'V', 'W', 'X', 'Y', 0xDD, 0xFF,                 // V W X Y Ý ÿ
    'Z',
};

struct Collation {
    unsigned char key[256];
    bool assigned[256];
    unsigned next;  // the next key to hand out

    constexpr Collation() : key(), assigned(), next(0) {}

    constexpr void Give(unsigned code, unsigned value)
    {
        key[code] = static_cast<unsigned char>(value);
        assigned[code] = true;
    }

    // One key for code and, for a letter with a case partner, its partner.
    constexpr void Letter(unsigned code)
    {
        if (code != kSkip) {
            Give(code, next);
            bool ascii = code >= 'A' && code <= 'Z';
            bool accented = code >= 0xC0 && code <= 0xDE && code != 0xD7;
            if (ascii || accented)
                Give(code + 0x20, next);
        }
        ++next;
    }

    // Consecutive keys for the codes first to last, in code order.
    constexpr void Range(unsigned first, unsigned last)
    {
        for (unsigned code = first; code <= last; ++code)
            Give(code, next++);
    }

    constexpr void Skip() { ++next; }
};

constexpr Collation BuildCollation()
{
    Collation c;
    c.Range(0x00, 0x00);  // the terminator sorts before everything
    // Space and the ASCII punctuation, in code order.
    c.Range(0x20, 0x2F);
    c.Range(0x3A, 0x40);
    c.Range(0x5B, 0x60);
    c.Range(0x7B, 0x7E);
    c.Range(0x91, 0x92);  // the single quotation marks
    // The Latin-1 symbols; µ (0xB5) is a letter.
    c.Range(0xA1, 0xB4);
    c.Range(0xB6, 0xBA);
    c.Skip();
    c.Range(0xBB, 0xBF);
    c.Range(0xD7, 0xD7);  // multiplication sign
    c.Range(0xF7, 0xF7);  // division sign
    c.Range('0', '9');
    for (unsigned char letter : kLetters)
        c.Letter(letter);
    // Control characters and the rest of 0x7F to 0xA0, the no-break space last.
    c.Range(0x01, 0x1F);
    c.Range(0x7F, 0x90);
    c.Range(0x93, 0xA0);
    return c;
}

constexpr Collation kCollation = BuildCollation();

constexpr bool EveryCodeHasAKey()
{
    for (unsigned code = 0; code < 256; ++code) {
        if (!kCollation.assigned[code])
            return false;
    }
    return true;
}

static_assert(EveryCodeHasAKey(), "the collation order leaves a character out");
static_assert(kCollation.next == 0xCB, "keys must run from 0x00 to 0xCA");
static_assert(kCollation.key['a'] == kCollation.key['A'] && kCollation.key[0xE4] == kCollation.key[0xC4],
              "letter case must share keys");

inline unsigned Key(char character)
{
    return kCollation.key[static_cast<unsigned char>(character)];
}

}  // namespace

}  // namespace zu

using zu::Key;

extern "C" int ZUCALL Lat1LoLexic(unsigned char character)
{
    return zu::kCollation.key[character];
}

extern "C" ZuWChar *ZUCALL Lat1IntoUnic(ZuWChar *destination, const char *source)
{
    size_t i = 0;
    do {
        destination[i] = static_cast<ZuWChar>(static_cast<unsigned char>(source[i]));
    } while (source[i++] != '\0');
    return destination;
}

extern "C" char *ZUCALL Lat1FromUnic(char *destination, const ZuWChar *source)
{
    // The copy always runs to the source's terminator; a unit above 0xFF is
    // cut to its low byte and only makes the result null.
    unsigned units = 0;
    size_t i = 0;
    do {
        unsigned unit = static_cast<unsigned>(source[i]);
        units |= unit;
        destination[i] = static_cast<char>(static_cast<unsigned char>(unit & 0xFF));
    } while (source[i++] != 0);
    return (units & ~0xFFu) == 0 ? destination : nullptr;
}

extern "C" const char *ZUCALL Lat1EqStart(const char *text, const char *prefix)
{
    for (;; ++text, ++prefix) {
        unsigned want = Key(*prefix);
        if (want == 0)
            return text;
        if (Key(*text) != want)
            return nullptr;
    }
}

extern "C" const char *ZUCALL Lat1UnEqual(const char *a, const char *b)
{
    // Only the terminator has key 0, so equal keys of 0 mean both ended.
    for (;; ++a, ++b) {
        unsigned keyA = Key(*a);
        if (keyA != Key(*b))
            return a;
        if (keyA == 0)
            return nullptr;
    }
}

extern "C" int ZUCALL Lat1Compare(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        int keyA = static_cast<int>(Key(*a));
        int keyB = static_cast<int>(Key(*b));
        if (keyA != keyB)
            return keyA - keyB;
        if (keyA == 0)
            return 0;
    }
}
