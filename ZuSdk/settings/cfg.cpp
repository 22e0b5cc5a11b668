// ZuCfgGet and ZuCfgSet: one string setting below the maker key.
#include "ZuSdk.h"
#include "diag/trace.h"
#include "settings/cfg_checks.h"
#include "platform/platform.h"
#include "settings/cfg_name.h"
#include "settings/cfg_text.h"

using namespace zu;

namespace {

bool Empty(const char *text) { return text == nullptr || *text == '\0'; }

}  // namespace

// On a 0 return after the read has started, the buffer's content is unspecified, so callers must
// not use it.
extern "C" int ZUCALL ZuCfgGet(const char *name, char *buffer, unsigned int size)
{
    // The value pointer points into this array after the split, so both must stay in scope until
    // the read.
    char key[kCfgKeyTextSize];
    const char *value = nullptr;
    // The first failing test decides the number, and the split runs only on a non-empty name. For
    // example, Display\Mode gives a key path ending in \Display and the value name Mode.
    uint32_t result = buffer == nullptr || size == 0 ? 1
                      : Empty(name)                   ? 2
                      : !CfgSplitName(name, key, &value) ? 3
                                                         : 0;
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuCfg, kCfgGetArguments, result))
        return 0;

    PlatCfgStatus status = CfgReadText(key, value, buffer, size, PlatCfgAccess::kQuery);
    // Tested before the general failure, which kNoKey would also meet, so a missing key reports
    // check 18, not 24.
    if (TraceCheck(ZU_ERR_ARG_OR_IO, kSrcZuCfg, kCfgGetNoKey, status == PlatCfgStatus::kNoKey))
        return 0;
    // This includes kTooLong: four stored bytes without a terminator do not fit a size of 4.
    if (TraceCheck(ZU_ERR_ARG_OR_IO, kSrcZuCfg, kCfgGetRead, status != PlatCfgStatus::kOk))
        return 0;
    return 1;
}

extern "C" int ZUCALL ZuCfgSet(const char *name, const char *text)
{
    char key[kCfgKeyTextSize];
    const char *value = nullptr;
    // Only a null text is refused; an empty one is passed on to be written.
    uint32_t result = text == nullptr                    ? 1
                      : Empty(name)                      ? 2
                      : !CfgSplitName(name, key, &value) ? 3
                                                         : 0;
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuCfg, kCfgSetArguments, result))
        return 0;

    PlatCfgStatus status = PlatCfgWrite(key, value, text);
    if (TraceCheck(ZU_ERR_ARG_OR_IO, kSrcZuCfg, kCfgSetNoKey, status == PlatCfgStatus::kNoKey))
        return 0;
    if (TraceCheck(ZU_ERR_ARG_OR_IO, kSrcZuCfg, kCfgSetWrite, status != PlatCfgStatus::kOk))
        return 0;
    return 1;
}
