// The launcher's process services on Windows.
#pragma once

#include "launcher_platform.h"

namespace vornik::launcher {

// Holds no state: every override is a thin wrapper, so any instance behaves like any other.
class WindowsPlatform final : public LauncherPlatform {
public:
    std::uint32_t ModulePath(char16_t* buffer, std::uint32_t capacity) override;
    bool SetEnvironmentValue(const char16_t* name, const char16_t* value) override;
    // commandLine must be a writable, null-terminated buffer; info is written only when creation
    // succeeds.
    bool CreateChildProcess(const char16_t* application, char16_t* commandLine, bool inheritHandles,
                            std::uint32_t creationFlags, const char16_t* currentDirectory,
                            ProcessInfo* info) override;
    // Returns WaitForSingleObject's result unchanged, such as WAIT_OBJECT_0 or WAIT_TIMEOUT.
    std::uint32_t WaitForObject(Handle handle, std::uint32_t timeoutMs) override;
    bool GetExitCode(Handle process, std::uint32_t* exitCode) override;
    bool CloseObjectHandle(Handle handle) override;
    std::int32_t ShowMessageBox(const char16_t* text, const char16_t* caption,
                                std::uint32_t type) override;
};

}  // namespace vornik::launcher
