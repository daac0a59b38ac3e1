#pragma once
// Runs another program and waits for it, the way the program starts its helpers
// (the network manager's command-line client, the OpenSSL program): straight
// from an argument list, never through a shell, so blanks, quotes and Cyrillic
// letters in arguments need no quoting. Every run is bounded in time: a program
// that does not end in time is killed with everything it started.
//
// Secrets must not travel as arguments (any user can read a process's command
// line): give them through Input (the program's standard input) or Environment
// (readable by the same user only).

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TChildProcessOptions {
    // Working folder of the program; empty for the caller's.
    std::filesystem::path workingFolder;
    // Variables set (or replaced) in the program's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Written to the program's standard input, which is then closed.
    std::string input;
    // The program is killed when it runs longer.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // When set and becoming true while the program runs, the program is killed.
    const std::atomic<bool>* cancel = nullptr;
};

struct TChildProcessResult {
    // False when the program could not be started; startError is then the errno.
    bool started = false;
    int startError = 0;
    // The exit code; -1 when the program was killed (timeout, cancel or signal).
    int exitCode = -1;
    bool timedOut = false;
    bool cancelled = false;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// The program's path: a name holding "/" as it stands when it is an executable
// file, any other name looked up in PATH. Empty when nothing is found.
std::optional<std::filesystem::path> FindProgram(const std::string& name);

// Runs program (a name or path, see FindProgram) with the arguments and waits
// until it ends, is killed after the timeout, or is cancelled. Never raises for
// the program's own failure; a program that is not found gives started false
// with ENOENT.
TChildProcessResult RunChildProcess(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const TChildProcessOptions& options = {});

// Starts program with the arguments and does not wait (an interactive editor).
// Returns false with errno set when the program is not found or cannot start.
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments);
