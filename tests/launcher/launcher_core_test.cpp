/*
 * Tests RunLauncher against RecordingPlatform, which scripts each platform answer and records
 * every call and argument. Each case builds a new LauncherRun, so no recorded state carries from
 * one case to the next. The checks cover four things: the exact order of platform calls, the
 * runtime path, command line and working directory handed to CreateChildProcess, the launcher's
 * return value, and the message boxes shown. Cases cover both text sets, missing tails, launchers
 * in roots, exact buffer limits, failures to find the launcher's own path, start failure and every
 * way the child can end.
 */
#include "launcher_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recording_platform.h"

namespace vornik::launcher {
namespace {

using testing::RecordingPlatform;
using Calls = std::vector<std::string>;

// Call order of a run that starts the child and reads its code: own path, environment, start,
// wait, exit code, then both handles closed.
const Calls kFullRun = {"ModulePath",  "SetEnvironmentValue", "CreateChildProcess", "WaitForObject",
                        "GetExitCode", "CloseObjectHandle",   "CloseObjectHandle"};

// One launcher run with fresh buffers and a fresh platform; exitCode keeps the last value Go
// returned, -1 before any call.
struct LauncherRun {
    RecordingPlatform platform;
    std::unique_ptr<LauncherBuffers> buffers = std::make_unique<LauncherBuffers>();
    std::int32_t exitCode = -1;

    // The game text set is the default, so only cases that need the importer texts name a set.
    std::int32_t Go(const char16_t* tail, const LauncherTexts& texts = kGameLauncherTexts) {
        exitCode = RunLauncher(platform, texts, *buffers, tail);
        return exitCode;
    }
};

// Both text sets start the same runtime in the same folder; only the script path in the second
// quoted part differs.
TEST(LauncherCore, StartsRuntimeOnScriptForBothTextSets) {
    struct Case {
        const LauncherTexts* texts;
        const char16_t* commandLine;
    };
    const Case cases[] = {
        {&kGameLauncherTexts,
         u"\"C:\\Games\\Vornik\\runtime\\python.exe\" \"C:\\Games\\Vornik\\run.py\" "
         u"\"two words\" plain"},
        {&kImporterLauncherTexts,
         u"\"C:\\Games\\Vornik\\runtime\\python.exe\" "
         u"\"C:\\Games\\Vornik\\tools\\kravo\\tool.py\" \"two words\" plain"},
    };
    for (const Case& c : cases) {
        LauncherRun run;
        // The tail is appended after the quoted script path and one blank, exactly as given,
        // quotes included.
        EXPECT_EQ(run.Go(u"\"two words\" plain", *c.texts), 0);
        EXPECT_EQ(run.platform.calls, kFullRun);
        EXPECT_EQ(run.platform.application, u"C:\\Games\\Vornik\\runtime\\python.exe");
        EXPECT_EQ(run.platform.commandLine, c.commandLine);
        EXPECT_EQ(run.platform.currentDirectory, u"C:\\Games\\Vornik");
        EXPECT_FALSE(run.platform.inheritHandles);
        EXPECT_EQ(run.platform.creationFlags, 0x08000000u);
        ASSERT_EQ(run.platform.environment.size(), 1u);
        EXPECT_EQ(run.platform.environment[0].first, u"PYTHONDONTWRITEBYTECODE");
        EXPECT_EQ(run.platform.environment[0].second, u"1");
        EXPECT_EQ(run.platform.waitedHandle, RecordingPlatform::kProcess);
        EXPECT_EQ(run.platform.waitTimeout, 0xFFFFFFFFu);
        // The thread handle is closed before the process handle.
        EXPECT_EQ(run.platform.closed,
                  (std::vector<Handle>{RecordingPlatform::kThread, RecordingPlatform::kProcess}));
        EXPECT_TRUE(run.platform.boxes.empty());
    }
}

// A null tail behaves like an empty one: the command line still ends with the blank that follows
// the quoted script.
TEST(LauncherCore, EmptyOrMissingTailEndsCommandLineWithBlank) {
    for (const char16_t* tail : {u"", static_cast<const char16_t*>(nullptr)}) {
        LauncherRun run;
        EXPECT_EQ(run.Go(tail), 0);
        EXPECT_EQ(run.platform.commandLine,
                  u"\"C:\\Games\\Vornik\\runtime\\python.exe\" \"C:\\Games\\Vornik\\run.py\" ");
    }
}

// A launcher in a root works in that root, whether the root has a drive or not (the Linux
// stand-in's "/"); the command line and the runtime path keep the folder as it is.
TEST(LauncherCore, LauncherInARootWorksInTheRootDirectory) {
    struct Case {
        const char16_t* modulePath;
        const char16_t* workingDirectory;
        const char16_t* application;
        const char16_t* commandLine;
    };
    // Worked example: "D:\Vornik.exe" has folder "D:", so the child works in "D:\" while the paths
    // stay "D:\runtime\python.exe" and "D:\run.py". "\Vornik" has an empty folder, which becomes
    // "\" for the working directory.
    const Case cases[] = {
        {u"D:\\Vornik.exe", u"D:\\", u"D:\\runtime\\python.exe",
         u"\"D:\\runtime\\python.exe\" \"D:\\run.py\" x"},
        {u"\\Vornik", u"\\", u"\\runtime\\python.exe", u"\"\\runtime\\python.exe\" \"\\run.py\" x"},
        // Not roots: a drive's folder and a share keep their form.
        {u"D:\\x\\Vornik.exe", u"D:\\x", u"D:\\x\\runtime\\python.exe",
         u"\"D:\\x\\runtime\\python.exe\" \"D:\\x\\run.py\" x"},
        {u"\\\\server\\share\\Vornik.exe", u"\\\\server\\share",
         u"\\\\server\\share\\runtime\\python.exe",
         u"\"\\\\server\\share\\runtime\\python.exe\" \"\\\\server\\share\\run.py\" x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        LauncherRun run;
        run.platform.modulePath = c.modulePath;
        EXPECT_EQ(run.Go(u"x"), 0);
        EXPECT_EQ(run.platform.calls, kFullRun);
        EXPECT_EQ(run.platform.currentDirectory, c.workingDirectory);
        EXPECT_EQ(run.platform.application, c.application);
        EXPECT_EQ(run.platform.commandLine, c.commandLine);
    }
}

// Each case stops after ModulePath with exit code 1 and no box. The recording platform cuts any
// path not shorter than the capacity it gets and returns that capacity. "C:\" plus
// kOwnPathCapacity - 3 letters is kOwnPathCapacity units long, so it counts as cut just like a
// longer one. An empty path returns 0, the same as a failed call.
TEST(LauncherCore, OwnPathFailuresEndWithOneAndNoMessage) {
    struct Case {
        const char* name;
        std::u16string path;
        bool fails;
    };
    const Case cases[] = {
        {"path unavailable", u"C:\\x\\Vornik.exe", true},
        {"path cut short", u"C:\\" + std::u16string(kOwnPathCapacity, u'a'), false},
        {"path exactly at capacity", u"C:\\" + std::u16string(kOwnPathCapacity - 3, u'a'), false},
        {"no backslash", u"Vornik.exe", false},
        {"empty path", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRun run;
        run.platform.modulePath = c.path;
        run.platform.moduleFails = c.fails;
        EXPECT_EQ(run.Go(u"a"), 1);
        EXPECT_EQ(run.platform.calls, Calls{"ModulePath"});
        EXPECT_TRUE(run.platform.boxes.empty());
    }
}

// Folder lengths that put the runtime path (folder + "\runtime\python.exe", 19 more) and the
// command line one unit under and at their buffer sizes.
TEST(LauncherCore, BufferLimitsAreExact) {
    // The length of "\runtime\python.exe", which the launcher appends to its folder to build the
    // runtime path.
    const std::size_t suffix = 19;  // "\runtime\python.exe"
    struct Case {
        const char* name;
        std::size_t folderLength;
        std::size_t tailLength;
        bool fits;
    };
    // The runtime path plus its NUL exactly fills kRuntimePathCapacity when the folder has this
    // many units.
    const std::size_t largestFolder = kRuntimePathCapacity - 1 - suffix;
    // Command line: quote, runtime path, quote blank quote, folder, "\run.py", quote blank,
    // tail.
    const std::size_t folder = 10;
    // With a 10-unit folder the fixed part is 1 + 29 + 3 + 10 + 7 + 2 = 52 units before the tail.
    // A tail of kCommandLineCapacity - 1 - 52 units therefore leaves exactly room for the NUL.
    const std::size_t fixedPart = 1 + (folder + suffix) + 3 + folder + 7 + 2;
    const Case cases[] = {
        {"runtime path one under its buffer", largestFolder - 1, 0, true},
        {"runtime path filling its buffer with its NUL", largestFolder, 0, true},
        {"runtime path at its buffer size", largestFolder + 1, 0, false},
        {"command line one under its buffer", folder, kCommandLineCapacity - 2 - fixedPart, true},
        {"command line filling its buffer with its NUL", folder,
         kCommandLineCapacity - 1 - fixedPart, true},
        {"command line at its buffer size", folder, kCommandLineCapacity - fixedPart, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRun run;
        // "C:" plus folderLength - 2 letters makes a folder of exactly folderLength units. The
        // module path adds "\V.exe" after it.
        std::u16string folderText = u"C:" + std::u16string(c.folderLength - 2, u'f');
        run.platform.modulePath = folderText + u"\\V.exe";
        const std::u16string tail(c.tailLength, u't');
        if (c.fits) {
            EXPECT_EQ(run.Go(tail.c_str()), 0);
            EXPECT_EQ(run.platform.calls, kFullRun);
            EXPECT_EQ(run.platform.application, folderText + u"\\runtime\\python.exe");
            // The same sum as fixedPart, here with this case's folder length and tail length.
            EXPECT_EQ(run.platform.commandLine.size(),
                      1 + (c.folderLength + suffix) + 3 + c.folderLength + 7 + 2 + c.tailLength);
        } else {
            // Overlong results are refused before any environment change or start, and no box is
            // shown.
            EXPECT_EQ(run.Go(tail.c_str()), 1);
            EXPECT_EQ(run.platform.calls, Calls{"ModulePath"});
            EXPECT_TRUE(run.platform.boxes.empty());
        }
    }
}

// A failed start skips the wait and the handle closing, since there are no handles. It shows one
// box with the set's start text and caption, then returns 1.
TEST(LauncherCore, StartFailureShowsStartMessageAndEndsWithOne) {
    const LauncherTexts* sets[] = {&kGameLauncherTexts, &kImporterLauncherTexts};
    for (const LauncherTexts* texts : sets) {
        LauncherRun run;
        run.platform.startSucceeds = false;
        EXPECT_EQ(run.Go(u"", *texts), 1);
        EXPECT_EQ(run.platform.calls, (Calls{"ModulePath", "SetEnvironmentValue",
                                             "CreateChildProcess", "ShowMessageBox"}));
        ASSERT_EQ(run.platform.boxes.size(), 1u);
        EXPECT_EQ(run.platform.boxes[0].text, texts->startFailureMessage);
        EXPECT_EQ(run.platform.boxes[0].caption, texts->caption);
        EXPECT_EQ(run.platform.boxes[0].type, 0x10u);
    }
}

// Non-zero and unreadable codes show the importer's closing message; only a readable 0 shows none.
// Any wait result other than kWaitObject0 skips GetExitCode and returns 1, so the scripted code
// 259 is never read. Both handles are closed in every case.
TEST(LauncherCore, ChildOutcomes) {
    struct Case {
        const char* name;
        std::uint32_t waitResult;
        bool readable;
        std::uint32_t childCode;
        std::int32_t expectedExit;
        bool box;
        Calls calls;
    };
    const Calls noExitCode = {"ModulePath",    "SetEnvironmentValue", "CreateChildProcess",
                              "WaitForObject", "CloseObjectHandle",   "CloseObjectHandle"};
    const Case cases[] = {
        {"success", kWaitObject0, true, 0, 0, false, kFullRun},
        {"exit code 3", kWaitObject0, true, 3, 3, true, kFullRun},
        {"exit code 7", kWaitObject0, true, 7, 7, true, kFullRun},
        {"large exit code", kWaitObject0, true, 0xC0000005u, static_cast<std::int32_t>(0xC0000005u),
         true, kFullRun},
        {"exit code unreadable", kWaitObject0, false, 0, 1, true, kFullRun},
        // A failed wait leaves the child possibly running: its code cannot be read.
        {"wait failed", kWaitFailed, true, 259, 1, true, noExitCode},
        {"wait returned early", 0x102, true, 259, 1, true, noExitCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRun run;
        run.platform.waitResult = c.waitResult;
        run.platform.exitCodeReadable = c.readable;
        run.platform.childExitCode = c.childCode;
        // Every case uses the importer texts, so the box text and caption below are fixed.
        EXPECT_EQ(run.Go(u"", kImporterLauncherTexts), c.expectedExit);
        Calls expectedCalls = c.calls;
        if (c.box) {
            expectedCalls.push_back("ShowMessageBox");
        }
        EXPECT_EQ(run.platform.calls, expectedCalls);
        EXPECT_EQ(run.platform.closed,
                  (std::vector<Handle>{RecordingPlatform::kThread, RecordingPlatform::kProcess}));
        if (c.box) {
            ASSERT_EQ(run.platform.boxes.size(), 1u);
            EXPECT_EQ(run.platform.boxes[0].text,
                      u"The importer closed with an error. See "
                      u"saves\\content\\last-kravo-result.json.");
            EXPECT_EQ(run.platform.boxes[0].caption, u"kravo importer");
            EXPECT_EQ(run.platform.boxes[0].type, 0x10u);
        } else {
            EXPECT_TRUE(run.platform.boxes.empty());
        }
    }
}

}  // namespace
}  // namespace vornik::launcher
