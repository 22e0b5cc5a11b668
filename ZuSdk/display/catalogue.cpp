// Loading the catalogue: the override file beside the executable, the type
// files named by "ZuSdk\DisplayDes", the sort by name and the configured
// displays of "ZuSdk\DisplayDev".
#include "display/catalogue.h"

#include <cstring>

#include "ZuSdk.h"
#include "diag/trace.h"
#include "display/display_checks.h"
#include "display/catalogue_types.h"
#include "platform/platform.h"

namespace zu {

namespace {

constexpr size_t kPathSize = 520;
constexpr char kOverrideFile[] = "default.zudis";
constexpr char kTypeFilesSetting[] = "ZuSdk\\DisplayDes";
constexpr char kEntriesSetting[] = "ZuSdk\\DisplayDev";

// The loader's own copy of the table. Only the catalogue lock guards it; the
// slots that handles read are published from it when a load is complete, so
// a handle never sees a load in progress.
DisplayType table[kTypeSlots];
uint32_t typeCount = 0;
DisplayEntry entries[kEntrySlots];
uint32_t entryCount = 0;

const char *executablePath = nullptr;

// Runs the load with the calling thread's trace suspended, so that a missing
// or broken file leaves nothing behind.
bool QuietLoad(DisplayType *type, const char *path)
{
    ZuTraceEnable(0);
    bool loaded = ZuDis2Load(type, path) == 1;
    ZuTraceEnable(1);
    return loaded;
}

bool QuietSetting(const char *name, char *buffer, unsigned int size)
{
    ZuTraceEnable(0);
    bool read = ZuCfgGet(name, buffer, size) == 1;
    ZuTraceEnable(1);
    return read;
}

// Replaces everything behind the last separator of path (a buffer of
// kPathSize bytes) by name. False, leaving the path alone, when it has no
// separator or the result would not fit.
bool ReplaceFileName(char *path, const char *name)
{
    char *separator = std::strrchr(path, kPlatDirSeparator);
    if (separator == nullptr)
        return false;
    size_t directory = static_cast<size_t>(separator + 1 - path);
    size_t length = std::strlen(name);
    if (directory + length + 1 > kPathSize)
        return false;
    std::memcpy(separator + 1, name, length + 1);
    return true;
}

bool LoadOverride()
{
    char path[kPathSize];
    if (executablePath != nullptr) {
        if (std::strlen(executablePath) >= kPathSize)
            return false;
        std::strcpy(path, executablePath);
    } else {
        PlatProcessPath(path, kPathSize);
        // A path that fills the buffer may have been cut.
        if (path[0] == '\0' || std::strlen(path) >= kPathSize - 1)
            return false;
    }
    if (!ReplaceFileName(path, kOverrideFile) || !QuietLoad(&table[1], path))
        return false;
    typeCount = 1;
    entryCount = 1;
    entries[0] = DisplayEntry{1, 0, 0, table[1].defaultDistance,
                              table[1].defaultCentering & ~1u};
    return true;
}

// Loads every file matching the pattern setting into slots 1 and up. False
// when a 32nd file matches.
bool LoadTypeFiles()
{
    char path[kPathSize];
    if (!QuietSetting(kTypeFilesSetting, path, kPathSize))
        return true;
    const char *separator = std::strrchr(path, kPlatDirSeparator);
    if (separator == nullptr || separator[1] == '\0')
        return true;

    const char *name = nullptr;
    PlatFileSearch *search = PlatFindFirst(path, &name);
    if (search == nullptr)
        return true;
    bool more = true;
    while (more) {
        ++typeCount;
        if (TraceCheck(ZU_ERR_FAILED, kSrcZuDis, kDisCatalogueFull, typeCount >= kTypeSlots)) {
            typeCount = 0;
            PlatFindClose(search);
            return false;
        }
        // A name that would not fit behind the directory is skipped rather
        // than loaded from a cut path; it still counts as a match.
        if (!ReplaceFileName(path, name) || !QuietLoad(&table[typeCount], path))
            --typeCount;
        more = PlatFindNext(search, &name);
    }
    PlatFindClose(search);
    return true;
}

// Type names bounded to their field, so an unterminated name sorts by its 61
// bytes instead of running into the next field.
int CompareNames(const DisplayType &a, const DisplayType &b)
{
    char left[sizeof a.name + 1];
    char right[sizeof b.name + 1];
    std::memcpy(left, a.name, sizeof a.name);
    std::memcpy(right, b.name, sizeof b.name);
    left[sizeof a.name] = '\0';
    right[sizeof b.name] = '\0';
    return Lat1Compare(left, right);
}

void SortTypes()
{
    for (uint32_t a = 1; a < typeCount; ++a) {
        for (uint32_t b = a + 1; b <= typeCount; ++b) {
            if (CompareNames(table[a], table[b]) > 0) {
                DisplayType swap = table[a];
                table[a] = table[b];
                table[b] = swap;
            }
        }
    }
}

void LoadEntries()
{
    // Static: the lock serialises loads, and the stack stays small.
    static char text[kEntryTextSize];
    if (!QuietSetting(kEntriesSetting, text, sizeof text))
        return;
    text[sizeof text - 1] = '\0';
    entryCount = ParseDisplayEntries(text, table, typeCount, entries);
}

void Publish()
{
    for (uint32_t slot = 1; slot <= typeCount; ++slot)
        TypeRecordWrite(slot, table[slot]);
}

}  // namespace

bool LoadCatalogue(bool force)
{
    if (typeCount != 0 && !force)
        return true;
    entryCount = 0;
    typeCount = 0;
    if (LoadOverride()) {
        Publish();
        return true;
    }
    if (!LoadTypeFiles()) {
        entryCount = 0;
        typeCount = 0;
        return false;
    }
    SortTypes();
    LoadEntries();
    Publish();
    return true;
}

uint32_t CatalogueTypeCount() { return typeCount; }
uint32_t CatalogueEntryCount() { return entryCount; }
const DisplayType &CatalogueType(uint32_t number) { return table[number]; }
const DisplayEntry &CatalogueEntry(uint32_t index) { return entries[index]; }
const DisplayType *CatalogueTypes() { return table; }

void SetCatalogueExecutablePath(const char *path)
{
    CatalogueLock lock;
    executablePath = path;
}

}  // namespace zu
