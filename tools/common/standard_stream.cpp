/*
 * Moves whole files through the standard streams: input gathers in function-local statics that
 * later calls share, and output passes through stdio's buffer, so it counts as written only after
 * the final flush.
 */
#include "standard_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#endif

namespace zutool {

const std::string *StandardInput(std::string *error)
{
    static std::string bytes, reason;
    static bool read = false;
    if (!read) {
        // Set before reading, so a failed read is not tried again: later calls report the same
        // stored reason.
        read = true;
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
            bytes.append(buffer, n);
        if (std::ferror(stdin) != 0)
            reason = std::string("cannot read standard input: ") + std::strerror(errno);
    }
    if (!reason.empty()) {
        *error = reason;
        return nullptr;
    }
    return &bytes;
}

bool WriteStandardOutput(const std::vector<WrittenPart> &parts, std::string *error)
{
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A reader that goes away (... | head -c 100) makes the write fail with
    // EPIPE, reported below, instead of ending the tool without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    errno = 0;
    bool ok = true;
    // After the first short write the remaining parts are skipped; an empty part passes, as 0 ==
    // 0.
    for (const WrittenPart &part : parts)
        ok = ok && std::fwrite(part.data, 1, part.size, stdout) == part.size;
    // The flush stands first so that it runs even after a failed write; a small output may meet
    // its error only here.
    ok = std::fflush(stdout) == 0 && ok;
    if (!ok)
        *error = errno == EPIPE ? std::string("the reader closed the pipe")
                                : std::string(std::strerror(errno));
    return ok;
}

bool WriteStandardOutput(const std::string &bytes, std::string *error)
{
    const WrittenPart part{reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()};
    return WriteStandardOutput(std::vector<WrittenPart>{part}, error);
}

} // namespace zutool
