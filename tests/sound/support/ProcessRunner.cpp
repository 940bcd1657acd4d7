/*
 * Runs an external program with posix_spawn, with its standard output and error redirected to
 * files. RunProgram waits for it, then reads both files into a ProcessResult and deletes them.
 * Output can instead go to a caller-given path, which is left in place. The exit code is the
 * program's own status, or -1 when it was killed or could not be spawned.
 */
#if !defined(_WIN32)
#include "support/ProcessRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace {

std::string TempPath(const char* tag) {
    // The per-process counter plus the pid make each temporary name distinct within and across
    // test processes.
    static int counter = 0;
    std::ostringstream name;
    name << (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") << "/process_runner_"
         << ::getpid() << "_" << counter++ << "_" << tag;
    return name.str();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Wait(pid_t pid, int& signal) {
    int status = 0;
    // Calls waitpid again for as long as it returns failure, so one wait ends only once the
    // child's status is collected.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // Only reached when the child did not exit normally; the signal is recorded when one ended it,
    // and -1 is returned.
    signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return -1;
}

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdoutPath) {
    const std::string outPath = stdoutPath.empty() ? TempPath("out") : stdoutPath;
    const std::string errPath = TempPath("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens these files itself, created or truncated, readable only by the owner, as its
    // descriptors 1 and 2.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    ProcessResult result;
    pid_t pid = 0;
    // If the spawn fails, exitCode stays -1 and the reads below yield whatever the files hold,
    // usually nothing.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        result.exitCode = Wait(pid, result.signal);
    }
    posix_spawn_file_actions_destroy(&actions);
    // With a caller-given path, output stays empty and that file is kept.
    if (stdoutPath.empty()) {
        result.output = ReadAll(outPath);
        std::remove(outPath.c_str());
    }
    result.errors = ReadAll(errPath);
    std::remove(errPath.c_str());
    return result;
}

int RunShell(const std::string& commandLine) {
    // Standard output and error are captured and discarded; only the exit code is returned.
    ProcessResult result = RunProgram("/bin/bash", {"-c", commandLine});
    return result.exitCode;
}
#endif
