// Runs a program with arguments (never through a shell), in a directory, and collects its stdout,
// stderr and exit status; kills it when it outlives its time.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct ProgramResult {
    std::string out;
    std::string err;
    int status = -1;      // exit status, or 128 + signal
    bool timedOut = false;
};

// `whileRunning` is called once, soon after the start, with the child's process id.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                         const std::vector<std::string>& extraEnv = {},
                         std::chrono::seconds timeout = std::chrono::seconds(60),
                         const std::function<void(int pid)>& whileRunning = {});
