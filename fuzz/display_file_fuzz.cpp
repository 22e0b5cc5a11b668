// ZuDis2Load on arbitrary file contents. Besides memory errors it checks what
// a load promises: a file shorter than a record leaves the target untouched;
// otherwise the target holds the unscrambled first 244 bytes, and the load
// succeeds exactly when they carry the format mark.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "ZuSdk.h"
#include "display/display_type.h"
#include "fuzz_support.h"

namespace {

char gPath[] = "/tmp/zusdk_display_file_fuzz_XXXXXX";

void Fail(const char *what)
{
    std::fprintf(stderr, "display_file_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zufuzz::AttachLibraryOnce();
    int fd = mkstemp(gPath);
    if (fd < 0)
        Fail("no temporary file");
    close(fd);
    std::atexit([] { unlink(gPath); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::FILE *file = std::fopen(gPath, "wb");
    if (file == nullptr)
        Fail("cannot write the temporary file");
    if (size > 0 && std::fwrite(data, size, 1, file) != 1)
        Fail("short write of the temporary file");
    std::fclose(file);

    DisplayType type;
    std::memset(&type, 0x5C, sizeof type);
    ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
    const int loaded = ZuDis2Load(&type, gPath);

    const unsigned char *got = reinterpret_cast<const unsigned char *>(&type);
    if (size < sizeof type) {
        if (loaded != 0)
            Fail("a short file loaded");
        for (size_t i = 0; i < sizeof type; ++i)
            if (got[i] != 0x5C)
                Fail("a short file changed the record");
        return 0;
    }
    unsigned char plain[sizeof type];
    zu::ScrambleCopy(plain, data, sizeof plain);
    if (std::memcmp(plain, got, sizeof plain) != 0)
        Fail("the record is not the unscrambled file");
    const bool marked = std::memcmp(plain, ZU_DISPLAY_MAGIC, sizeof ZU_DISPLAY_MAGIC) == 0;
    if (loaded != (marked ? 1 : 0))
        Fail("the result does not follow the format mark");
    if (!loaded && ZuTraceGet(nullptr, 0) != ZU_ERR_ARGUMENT)
        Fail("a wrong mark recorded the wrong code");
    return 0;
}
