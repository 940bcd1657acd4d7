// Runs a launcher as if it lay in the file-system root, without writing to the real root. In a
// mount namespace of its own it mounts a memory file system on SCRATCH, copies the launcher to
// its top and the runtime to runtime/python.exe, binds every folder of the real root beside
// them, makes SCRATCH its root and replaces itself with the launcher. The mounts end with the
// process, and SCRATCH stays an empty folder outside it.
// Usage: run_from_root SCRATCH LAUNCHER RUNTIME [ARGUMENTS...]
// Exits with 125 when the system gives it no mount namespace, with 126 on any other failure.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kNoNamespace = 125;
constexpr int kFailed = 126;

int Fail(const char* step) {
    std::fprintf(stderr, "run_from_root: %s: %s\n", step, std::strerror(errno));
    return kFailed;
}

int RunFromRoot(const fs::path& scratch, const fs::path& launcher, const fs::path& runtime,
                char** arguments) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::fprintf(stderr, "run_from_root: no mount namespace: %s\n", std::strerror(errno));
        return kNoNamespace;
    }
    if (mount("tmpfs", scratch.c_str(), "tmpfs", 0, "mode=0755") != 0) {
        return Fail("mounting the scratch root");
    }
    for (const fs::directory_entry& entry : fs::directory_iterator("/")) {
        const fs::path inside = scratch / entry.path().filename();
        if (entry.is_symlink()) {
            fs::create_symlink(fs::read_symlink(entry.path()), inside);
        } else if (entry.is_directory()) {
            fs::create_directory(inside);
            if (mount(entry.path().c_str(), inside.c_str(), nullptr, MS_BIND | MS_REC, nullptr) !=
                0) {
                return Fail(entry.path().c_str());
            }
        }
    }
    const std::string program = "/" + launcher.filename().string();
    fs::copy_file(launcher, scratch / launcher.filename());
    fs::create_directory(scratch / "runtime");
    fs::copy_file(runtime, scratch / "runtime" / "python.exe");
    if (chroot(scratch.c_str()) != 0 || chdir("/") != 0) {
        return Fail("changing the root");
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (char** argument = arguments; *argument != nullptr; ++argument) {
        argv.push_back(*argument);
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    return Fail(program.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: run_from_root SCRATCH LAUNCHER RUNTIME [ARGUMENTS...]\n");
        return 2;
    }
    try {
        return RunFromRoot(argv[1], argv[2], argv[3], argv + 4);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "run_from_root: %s\n", error.what());
        return kFailed;
    }
}
