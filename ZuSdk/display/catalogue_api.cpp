// ZuDisInstalled and ZuDis2Conf: counting the catalogue and storing the
// configured displays.
#include "ZuSdk.h"
#include "diag/trace.h"
#include "display/display_checks.h"
#include "display/catalogue.h"

using namespace zu;

// Loads the catalogue on demand and then reports both counts under one lock, so they belong to the
// same load. After a failed load the catalogue is empty: the result is 0 and *entryCountOut keeps
// the caller's value.
extern "C" unsigned int ZUCALL ZuDisInstalled(unsigned int *entryCountOut)
{
    CatalogueLock lock;
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuDis, kDisInstalledLoad, !LoadCatalogue(false)))
        return CatalogueTypeCount();
    if (entryCountOut != nullptr)
        *entryCountOut = CatalogueEntryCount();
    return CatalogueTypeCount();
}

// Formats, stores and reloads in that order: nothing is stored unless the whole list could be
// formatted, and the forced reload makes the loaded catalogue follow the new setting.
extern "C" int ZUCALL ZuDis2Conf(unsigned int count, const unsigned int *types,
                                 const DisplayUsage *usages)
{
    CatalogueLock lock;
    // Static: the lock serialises callers, and the stack stays small.
    static char text[kEntryTextSize];
    // Clearing the list needs neither types nor arrays, so count 0 skips the load and accepts null
    // pointers.
    if (count != 0) {
        bool ready = types != nullptr && usages != nullptr && LoadCatalogue(false);
        if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisConfNotReady, !ready))
            return 0;
    }
    uint32_t formatted = FormatDisplayEntries(count, types, usages, CatalogueTypes(),
                                              CatalogueTypeCount(), text, sizeof text);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisConfFormat, formatted))
        return 0;
    if (TraceCheck(ZU_ERR_WRITE, kSrcZuDis, kDisConfStore, ZuCfgSet("ZuSdk\\DisplayDev", text) != 1))
        return 0;
    if (TraceCheck(ZU_ERR_FAILED, kSrcZuDis, kDisConfReload, !LoadCatalogue(true)))
        return 0;
    return 1;
}
