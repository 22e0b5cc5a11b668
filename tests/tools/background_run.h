// A tool started from a test and left running while the test works its
// window: its standard output and error go to a file the test reads as it
// goes; waiting for its end has a time limit, after which it is killed, so
// that a tool that does not quit fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Waits up to timeoutMs for the condition, looking every 20 ms.
inline bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class BackgroundRun {
public:
    BackgroundRun() = default;
    BackgroundRun(const BackgroundRun &) = delete;
    BackgroundRun &operator=(const BackgroundRun &) = delete;
    ~BackgroundRun() { Kill(); }

    // Starts program with its arguments (no argument may contain spaces or
    // quotes), its output written to outputPath. False when it cannot start.
    bool Start(const std::string &program, const std::string &arguments,
               const std::string &outputPath)
    {
        output_ = outputPath;
#if defined(_WIN32)
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE)
            return false;
        STARTUPINFOA start = {};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        start.hStdOutput = out;
        start.hStdError = out;
        std::string line = "\"" + program + "\" " + arguments;
        PROCESS_INFORMATION info = {};
        const BOOL made = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                         nullptr, &start, &info);
        CloseHandle(out);
        if (!made)
            return false;
        CloseHandle(info.hThread);
        process_ = info.hProcess;
        id_ = info.dwProcessId;
        return true;
#else
        const std::string command = "exec " + program + " " + arguments + " >" + outputPath +
                                    " 2>&1";
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        return pid_ > 0;
#endif
    }

    // What it has written so far.
    std::string Output() const
    {
        std::ifstream in(output_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits up to timeoutMs for it to end; its exit status, or -1 when it
    // had to be killed.
    int Wait(int timeoutMs)
    {
#if defined(_WIN32)
        if (process_ == nullptr)
            return -1;
        if (WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
            Kill();
            return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        CloseHandle(process_);
        process_ = nullptr;
        return static_cast<int>(code);
#else
        int status = 0;
        const bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                                     timeoutMs);
        if (!ended) {
            Kill();
            return -1;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    }

#if defined(_WIN32)
    DWORD Id() const { return id_; }
#endif

private:
    void Kill()
    {
#if defined(_WIN32)
        if (process_ != nullptr) {
            TerminateProcess(process_, 255);
            WaitForSingleObject(process_, 10000);
            CloseHandle(process_);
            process_ = nullptr;
        }
#else
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
#endif
    }

    std::string output_;
#if defined(_WIN32)
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
#else
    pid_t pid_ = -1;
#endif
};
