// An X server of a test's own, on a display number Xvfb picks; none when Xvfb is missing. A
// death test's child (the program run again) takes over its parent's server through
// FW_TEST_XVFB_DISPLAY.
#pragma once

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct FScopedXServer {
    // Screen: Xvfb's screen 0 geometry ("1600x1200x24"), or null for its default.
    explicit FScopedXServer(const char* Screen = nullptr) {
        if (const char* Inherited = std::getenv("FW_TEST_XVFB_DISPLAY")) {
            Display = Inherited;
            return;
        }
        int Pipe[2];
        if (::pipe(Pipe) != 0) return;
        const std::string WriteEnd = std::to_string(Pipe[1]);
        Pid = ::fork();
        if (Pid == 0) {
            ::close(Pipe[0]);
            const int Null = ::open("/dev/null", O_WRONLY);
            ::dup2(Null, 1);
            ::dup2(Null, 2);
            if (Screen) {
                ::execlp("Xvfb", "Xvfb", "-displayfd", WriteEnd.c_str(), "-nolisten", "tcp", "-screen", "0", Screen,
                         static_cast<char*>(nullptr));
            } else {
                ::execlp("Xvfb", "Xvfb", "-displayfd", WriteEnd.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
            }
            ::_exit(127);
        }
        ::close(Pipe[1]);
        char Number[32] = {};
        // Xvfb writes its display number once it accepts clients; the pipe closes if it fails.
        const ssize_t Read = Pid > 0 ? ::read(Pipe[0], Number, sizeof(Number) - 1) : -1;
        ::close(Pipe[0]);
        if (Read > 0) Display = ":" + std::string(Number, std::strcspn(Number, "\n"));
    }
    ~FScopedXServer() {
        if (Pid > 0) {
            ::kill(Pid, SIGTERM);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    FScopedXServer(const FScopedXServer&) = delete;
    FScopedXServer& operator=(const FScopedXServer&) = delete;

    pid_t Pid = -1;
    std::string Display;
};
