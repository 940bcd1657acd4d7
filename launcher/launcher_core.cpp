#include "launcher_core.h"

#include <iterator>

#include "wide_text.h"

namespace vornik::launcher {

namespace {

constexpr char16_t kCommandLineFormat[] = u"\"%ls\" \"%ls%ls\" %ls";
constexpr char16_t kBytecodeVariable[] = u"PYTHONDONTWRITEBYTECODE";
constexpr char16_t kBytecodeValue[] = u"1";

// The folder is the own path cut at its last backslash, so a root loses that backslash: "X:"
// names drive X's current directory, not its root, and "" (the root of a path without a drive,
// as on the Linux stand-in) names no directory at all.
bool IsRootWithoutBackslash(const char16_t* folder) {
    return folder[0] == 0 || (folder[1] == u':' && folder[2] == 0);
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

    // The child works in the launcher's folder; a root gets its backslash back ("X:\" or "\").
    char16_t rootDirectory[4];
    const char16_t* workingDirectory = folder;
    if (IsRootWithoutBackslash(folder) &&
        FormatWideBounded(rootDirectory, std::size(rootDirectory), u"%ls\\", {folder})) {
        workingDirectory = rootDirectory;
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
