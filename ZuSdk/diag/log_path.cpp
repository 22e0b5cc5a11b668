// The log's state and where its file lies.
#include <cstring>
#include <ctime>

#include "ZuSdk.h"
#include "diag/log_state.h"
#include "platform/platform.h"
#include "settings/cfg_text.h"

namespace zu {

LogState zuLog = {{0}, nullptr, kLogBudgetAtLoad};

namespace {

constexpr char kLogKey[] = "SOFTWARE\\Tervana\\ZuSdk";
constexpr char kLogValue[] = "LogToPath";

}  // namespace

uint32_t LogPathBuild(char *buffer, uint32_t size)
{
    if (zuLog.fileName[0] == '\0')
        std::snprintf(zuLog.fileName, sizeof zuLog.fileName, "%010ld.LOG",
                      long(std::time(nullptr)));
    uint32_t nameLength = uint32_t(std::strlen(zuLog.fileName));
    if (buffer == nullptr || size <= nameLength + 3)
        return ZU_ERR_ARGUMENT;

    // The directory may take what the separator, the name and the
    // terminator leave.
    PlatCfgStatus status =
        CfgReadText(kLogKey, kLogValue, buffer, size - nameLength - 2, PlatCfgAccess::kRead);
    if (status == PlatCfgStatus::kTooLong)
        return ZU_ERR_ARGUMENT;
    if (status != PlatCfgStatus::kOk || buffer[0] == '\0')
        return ZU_ERR_FAILED;

    size_t length = std::strlen(buffer);
    if (buffer[length - 1] != kPlatDirSeparator)
        buffer[length++] = kPlatDirSeparator;
    std::memcpy(buffer + length, zuLog.fileName, nameLength + 1);
    return 0;
}

}  // namespace zu
