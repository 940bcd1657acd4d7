#pragma once

#include <string>
#include <vector>

// Runs a program with the given arguments (the program name not included) and collects what
// it writes. Tests use it to check a built command-line tool from outside.
struct ProcessResult {
    int exitCode = -1;   // -1 when the program did not exit normally
    int signal = 0;      // the signal that ended it, if any
    std::string output;  // standard output, byte for byte
    std::string errors;  // standard error
};

// Standard output goes to `stdoutPath` when it is given (for example "/dev/full"), else it is
// captured in ProcessResult::output.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdoutPath = "");

// Runs a shell command line with bash -c; returns its exit code.
int RunShell(const std::string& commandLine);
