// The display type table that display handles read through their slot
// number. Slot 0 holds the record of the last ZuDis2NewT call; slots 1 to 31
// hold the installed types and are replaced only while the catalogue lock is
// held.
//
// Readers take no lock, so every slot is guarded by its own sequence counter:
// a writer makes the counter odd, replaces the words and makes it even again;
// a reader copies the words and retries when the counter was odd or moved
// meanwhile. Readers therefore always get one whole record, never a mix of
// two, and a writer never waits for readers. The counter doubles as the
// writers' lock of the slot (taken by making it odd), which serialises
// concurrent ZuDis2NewT calls on slot 0 without a global lock.
#pragma once

#include <cstdint>

#include "display/display_type.h"

namespace zu {

constexpr uint32_t kTypeSlots = 32;

// Copies the whole record of slot (below kTypeSlots) into *record. A slot
// never written holds 244 zero bytes.
void TypeRecordRead(uint32_t slot, DisplayType *record);

// Replaces the record of slot (below kTypeSlots) as a whole.
void TypeRecordWrite(uint32_t slot, const DisplayType &record);

}  // namespace zu
