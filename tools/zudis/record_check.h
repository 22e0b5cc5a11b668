// The plausibility checks of a display type record.
#pragma once

#include "ZuSdk.h"
#include "problems.h"

namespace zudis {

// Adds a problem for each field that makes the record unusable: the format
// mark, texts without a terminator, an empty name, a zero resolution, a size
// or pitch that is not above 0, a slant of 1.5 rad or more, a gap of 0,
// numbers that are not finite, a default distance outside what a distance
// word can carry or not beyond the gap.
void CheckRecord(const DisplayType &type, Problems *problems);

// CheckRecord, leaving out fields that already have a problem (a field that
// a description got wrong is not reported again for the 0 it was left at).
void CheckRecordFurther(const DisplayType &type, Problems *problems);

}  // namespace zudis
