// The display type record (declared in the public header) with its layout
// pinned, and the scramble that display type files are stored with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZuSdk.h"

// The record is shared with files and hosts byte for byte: no field may move.
static_assert(sizeof(float) == 4 && sizeof(unsigned int) == 4, "32-bit fields");
static_assert(sizeof(DisplayType) == 244, "DisplayType is 244 bytes");
static_assert(offsetof(DisplayType, magic) == 0, "magic");
static_assert(offsetof(DisplayType, name) == 16, "name");
static_assert(offsetof(DisplayType, shortText) == 77, "shortText");
static_assert(offsetof(DisplayType, reserved) == 100, "reserved");
static_assert(offsetof(DisplayType, resolutionX) == 160, "resolutionX");
static_assert(offsetof(DisplayType, resolutionY) == 164, "resolutionY");
static_assert(offsetof(DisplayType, refreshRate) == 168, "refreshRate");
static_assert(offsetof(DisplayType, activeWidth) == 172, "activeWidth");
static_assert(offsetof(DisplayType, activeHeight) == 176, "activeHeight");
static_assert(offsetof(DisplayType, redOffsetX) == 180, "redOffsetX");
static_assert(offsetof(DisplayType, redOffsetY) == 184, "redOffsetY");
static_assert(offsetof(DisplayType, blueOffsetX) == 188, "blueOffsetX");
static_assert(offsetof(DisplayType, blueOffsetY) == 192, "blueOffsetY");
static_assert(offsetof(DisplayType, elementGap) == 196, "elementGap");
static_assert(offsetof(DisplayType, elementPitch) == 200, "elementPitch");
static_assert(offsetof(DisplayType, slant) == 204, "slant");
static_assert(offsetof(DisplayType, defaultCentering) == 208, "defaultCentering");
static_assert(offsetof(DisplayType, defaultDistance) == 212, "defaultDistance");
static_assert(offsetof(DisplayType, hintScaleA) == 216, "hintScaleA");
static_assert(offsetof(DisplayType, hintScaleB) == 220, "hintScaleB");
static_assert(offsetof(DisplayType, maskCodes) == 224, "maskCodes");
static_assert(offsetof(DisplayType, hintLength) == 240, "hintLength");

namespace zu {

constexpr size_t kDisplayTypeSize = sizeof(DisplayType);

// Every byte of a display type file is the record's byte XOR this mask. All
// builds that exchange files use this one value; it must never change.
constexpr unsigned char kDisplayScrambleMask = 0xA7;

// Copies count bytes from source to destination, XOR-ing each with the
// scramble mask; the same routine scrambles and unscrambles. The areas may be
// the same but must not overlap otherwise.
void ScrambleCopy(void *destination, const void *source, size_t count);

// True when type's magic is "ZuDis_v2.101" as a NUL-terminated string (bytes
// after the terminator are not looked at). False for null.
bool DisplayTypeMagicValid(const DisplayType *type);

}  // namespace zu
