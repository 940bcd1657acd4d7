// The seam between the launcher's logic and the operating system: the seven process services
// it needs, in the shape the Windows calls have. One implementation calls Windows, one stands
// in for it on Linux, and the unit tests record the calls.
#pragma once

#include <cstdint>

namespace vornik::launcher {

// Opaque handle value; 0 is never a valid handle.
using Handle = std::uintptr_t;

// Values that cross the seam with the meaning Windows gives them.
constexpr std::uint32_t kCreateNoWindow = 0x08000000u;
constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr std::uint32_t kWaitObject0 = 0u;
constexpr std::uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr std::uint32_t kMessageBoxIconError = 0x10u;

// What a successful process start hands back; starts zero-filled.
struct ProcessInfo {
    Handle process = 0;
    Handle thread = 0;
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;
};

class LauncherPlatform {
public:
    virtual ~LauncherPlatform() = default;

    // Writes the path of the running executable into `buffer` (terminated when it fits) and
    // returns its length; returns `capacity` when the path was cut short, 0 on failure.
    virtual std::uint32_t ModulePath(char16_t* buffer, std::uint32_t capacity) = 0;

    // Sets a variable in the process's own environment, which children inherit.
    virtual bool SetEnvironmentValue(const char16_t* name, const char16_t* value) = 0;

    // Starts `application` (an exact path, never searched) with the given command line in the
    // given working directory, with the launcher's environment and no console window.
    virtual bool CreateChildProcess(const char16_t* application, char16_t* commandLine,
                                    bool inheritHandles, std::uint32_t creationFlags,
                                    const char16_t* currentDirectory, ProcessInfo* info) = 0;

    // Returns kWaitObject0 once the process has ended, kWaitFailed when the wait failed.
    virtual std::uint32_t WaitForObject(Handle handle, std::uint32_t timeoutMs) = 0;

    virtual bool GetExitCode(Handle process, std::uint32_t* exitCode) = 0;

    virtual bool CloseObjectHandle(Handle handle) = 0;

    // Shows a modal message box without an owner window; returns the button chosen.
    virtual std::int32_t ShowMessageBox(const char16_t* text, const char16_t* caption,
                                        std::uint32_t type) = 0;
};

}  // namespace vornik::launcher
