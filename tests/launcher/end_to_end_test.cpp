// Runs the native launchers from a folder with blanks next to a stand-in runtime/python.exe
// that records its arguments, working directory, environment and descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "posix_platform.h"
#include "utf16_text.h"

// Run copies this process's environment into the launcher's, entry by entry.
extern char** environ;

namespace vornik::launcher {
namespace {

namespace fs = std::filesystem;

// Expected standard error after the game's runtime exits with a non-zero code.
// ExitCodesPassThroughWithMessage expects it only for codes other than 0.
const char kGameMessage[] =
    "Vornik: Vornik closed with an error. See the newest session under saves\\logs.\n";
// Expected standard error whenever the runtime cannot be started: it is missing, it is not
// executable, or its folder holds a double quote.
const char kGameStartMessage[] =
    "Vornik: Vornik could not start. Keep the complete extracted package together.\n";

struct Outcome {
    int exitCode = -1;
    std::string stderrText;
    bool recorded = false;
    std::vector<std::string> args;
    std::vector<std::string> descriptors;
    std::string cwd;
    std::string bytecode;
};

// Reads the whole file as bytes. A missing file gives an empty string, so callers check existence
// separately where that matters.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The POSIX path in the Windows form that the launcher hands the runtime, converted to UTF-8 so it
// can be compared with the recorded arguments.
std::string WindowsForm(const fs::path& path) {
    return Utf16ToUtf8(WindowsFormOfPosixPath(path.string()));
}

// Each test gets a new temporary root whose "Game Folder" contains a blank, so every run checks
// that the launcher quotes its paths.
class LauncherEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the Xs in place, so the pattern must be a writable array rather than a
        // string literal.
        char pattern[] = "/tmp/vornik-launcher-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ / "Game Folder";
        fs::create_directories(folder_);
    }

    // Errors are ignored so that cleanup can never fail or abort a test.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // copy_file throws if the target already exists, so each name is installed once per test.
    fs::path Install(const char* launcherBinary, const char* name) {
        const fs::path target = folder_ / name;
        fs::copy_file(launcherBinary, target);
        return target;
    }

    void InstallRuntime() {
        fs::create_directories(folder_ / "runtime");
        fs::copy_file(VORNIK_TEST_STAND_IN_PYTHON, folder_ / "runtime" / "python.exe");
    }

    // Starts the launcher with exactly these arguments and an extra inheritable descriptor.
    Outcome Run(const fs::path& launcher, const std::vector<std::string>& args, int childExit) {
        const fs::path recordPath = root_ / "record";
        const fs::path stderrPath = root_ / "stderr";
        // Removed first so that a record left by an earlier Run in the same test cannot pass for
        // this run's.
        fs::remove(recordPath);

        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // Inherited values of these names are dropped so that only the values set below reach
            // the launcher.
            if (entry.rfind("PYTHONDONTWRITEBYTECODE=", 0) != 0 &&
                entry.rfind("VORNIK_TEST_", 0) != 0) {
                env.push_back(entry);
            }
        }
        // Set to 0 so the test can see that the launcher replaces it with 1 for the runtime.
        env.push_back("PYTHONDONTWRITEBYTECODE=0");
        env.push_back("VORNIK_TEST_RECORD=" + recordPath.string());
        env.push_back("VORNIK_TEST_EXIT=" + std::to_string(childExit));
        // The pointers point into env's strings, which must stay alive and unchanged until
        // posix_spawn returns.
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        // argv[0] is the launcher's own path, followed by exactly the given arguments.
        std::vector<std::string> argStorage = {launcher.string()};
        argStorage.insert(argStorage.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStorage) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);

        // Opened without close-on-exec and duplicated onto descriptor 9 in the child, so the
        // launcher inherits an extra open descriptor. The first test checks that it does not reach
        // the runtime.
        const int leaked = open((root_ / "leaked").c_str(), O_CREAT | O_RDWR, 0600);
        EXPECT_GE(leaked, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The file is opened in the child, so the launcher's standard error goes to the file while
        // the test's own stays untouched.
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(),
                                         O_CREAT | O_TRUNC | O_WRONLY, 0600);
        posix_spawn_file_actions_adddup2(&actions, leaked, 9);
        pid_t pid = -1;
        const int spawned =
            posix_spawn(&pid, launcher.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // Only the parent's copy is closed; the child holds its own duplicate on descriptor 9.
        close(leaked);
        Outcome outcome;
        EXPECT_EQ(spawned, 0);
        // Returns an Outcome with exitCode -1 and recorded false, so each later check fails
        // visibly.
        if (spawned != 0) {
            return outcome;
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        outcome.exitCode = WEXITSTATUS(status);
        outcome.stderrText = ReadFile(stderrPath);

        // Checked before reading, because reading a missing record and reading an empty one both
        // give an empty string.
        outcome.recorded = fs::exists(recordPath);
        const std::string record = ReadFile(recordPath);
        std::vector<std::string> fields;
        // The record is NUL-separated fields. For example, "arg\0x\0" splits into "arg" and "x".
        // The final NUL adds no empty field, because start then equals the size. A last field
        // without a NUL runs to the end.
        for (std::size_t start = 0; start < record.size();) {
            const std::size_t end = record.find('\0', start);
            fields.push_back(record.substr(start, end - start));
            start = end == std::string::npos ? record.size() : end + 1;
        }
        // Fields are taken as key and value pairs. Repeated arg and fd keys build lists in record
        // order, unknown keys are skipped, and an odd last field is ignored.
        for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
            const std::string& key = fields[i];
            const std::string& value = fields[i + 1];
            if (key == "arg") {
                outcome.args.push_back(value);
            } else if (key == "fd") {
                outcome.descriptors.push_back(value);
            } else if (key == "cwd") {
                outcome.cwd = value;
            } else if (key == "PYTHONDONTWRITEBYTECODE") {
                outcome.bytecode = value;
            }
        }
        return outcome;
    }

    fs::path root_;
    fs::path folder_;
};

TEST_F(LauncherEndToEnd, PassesArgumentsFolderAndEnvironment) {
    const fs::path launcher = Install(VORNIK_TEST_GAME_LAUNCHER, "Vornik");
    InstallRuntime();
    // The arguments hold a blank, an escaped quote, an empty string, a tab, a trailing backslash
    // and UTF-8 text. Each must survive the command-line round trip byte for byte.
    const std::vector<std::string> args = {"two words", "plain",      "a\\\"b",     "",
                                           "tab\there", "trailing\\", "caf\xc3\xa9"};
    const Outcome outcome = Run(launcher, args, 0);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.stderrText, "");
    ASSERT_TRUE(outcome.recorded);

    // The runtime receives its own path and the script path first, both in Windows form, then the
    // user's arguments.
    std::vector<std::string> expected = {WindowsForm(folder_ / "runtime" / "python.exe"),
                                         WindowsForm(folder_ / "run.py")};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(outcome.args, expected);
    EXPECT_EQ(outcome.cwd, folder_.string());
    // "1", although Run passed "0": the launcher sets this value for the runtime.
    EXPECT_EQ(outcome.bytecode, "1");
    // Only the three standard descriptors, all on the null device: descriptor 9 of the
    // launcher is not passed on.
    EXPECT_EQ(outcome.descriptors,
              (std::vector<std::string>{"0 /dev/null", "1 /dev/null", "2 /dev/null"}));
}

TEST_F(LauncherEndToEnd, ExitCodesPassThroughWithMessage) {
    const fs::path launcher = Install(VORNIK_TEST_GAME_LAUNCHER, "Vornik");
    InstallRuntime();
    // A new record is written for each code, and the message appears only for non-zero codes. Two
    // arguments remain because no user arguments are passed.
    for (int code : {0, 3, 7}) {
        SCOPED_TRACE(code);
        const Outcome outcome = Run(launcher, {}, code);
        EXPECT_TRUE(outcome.recorded);
        EXPECT_EQ(outcome.exitCode, code);
        EXPECT_EQ(outcome.stderrText, code == 0 ? "" : kGameMessage);
        EXPECT_EQ(outcome.args.size(), 2u);
    }
}

TEST_F(LauncherEndToEnd, RuntimeThatCannotStart) {
    const fs::path launcher = Install(VORNIK_TEST_GAME_LAUNCHER, "Vornik");
    // Missing, then present but not executable.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        if (present) {
            fs::create_directories(folder_ / "runtime");
            std::ofstream(folder_ / "runtime" / "python.exe") << "not a program";
            // Owner-read only, so starting it fails on permissions rather than on a bad file
            // format.
            fs::permissions(folder_ / "runtime" / "python.exe", fs::perms::owner_read);
        }
        const Outcome outcome = Run(launcher, {"x"}, 0);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.stderrText, kGameStartMessage);
        EXPECT_FALSE(outcome.recorded);
    }
}

// No Windows folder name holds a double quote: such a folder is refused as Windows would
// refuse it, rather than handing the runtime a command line that the quote broke.
TEST_F(LauncherEndToEnd, FolderNameWithDoubleQuoteIsRefused) {
    // folder_ is replaced before Install, so the launcher and runtime go into the quoted folder
    // while the empty "Game Folder" stays.
    folder_ = root_ / "Say \"Hi\"";
    fs::create_directories(folder_);
    const fs::path launcher = Install(VORNIK_TEST_GAME_LAUNCHER, "Vornik");
    InstallRuntime();
    const Outcome outcome = Run(launcher, {"x"}, 0);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.stderrText, kGameStartMessage);
    EXPECT_FALSE(outcome.recorded);
}

// A launcher in the file-system root starts /runtime/python.exe working in "/". It runs in a
// mount namespace whose root is a scratch folder, so nothing is written to the real root.
TEST_F(LauncherEndToEnd, LauncherInTheFileSystemRoot) {
    const fs::path scratch = root_ / "scratch-root";
    fs::create_directories(scratch);
    const Outcome outcome = Run(VORNIK_TEST_RUN_FROM_ROOT,
                                {scratch.string(), VORNIK_TEST_GAME_LAUNCHER,
                                 VORNIK_TEST_STAND_IN_PYTHON, "two words", "plain"},
                                0);
    // 125 means the system gave run_from_root no mount namespace, so the test is skipped with that
    // program's message instead of failing.
    if (outcome.exitCode == 125) {
        GTEST_SKIP() << outcome.stderrText;
    }
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.stderrText, "");
    ASSERT_TRUE(outcome.recorded);
    // A root folder is empty, so the paths begin with a single backslash.
    EXPECT_EQ(outcome.args, (std::vector<std::string>{"\\runtime\\python.exe", "\\run.py",
                                                      "two words", "plain"}));
    EXPECT_EQ(outcome.cwd, "/");
    EXPECT_EQ(outcome.bytecode, "1");
    // The memory file system was mounted only in the child's namespace, so nothing the run wrote
    // remains in the scratch folder.
    EXPECT_TRUE(fs::is_empty(scratch));
}

TEST_F(LauncherEndToEnd, ImporterLauncherRunsToolScript) {
    // The importer launcher starts tools/kravo/tool.py instead of run.py. A Windows-style argument
    // with a blank passes through unchanged, and exit code 7 brings the importer's message.
    const fs::path launcher = Install(VORNIK_TEST_IMPORTER_LAUNCHER, "kravo-import-gui");
    InstallRuntime();
    const Outcome outcome = Run(launcher, {"--file", "C:\\x y\\a.json"}, 7);
    EXPECT_EQ(outcome.exitCode, 7);
    EXPECT_EQ(outcome.stderrText,
              "kravo importer: The importer closed with an error. See "
              "saves\\content\\last-kravo-result.json.\n");
    EXPECT_EQ(outcome.args,
              (std::vector<std::string>{WindowsForm(folder_ / "runtime" / "python.exe"),
                                        WindowsForm(folder_ / "tools" / "kravo" / "tool.py"),
                                        "--file", "C:\\x y\\a.json"}));
    EXPECT_EQ(outcome.cwd, folder_.string());
}

}  // namespace
}  // namespace vornik::launcher
