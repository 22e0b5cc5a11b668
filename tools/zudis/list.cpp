// zudis list: the display types as the library's catalogue sees them.
#include <cstdio>

#include "ZuSdk.h"
#include "install.h"
#include "text_codec.h"

namespace zudis {

// Prints one line for each display type the catalogue offers, using the library's own lookup
// rather than searching the folder. It asks for the count first, then opens each type by number,
// prints its data and releases the handle before the next. The first type that cannot be read ends
// the listing with status 1.
int List()
{
    unsigned int entries = 0;
    const unsigned int count = ZuDisInstalled(&entries);
    if (count == 0) {
        char trace[2000];
        // A count of 0 has two meanings; trace text is what tells a failed load from an empty
        // catalogue.
        if (ZuTraceGet(trace, sizeof trace) != 0) {
            std::fprintf(stderr, "zudis: the catalogue cannot be loaded:%s\n", trace);
            return 1;
        }
        std::printf("no display types installed\n");
        return 0;
    }
    std::printf("%u display type%s installed, %u display%s configured\n", count,
                count == 1 ? "" : "s", entries, entries == 1 ? "" : "s");
    // Type numbers start at 1, so the last one equals the count.
    for (unsigned int number = 1; number <= count; ++number) {
        ZuHandle *handle = ZuDisNew(static_cast<int>(number));
        DisplayInfo info;
        if (handle == nullptr || ZuDisInfo(handle, &info) == 0) {
            std::fprintf(stderr, "zudis: display type %u cannot be read\n", number);
            ZuHandleDel(handle);
            return 1;
        }
        std::printf("%3u  %s  [%s]  %ux%u %u Hz, %u mm\n", number,
                    Latin1ToUtf8(info.name).c_str(), Latin1ToUtf8(info.shortText).c_str(),
                    info.resolutionX, info.resolutionY, info.refreshRate, info.defaultDistance);
        ZuHandleDel(handle);
    }
    return 0;
}

}  // namespace zudis
