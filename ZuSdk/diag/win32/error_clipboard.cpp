#include "diag/win32/error_clipboard.h"

#include <windows.h>

#include <cstring>

namespace zu {

namespace {

// Movable, zero-filled and shareable, as clipboard memory must be.
constexpr UINT kClipboardMemory = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE;

}  // namespace

void ErrorReportCopy(const ZuWChar *report)
{
    size_t length = 0;
    while (report[length] != 0)
        ++length;
    if (length == 0)
        return;

    // Programs on Windows 98 and ME read 8-bit text.
    const bool unicode = zuOsVersion >= 2;
    const SIZE_T bytes = unicode ? 2 * length + 2 : length + 1;
    HGLOBAL memory = GlobalAlloc(kClipboardMemory, bytes);
    if (memory == nullptr)
        return;
    void *bits = GlobalLock(memory);
    if (bits == nullptr) {
        GlobalFree(memory);
        return;
    }
    if (unicode) {
        std::memcpy(bits, report, bytes);
    } else {
        unsigned char *narrow = static_cast<unsigned char *>(bits);
        for (size_t i = 0; i <= length; ++i)
            narrow[i] = static_cast<unsigned char>(report[i] & 0xFF);
    }
    GlobalUnlock(memory);

    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    // The clipboard owns the memory once it has taken it.
    if (SetClipboardData(unicode ? CF_UNICODETEXT : CF_TEXT, memory) == nullptr)
        GlobalFree(memory);
    CloseClipboard();
}

}  // namespace zu
