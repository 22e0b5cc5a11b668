// Running a tool from a test as its users run it: through the shell, with
// its standard output and error read together.
#pragma once

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#endif

struct ToolRun {
    int status = -1;
    std::string output;   // standard output and error together
};

// Runs command (no argument may contain spaces or quotes) with standard
// error joined to standard output. binary keeps the bytes as written (a
// picture on standard output); otherwise Windows line ends are read as text.
inline ToolRun RunCommand(const std::string &command, bool binary = false)
{
    std::string joined = command + " 2>&1";
    ToolRun run;
#if defined(_WIN32)
    FILE *pipe = _popen(joined.c_str(), binary ? "rb" : "r");
#else
    (void)binary;
    FILE *pipe = popen(joined.c_str(), "r");
#endif
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
#if defined(_WIN32)
    run.status = _pclose(pipe);
    // The shell could not start the program (under Wine this includes a
    // program whose libraries failed to start): say whether it is there.
    if (run.status == 9009) {
        const std::string program = command.substr(0, command.find(' '));
        run.output += "\n[" + program +
                      (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES
                           ? " does not exist"
                           : " exists but did not start") +
                      "]";
    }
#else
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return run;
}
