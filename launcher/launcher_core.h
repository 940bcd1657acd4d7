// The launcher's whole run: find its own folder, start the Python runtime on the script with
// the launcher's arguments appended, wait for it and pass its exit code on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher_platform.h"
#include "launcher_texts.h"

namespace vornik::launcher {

constexpr std::size_t kOwnPathCapacity = 32768;
constexpr std::size_t kRuntimePathCapacity = 32768;
constexpr std::size_t kCommandLineCapacity = 65536;

// The three fixed buffers, in wide characters. Too large for a thread's stack; the program
// keeps one static instance.
struct LauncherBuffers {
    char16_t ownPath[kOwnPathCapacity];
    char16_t runtimePath[kRuntimePathCapacity];
    char16_t commandLine[kCommandLineCapacity];
};

// Runs the launcher once and returns the process's exit code. `commandLineTail` is the
// launcher's own command line without its program name; null counts as empty.
std::int32_t RunLauncher(LauncherPlatform& platform, const LauncherTexts& texts,
                         LauncherBuffers& buffers, const char16_t* commandLineTail);

}  // namespace vornik::launcher
