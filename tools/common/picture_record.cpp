/*
 * Turns a record into keyword and text pairs and back. Both directions share the keywords below,
 * so changing one leaves that value unread in pictures already written. Each value is parsed by
 * itself, and a bad one does not spoil the others.
 */
#include "picture_record.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zutool {
namespace {

const char kType[] = "ZuSdk display type";
const char kViews[] = "ZuSdk views";
const char kOrder[] = "ZuSdk view order";
const char kDistance[] = "ZuSdk viewing distance";
const char kCentering[] = "ZuSdk centering";
const char kVariant[] = "ZuSdk mask variant";
const char kForward[] = "view 1 furthest left";
const char kReversed[] = "reversed: the last view furthest left";

// Requiring a digit first refuses the blanks and signs strtoul would accept, such as "-1". "700
// mm" gives 700, "700mm" fails, and *value is then untouched.
bool Count(const std::string &text, unsigned long low, unsigned long high, unsigned *value)
{
    char *end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || text[0] < '0' || text[0] > '9' || errno != 0 || v < low || v > high)
        return false;
    // A unit may follow after a space ("700 mm").
    if (*end != '\0' && *end != ' ')
        return false;
    *value = static_cast<unsigned>(v);
    return true;
}

} // namespace

PictureText RecordText(const PictureRecord &r, const std::string &software)
{
    PictureText text;
    text.emplace_back("Software", software);
    text.emplace_back(kType, r.displayType);
    text.emplace_back(kViews, std::to_string(r.views));
    text.emplace_back(kOrder, r.reversed ? kReversed : kForward);
    text.emplace_back(kDistance, std::to_string(r.distance) + " mm");
    // Enough digits that the fraction reads back as the same units.
    char centering[40];
    // Ten decimals are off by at most 0.22 units: 1431655765 is written as 0.3333333333, read as
    // about 1431655765.19 and rounded back.
    std::snprintf(centering, sizeof centering, "%.10f", r.centering / 4294967296.0);
    text.emplace_back(kCentering, std::string(centering) + " of a period");
    text.emplace_back(kVariant, std::to_string(r.variant));
    return text;
}

PictureRecord ReadRecord(const PictureText &text)
{
    PictureRecord r;
    r.displayType = FindText(text, kType);
    if (!Count(FindText(text, kViews), 1, 256, &r.views))
        r.views = 0;
    // Only the exact reversed text counts; a missing or different one reads as forward.
    r.reversed = FindText(text, kOrder) == kReversed;
    if (!Count(FindText(text, kDistance), 2, 0x1FFFFFFF, &r.distance))
        r.distance = 0;
    const std::string centering = FindText(text, kCentering);
    char *end = nullptr;
    double fraction = std::strtod(centering.c_str(), &end);
    if (!centering.empty() && end != centering.c_str() && fraction >= 0 && fraction < 1) {
        double units = std::floor(fraction * 4294967296.0 + 0.5);
        // A fraction such as 0.9999999999 rounds up to 2^32, a whole period, which is the same as
        // 0 and would not fit.
        r.centering = units >= 4294967296.0 ? 0u : static_cast<unsigned>(units);
        r.centeringKnown = true;
    }
    // Variant 0 is a real value, so a flag tells whether it was recorded.
    r.variantKnown = Count(FindText(text, kVariant), 0, 3, &r.variant);
    return r;
}

} // namespace zutool
