// A Linux stand-in for the launcher's Windows process services, so the same launcher logic
// runs and is tested natively. Paths cross the seam in Windows form: every '/' becomes '\'
// (and a literal '\' in a Linux name becomes U+F05C so it survives the trip back).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "launcher_platform.h"

namespace vornik::launcher {

std::u16string WindowsFormOfPosixPath(const std::string& path);
std::string PosixFormOfWindowsPath(const std::u16string& path);

class PosixPlatform final : public LauncherPlatform {
public:
    // The executable's own path from /proc/self/exe.
    std::uint32_t ModulePath(char16_t* buffer, std::uint32_t capacity) override;
    bool SetEnvironmentValue(const char16_t* name, const char16_t* value) override;
    // Runs the exact path with execve (no shell, no search), arguments split from the command
    // line by the Microsoft C runtime's rules, in the given directory. The child gets the null
    // device as its standard input, output and error, and no other descriptor unless
    // `inheritHandles` is set. A path holding a double quote, which no Windows name can, fails.
    bool CreateChildProcess(const char16_t* application, char16_t* commandLine, bool inheritHandles,
                            std::uint32_t creationFlags, const char16_t* currentDirectory,
                            ProcessInfo* info) override;
    std::uint32_t WaitForObject(Handle handle, std::uint32_t timeoutMs) override;
    // A child killed by signal s reports 128 + s.
    bool GetExitCode(Handle process, std::uint32_t* exitCode) override;
    bool CloseObjectHandle(Handle handle) override;
    // One line "caption: text" on standard error; returns at once with OK.
    std::int32_t ShowMessageBox(const char16_t* text, const char16_t* caption,
                                std::uint32_t type) override;

private:
    struct Child {
        pid_t pid = -1;
        bool ended = false;
        int status = 0;
        bool processOpen = false;
        bool threadOpen = false;
    };

    Child* FindChild(Handle handle, bool* isThread);
    bool Reap(Child* child, bool block);

    std::vector<Child> children_;
};

}  // namespace vornik::launcher
