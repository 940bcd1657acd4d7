#include "launcher_core.h"

#include "wide_text.h"

namespace vornik::launcher {

namespace {

constexpr char16_t kCommandLineFormat[] = u"\"%ls\" \"%ls%ls\" %ls";
constexpr char16_t kBytecodeVariable[] = u"PYTHONDONTWRITEBYTECODE";
constexpr char16_t kBytecodeValue[] = u"1";

// A folder of the form "X:" names the current directory of drive X, not its root.
bool IsBareDrive(const char16_t* folder) {
    return folder[0] != 0 && folder[1] == u':' && folder[2] == 0;
}

}  // namespace

std::int32_t RunLauncher(LauncherPlatform& platform, const LauncherTexts& texts,
                         LauncherBuffers& buffers, const char16_t* commandLineTail) {
    const char16_t* tail = commandLineTail != nullptr ? commandLineTail : u"";

    const std::uint32_t pathLength =
        platform.ModulePath(buffers.ownPath, static_cast<std::uint32_t>(kOwnPathCapacity));
    if (pathLength == 0 || pathLength >= kOwnPathCapacity) {
        return 1;
    }
    buffers.ownPath[pathLength] = 0;

    char16_t* lastBackslash = FindLastWide(buffers.ownPath, u'\\');
    if (lastBackslash == nullptr) {
        return 1;
    }
    *lastBackslash = 0;
    const char16_t* folder = buffers.ownPath;

    if (!FormatWideBounded(buffers.runtimePath, kRuntimePathCapacity, texts.runtimePathFormat,
                           {folder})) {
        return 1;
    }
    if (!FormatWideBounded(buffers.commandLine, kCommandLineCapacity, kCommandLineFormat,
                           {buffers.runtimePath, folder, texts.scriptPart, tail})) {
        return 1;
    }

    platform.SetEnvironmentValue(kBytecodeVariable, kBytecodeValue);

    char16_t driveRoot[4] = {0, u':', u'\\', 0};
    const char16_t* workingDirectory = folder;
    if (IsBareDrive(folder)) {
        driveRoot[0] = folder[0];
        workingDirectory = driveRoot;
    }

    ProcessInfo child{};
    if (!platform.CreateChildProcess(buffers.runtimePath, buffers.commandLine, false,
                                     kCreateNoWindow, workingDirectory, &child)) {
        platform.ShowMessageBox(texts.startFailureMessage, texts.caption, kMessageBoxIconError);
        return 1;
    }

    // When the wait fails the child may still run; its code is unknown, not "still active".
    std::uint32_t exitCode = 1;
    if (platform.WaitForObject(child.process, kInfinite) == kWaitObject0) {
        std::uint32_t reported = 0;
        if (platform.GetExitCode(child.process, &reported)) {
            exitCode = reported;
        }
    }
    platform.CloseObjectHandle(child.thread);
    platform.CloseObjectHandle(child.process);

    if (exitCode == 0) {
        return 0;
    }
    platform.ShowMessageBox(texts.exitErrorMessage, texts.caption, kMessageBoxIconError);
    return static_cast<std::int32_t>(exitCode);
}

}  // namespace vornik::launcher
