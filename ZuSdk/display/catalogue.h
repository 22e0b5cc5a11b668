// The process-wide catalogue of installed display types and configured
// displays. Everything here is used with the display catalogue lock held
// (zuLocks[kCatalogLock]); CatalogueLock takes it for a scope.
#pragma once

#include <cstdint>

#include "display/display_entry.h"
#include "display/display_type.h"
#include "frame/process.h"

namespace zu {

// Holds the display catalogue lock for its scope.
class CatalogueLock {
public:
    CatalogueLock() { PlatLockEnter(&zuLocks[kCatalogLock]); }
    ~CatalogueLock() { PlatLockLeave(&zuLocks[kCatalogLock]); }
    CatalogueLock(const CatalogueLock &) = delete;
    CatalogueLock &operator=(const CatalogueLock &) = delete;
};

// Loads the catalogue unless it is loaded already (a catalogue without types
// counts as not loaded) or force is set. Returns false, with an empty
// catalogue and a trace entry, when a file matches the type-file pattern
// while 31 types are loaded already; everything else (missing settings,
// unreadable files) only gives fewer types or entries and leaves the trace
// alone.
bool LoadCatalogue(bool force);

// Number of installed types (type numbers 1 to it) and of configured displays.
uint32_t CatalogueTypeCount();
uint32_t CatalogueEntryCount();

// Installed type number (1 to CatalogueTypeCount()) and configured display
// (below CatalogueEntryCount()).
const DisplayType &CatalogueType(uint32_t number);
const DisplayEntry &CatalogueEntry(uint32_t index);

// The types indexed by number (entry 0 unused), for the entry writer.
const DisplayType *CatalogueTypes();

// The executable path beside which "default.zudis" is looked for. Null (the
// start value) means the host process's own executable; hosts that embed the
// library's objects (its own tests) point it elsewhere. The pointer is kept,
// not the characters: the text must stay valid until the path is reset.
void SetCatalogueExecutablePath(const char *path);

}  // namespace zu
