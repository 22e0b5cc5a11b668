// Plausibility checks of a display type record.
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "record_check.h"
#include "text_codec.h"

namespace zudis {

namespace {

// A distance word carries the distance in its low 29 bits; 0 and 1 stand for
// the handle's and the type's distance.
constexpr uint32_t kDistanceMin = 2;
// The message in CheckRecord spells out this limit (536870911) and kDistanceMin in digits, so a
// change here has to be made there too.
constexpr uint32_t kDistanceMax = (1u << 29) - 1;
// The library refuses stripes at this angle or steeper.
constexpr float kSlantLimit = 1.5f;

// Leaves line and column at 0, so ReportProblems prints the problem without a position.
void Add(Problems *problems, const char *field, const std::string &message)
{
    Problem problem;
    problem.field = field;
    problem.message = message;
    problems->push_back(problem);
}

void Finite(Problems *problems, const char *field, float value)
{
    if (!std::isfinite(value))
        Add(problems, field, "must be a finite number, not " + FloatText(value));
}

void AboveZero(Problems *problems, const char *field, float value)
{
    // The comparison is negated so that NaN, which compares false with everything, is refused.
    // Plus infinity is above 0 and needs the second test.
    if (!(value > 0.0f) || !std::isfinite(value))
        Add(problems, field, "must be a finite number above 0, not " + FloatText(value));
}

void Terminated(Problems *problems, const char *field, const char *text, size_t size)
{
    // Looks at no more than size bytes, so a text that fills its whole array is not read past its
    // end.
    if (std::memchr(text, 0, size) == nullptr)
        Add(problems, field,
            "has no terminator within its " + std::to_string(size) + " bytes");
}

}  // namespace

// Runs through all the checks instead of stopping at the first failure, so one call can add
// several problems, even two for one field: an unterminated name that holds a quote gets both.
void CheckRecord(const DisplayType &type, Problems *problems)
{
    // sizeof a string literal counts its closing zero, so the byte after the mark must be 0 as
    // well.
    if (std::memcmp(type.magic, ZU_DISPLAY_MAGIC, sizeof ZU_DISPLAY_MAGIC) != 0)
        Add(problems, "magic", "is not \"" ZU_DISPLAY_MAGIC "\": not a display type file");
    Terminated(problems, "name", type.name, sizeof type.name);
    if (type.name[0] == '\0')
        Add(problems, "name", "is empty; the catalogue and configured displays need a name");
    // strnlen limits the search to the text before the terminator; bytes after it do not count,
    // and an unterminated name is searched in full.
    if (std::memchr(type.name, '"', strnlen(type.name, sizeof type.name)) != nullptr)
        Add(problems, "name",
            "must not hold a double quote: the list of configured displays could not name it");
    Terminated(problems, "shortText", type.shortText, sizeof type.shortText);

    if (type.resolutionX == 0)
        Add(problems, "resolutionX", "must not be 0");
    if (type.resolutionY == 0)
        Add(problems, "resolutionY", "must not be 0");
    AboveZero(problems, "activeWidth", type.activeWidth);
    AboveZero(problems, "activeHeight", type.activeHeight);
    Finite(problems, "redOffsetX", type.redOffsetX);
    Finite(problems, "redOffsetY", type.redOffsetY);
    Finite(problems, "blueOffsetX", type.blueOffsetX);
    Finite(problems, "blueOffsetY", type.blueOffsetY);

    Finite(problems, "elementGap", type.elementGap);
    if (type.elementGap == 0.0f)
        Add(problems, "elementGap", "must not be 0: the views would repeat at no distance");
    AboveZero(problems, "elementPitch", type.elementPitch);
    // Either sign of slant is allowed. NaN fails this negated test too, so no call of Finite is
    // needed.
    if (!(std::fabs(type.slant) < kSlantLimit))
        Add(problems, "slant",
            "must be below 1.5 rad (85.9 degrees) in magnitude, not " + FloatText(type.slant));

    const uint32_t distance = type.defaultDistance;
    // The gap is only compared when the distance is in range and the gap is finite, since a gap
    // that is not has its own problem already. With a gap of -3.5, a distance of 3 gives -0.5 and
    // is refused, while 4 gives 0.5 and passes. The sum is made in double because a float cannot
    // hold every distance up to 29 bits exactly.
    if (distance < kDistanceMin || distance > kDistanceMax)
        Add(problems, "defaultDistance",
            "must be from 2 to 536870911 mm, not " + std::to_string(distance));
    else if (std::isfinite(type.elementGap) && !(distance + double(type.elementGap) > 0.0))
        Add(problems, "defaultDistance",
            "must lie beyond the optical layer (more than -elementGap mm)");

    Finite(problems, "hintScaleA", type.hintScaleA);
    Finite(problems, "hintScaleB", type.hintScaleB);
    Finite(problems, "hintLength", type.hintLength);
}

void CheckRecordFurther(const DisplayType &type, Problems *problems)
{
    // Collected before CheckRecord runs, so only problems from earlier steps hide a field. The
    // match is by exact name: a field spelled differently by the earlier step would be reported
    // twice.
    std::set<std::string> named;
    for (const Problem &problem : *problems)
        named.insert(problem.field);
    // A separate list keeps two new problems of the same field both alive, as neither is in the
    // set of names.
    Problems found;
    CheckRecord(type, &found);
    for (const Problem &problem : found)
        if (named.count(problem.field) == 0)
            problems->push_back(problem);
}

}  // namespace zudis
