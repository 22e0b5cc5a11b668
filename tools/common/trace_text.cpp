/*
 * Resets the library's trace and reshapes its text for display, working on a local copy of limited
 * size.
 */
#include "trace_text.h"

#include <ZuSdk.h>

namespace zutool {

void ClearTrace()
{
    ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, "", "", 0, "");
}

std::string TraceText()
{
    char buffer[2048];
    ZuTraceGet(buffer, sizeof buffer);
    std::string text;
    bool lineStart = true;
    for (const char *p = buffer; *p != '\0'; ++p) {
        if (*p == '\r')
            continue;
        // Blank lines get no indent, and carriage returns are dropped: "a\r\n\nb" becomes "
        // a\n\n    b".
        if (lineStart && *p != '\n')
            text += "    ";
        lineStart = *p == '\n';
        text += *p;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace zutool
