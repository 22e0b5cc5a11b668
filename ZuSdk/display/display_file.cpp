// ZuDis2Save and ZuDis2Load: one scrambled DisplayType per .zudis file.
#include <cstdio>

#include "diag/trace.h"
#include "display/display_checks.h"
#include "display/display_type.h"
#include "platform/platform.h"

using namespace zu;

namespace {

// Closes the stream on every path out of the function that opened it.
class FileCloser {
public:
    explicit FileCloser(std::FILE *file) : file_(file) {}
    ~FileCloser()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    FileCloser(const FileCloser &) = delete;
    FileCloser &operator=(const FileCloser &) = delete;

    std::FILE *get() const { return file_; }
    // Closes now; false when buffered bytes could not be written.
    bool close()
    {
        std::FILE *file = file_;
        file_ = nullptr;
        return file == nullptr || std::fclose(file) == 0;
    }

private:
    std::FILE *file_;
};

bool PathGiven(const char *path) { return path != nullptr && path[0] != '\0'; }

}  // namespace

extern "C" int ZUCALL ZuDis2Save(const DisplayType *type, const char *path)
{
    // The magic is checked before the file is opened, so a bad record never
    // creates or truncates a file.
    uint32_t result = DisplayTypeMagicValid(type) ? 0 : 1;
    std::FILE *opened = nullptr;
    if (result == 0 && !PathGiven(path))
        result = 2;
    if (result == 0) {
        opened = std::fopen(path, "wb");
        if (opened == nullptr)
            result = 2;
    }
    FileCloser file(opened);
    if (TraceCheck(ZU_ERR_ARG_OR_IO, kSrcZuDis, kDisSaveArguments, result))
        return 0;

    unsigned char scrambled[kDisplayTypeSize];
    ScrambleCopy(scrambled, type, sizeof scrambled);
    // A stream buffers the record, so a full disk shows only when it is
    // flushed and closed: those count as part of the write.
    bool written = std::fwrite(scrambled, sizeof scrambled, 1, file.get()) == 1;
    written = std::fflush(file.get()) == 0 && written;
    written = file.close() && written;
    if (TraceCheck(ZU_ERR_WRITE, kSrcZuDis, kDisSaveWrite, written ? 0 : 1))
        return 0;
    return 1;
}

extern "C" int ZUCALL ZuDis2Load(DisplayType *type, const char *path)
{
    uint32_t result = type != nullptr ? 0 : 1;
    std::FILE *opened = nullptr;
    if (result == 0 && !PathGiven(path))
        result = 2;
    if (result == 0) {
        opened = PlatOpenRegularFile(path);
        if (opened == nullptr)
            result = 2;
    }
    FileCloser file(opened);
    // Read aside first: a short file leaves the caller's record untouched.
    unsigned char scrambled[kDisplayTypeSize];
    if (result == 0 && std::fread(scrambled, sizeof scrambled, 1, file.get()) != 1)
        result = 3;
    if (TraceCheck(ZU_ERR_ARG_OR_IO, kSrcZuDis, kDisLoadArguments, result))
        return 0;

    ScrambleCopy(type, scrambled, sizeof scrambled);
    if (TraceCheck(ZU_ERR_ARGUMENT, kSrcZuDis, kDisLoadMagic, DisplayTypeMagicValid(type) ? 0 : 1))
        return 0;
    return 1;
}
