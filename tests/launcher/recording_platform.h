// A scripted stand-in for the launcher's process services that records every call.
#pragma once

#include <string>
#include <vector>

#include "launcher_platform.h"
#include "wide_text.h"

namespace vornik::launcher::testing {

// Fields under Script are set before a run to choose each answer. Fields under Record are filled
// by the overrides, and calls keeps each method name in call order. The defaults give a full
// successful run.
class RecordingPlatform final : public LauncherPlatform {
public:
    // Handle values that a successful CreateChildProcess returns; GetExitCode answers only for
    // kProcess.
    static constexpr Handle kProcess = 0x40;
    static constexpr Handle kThread = 0x44;

    struct Box {
        std::u16string text;
        std::u16string caption;
        std::uint32_t type;
    };

    // Script.
    std::u16string modulePath = u"C:\\Games\\Vornik\\Vornik.exe";
    bool moduleFails = false;
    bool startSucceeds = true;
    std::uint32_t waitResult = kWaitObject0;
    bool exitCodeReadable = true;
    std::uint32_t childExitCode = 0;

    // Record.
    std::vector<std::string> calls;
    std::vector<std::pair<std::u16string, std::u16string>> environment;
    std::u16string application;
    std::u16string commandLine;
    std::u16string currentDirectory;
    // Starts true so a test can see that the launcher passed false.
    bool inheritHandles = true;
    std::uint32_t creationFlags = 0;
    std::uint32_t waitTimeout = 0;
    Handle waitedHandle = 0;
    std::vector<Handle> closed;
    std::vector<Box> boxes;

    // Worked example: with capacity 5 and the 7-unit path "C:\ab\c", it copies 4 units, puts the
    // NUL at index 4 and returns 5. A path shorter than the capacity is copied whole, and its
    // length is returned.
    std::uint32_t ModulePath(char16_t* buffer, std::uint32_t capacity) override {
        calls.push_back("ModulePath");
        if (moduleFails) {
            return 0;
        }
        // The Windows call cuts a path that doesn't fit and reports the capacity.
        const std::size_t copied =
            modulePath.size() < capacity ? modulePath.size() : std::size_t{capacity} - 1;
        modulePath.copy(buffer, copied);
        buffer[copied] = 0;
        return modulePath.size() < capacity ? static_cast<std::uint32_t>(copied) : capacity;
    }

    bool SetEnvironmentValue(const char16_t* name, const char16_t* value) override {
        calls.push_back("SetEnvironmentValue");
        environment.emplace_back(name, value);
        return true;
    }

    bool CreateChildProcess(const char16_t* app, char16_t* line, bool inherit, std::uint32_t flags,
                            const char16_t* directory, ProcessInfo* info) override {
        calls.push_back("CreateChildProcess");
        // The arguments are recorded before the scripted failure, so a failed start still shows
        // what the launcher asked for.
        application = app;
        commandLine = line;
        inheritHandles = inherit;
        creationFlags = flags;
        currentDirectory = directory;
        if (!startSucceeds) {
            return false;
        }
        info->process = kProcess;
        info->thread = kThread;
        return true;
    }

    std::uint32_t WaitForObject(Handle handle, std::uint32_t timeoutMs) override {
        calls.push_back("WaitForObject");
        waitedHandle = handle;
        waitTimeout = timeoutMs;
        return waitResult;
    }

    bool GetExitCode(Handle process, std::uint32_t* exitCode) override {
        calls.push_back("GetExitCode");
        // Returns false for any handle other than kProcess, and also when the script makes the
        // code unreadable.
        if (process != kProcess || !exitCodeReadable) {
            return false;
        }
        *exitCode = childExitCode;
        return true;
    }

    bool CloseObjectHandle(Handle handle) override {
        calls.push_back("CloseObjectHandle");
        closed.push_back(handle);
        return true;
    }

    std::int32_t ShowMessageBox(const char16_t* text, const char16_t* caption,
                                std::uint32_t type) override {
        calls.push_back("ShowMessageBox");
        boxes.push_back({text, caption, type});
        // Every box reports the same answer, 1.
        return 1;
    }
};

}  // namespace vornik::launcher::testing
