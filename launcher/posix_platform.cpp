/*
 * Carries out the launcher's process services with Linux calls while keeping their Windows shapes,
 * converting paths and texts at each call. A child is started by fork and execve, and a
 * close-on-exec pipe tells the parent whether the exec took place. Each child gets an entry in
 * children_ that is never removed. The entry's position yields the process and thread handles
 * through which the wait, exit-code and close calls find it, and the child's status is kept once
 * it has been reaped.
 */
#include "posix_platform.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "utf16_text.h"
#include "wide_text.h"
#include "windows_command_line.h"

// The current environment, including any values set through SetEnvironmentValue, is what execve
// hands the child.
extern char** environ;

namespace vornik::launcher {

namespace {

// A private-use code point whose low byte is the backslash's code.
constexpr char16_t kEscapedBackslash = 0xF05C;
constexpr std::uint32_t kWaitTimeout = 0x102;
constexpr std::uint32_t kStillActive = 259;
constexpr std::int32_t kButtonOk = 1;

std::u16string Text(const char16_t* text) {
    return text != nullptr ? std::u16string(text, WideLength(text)) : std::u16string();
}

// A descriptor at 3 or above, so that setting up 0 to 2 in the child cannot clobber it.
int MoveAboveStandard(int fd) {
    if (fd > 2) {
        return fd;
    }
    // The copy stays close-on-exec; fd is closed even when copying fails, so a result of -1 leaves
    // nothing open.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

void CloseRange(unsigned first, unsigned last) {
    if (first > last) {
        return;
    }
    if (close_range(first, last, 0) == 0) {
        return;
    }
    // Capped at the open-file limit, or at 65536 when that is unknown or larger, so a last of ~0u
    // still gives a short loop.
    long limit = sysconf(_SC_OPEN_MAX);
    if (limit < 0 || limit > 65536) {
        limit = 65536;
    }
    for (long fd = first; fd < limit && static_cast<unsigned long>(fd) <= last; ++fd) {
        close(static_cast<int>(fd));
    }
}

// Runs in the forked child: only calls that are safe after fork.
[[noreturn]] void ExecChild(const char* path, char* const* argv, const char* directory,
                            bool inheritHandles, int errorPipe) {
    int error = 0;
    // No O_CLOEXEC: when 0 to 2 were closed in the parent, this descriptor itself lands on one of
    // them and must survive execve.
    const int nullDevice = open("/dev/null", O_RDWR);
    if (nullDevice < 0) {
        error = errno;
    } else {
        for (int fd = 0; fd <= 2 && error == 0; ++fd) {
            if (nullDevice != fd && dup2(nullDevice, fd) < 0) {
                error = errno;
            }
        }
        if (nullDevice > 2) {
            close(nullDevice);
        }
    }
    if (error == 0 && chdir(directory) != 0) {
        error = errno;
    }
    if (error == 0) {
        if (!inheritHandles) {
            // Unless inheriting, keeps only 0 to 2 and the error pipe; with errorPipe at 3 the
            // first range is 3 to 2 and does nothing.
            CloseRange(3, static_cast<unsigned>(errorPipe) - 1);
            CloseRange(static_cast<unsigned>(errorPipe) + 1, ~0u);
        }
        // On success the image is replaced and the pipe's write end closes, which the parent reads
        // as end of file.
        execve(path, argv, environ);
        error = errno;
    }
    ssize_t ignored = write(errorPipe, &error, sizeof(error));
    (void)ignored;
    // _exit skips the exit handlers and the stdio buffers copied from the parent.
    _exit(127);
}

}  // namespace

// Example: the Linux path /opt/a\b becomes \opt\a, U+F05C, b, and PosixFormOfWindowsPath turns
// that back into /opt/a\b.
std::u16string WindowsFormOfPosixPath(const std::string& path) {
    std::u16string out = Utf8ToUtf16(path);
    for (char16_t& c : out) {
        if (c == u'\\') {
            c = kEscapedBackslash;
        } else if (c == u'/') {
            c = u'\\';
        }
    }
    return out;
}

std::string PosixFormOfWindowsPath(const std::u16string& path) {
    std::u16string converted = path;
    for (char16_t& c : converted) {
        if (c == u'\\') {
            c = u'/';
        } else if (c == kEscapedBackslash) {
            c = u'\\';
        }
    }
    return Utf16ToUtf8(converted);
}

std::uint32_t PosixPlatform::ModulePath(char16_t* buffer, std::uint32_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
    // readlink neither terminates its result nor reports truncation, so a result that fills the
    // whole buffer is retried with twice the room.
    std::string path(256, '\0');
    for (;;) {
        const ssize_t got = readlink("/proc/self/exe", path.data(), path.size());
        if (got < 0) {
            return 0;
        }
        if (static_cast<std::size_t>(got) < path.size()) {
            path.resize(static_cast<std::size_t>(got));
            break;
        }
        // Sizes go 256, 512 and on; a read that still fills 1048576 bytes gives up.
        if (path.size() >= (1u << 20)) {
            return 0;
        }
        path.resize(path.size() * 2);
    }
    const std::u16string windowsPath = WindowsFormOfPosixPath(path);
    // Like the Windows call: a path that doesn't fit is cut, terminated and reported as
    // `capacity`.
    const std::size_t copied =
        windowsPath.size() < capacity ? windowsPath.size() : static_cast<std::size_t>(capacity) - 1;
    windowsPath.copy(buffer, copied);
    buffer[copied] = 0;
    // Example: with capacity 10, a 9-unit path returns 9, while a 12-unit path copies 9 units and
    // returns 10, which RunLauncher rejects.
    return windowsPath.size() < capacity ? static_cast<std::uint32_t>(copied) : capacity;
}

bool PosixPlatform::SetEnvironmentValue(const char16_t* name, const char16_t* value) {
    if (name == nullptr || value == nullptr) {
        return false;
    }
    const std::string nameBytes = Utf16ToUtf8(Text(name));
    if (nameBytes.empty() || nameBytes.find('=') != std::string::npos) {
        return false;
    }
    return setenv(nameBytes.c_str(), Utf16ToUtf8(Text(value)).c_str(), 1) == 0;
}

bool PosixPlatform::CreateChildProcess(const char16_t* application, char16_t* commandLine,
                                       bool inheritHandles, std::uint32_t /*creationFlags*/,
                                       const char16_t* currentDirectory, ProcessInfo* info) {
    if (application == nullptr || currentDirectory == nullptr || info == nullptr) {
        return false;
    }
    const std::u16string applicationText = Text(application);
    const std::u16string directoryText = Text(currentDirectory);
    // No Windows file or folder name holds a double quote, so Windows cannot start a program
    // from such a path; started here, the runtime would get a command line the quote broke.
    if (applicationText.find(u'"') != std::u16string::npos ||
        directoryText.find(u'"') != std::u16string::npos) {
        return false;
    }
    // Everything the child needs is prepared before the fork.
    const std::string path = PosixFormOfWindowsPath(applicationText);
    const std::string directory = PosixFormOfWindowsPath(directoryText);
    std::vector<std::string> args;
    for (const std::u16string& arg : SplitWindowsCommandLine(Text(commandLine))) {
        args.push_back(Utf16ToUtf8(arg));
    }
    // A null or empty command line still gives the program an argv[0], the Linux form of its path.
    if (args.empty()) {
        args.push_back(path);
    }
    // Pointers are taken only once args stops growing, since a reallocation would move the
    // characters of short strings.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    const int readEnd = MoveAboveStandard(pipeFds[0]);
    const int writeEnd = MoveAboveStandard(pipeFds[1]);
    if (readEnd < 0 || writeEnd < 0) {
        if (readEnd >= 0) {
            close(readEnd);
        }
        if (writeEnd >= 0) {
            close(writeEnd);
        }
        return false;
    }

    const pid_t pid = fork();
    if (pid == 0) {
        ExecChild(path.c_str(), argv.data(), directory.c_str(), inheritHandles, writeEnd);
    }
    // The parent drops its copy of the write end before reading; otherwise the read would never
    // see end of file.
    close(writeEnd);
    if (pid < 0) {
        close(readEnd);
        return false;
    }
    int childError = 0;
    ssize_t got;
    do {
        got = read(readEnd, &childError, sizeof(childError));
    } while (got < 0 && errno == EINTR);
    close(readEnd);
    // An error value and a failed read both land here; the child is reaped so it does not stay a
    // zombie.
    if (got != 0) {
        // The child reported why it could not run the program (or the pipe failed).
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return false;
    }

    Child child;
    child.pid = pid;
    child.processOpen = true;
    child.threadOpen = true;
    children_.push_back(child);
    // The handle is the entry's one-based index times two, plus one for the thread: the first
    // child gets 2 and 3, so no handle is 0.
    const Handle base = static_cast<Handle>(children_.size()) * 2;
    info->process = base;
    info->thread = base + 1;
    info->processId = static_cast<std::uint32_t>(pid);
    info->threadId = static_cast<std::uint32_t>(pid);
    return true;
}

PosixPlatform::Child* PosixPlatform::FindChild(Handle handle, bool* isThread) {
    // Handles 0 and 1 give index 0 and fail, as do handles past the last entry and handles whose
    // side was closed.
    const Handle index = handle / 2;
    if (index == 0 || index > children_.size()) {
        return nullptr;
    }
    Child* child = &children_[index - 1];
    *isThread = (handle & 1) != 0;
    const bool open = *isThread ? child->threadOpen : child->processOpen;
    return open ? child : nullptr;
}

bool PosixPlatform::Reap(Child* child, bool block) {
    // A reaped pid cannot be waited for again, so the saved status answers every later call.
    if (child->ended) {
        return true;
    }
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(child->pid, &status, block ? 0 : WNOHANG);
        if (got == child->pid) {
            child->ended = true;
            child->status = status;
            return true;
        }
        if (got == 0 || errno != EINTR) {
            return false;
        }
    }
}

std::uint32_t PosixPlatform::WaitForObject(Handle handle, std::uint32_t timeoutMs) {
    bool isThread = false;
    Child* child = FindChild(handle, &isThread);
    if (child == nullptr) {
        return kWaitFailed;
    }
    if (timeoutMs == kInfinite) {
        return Reap(child, true) ? kWaitObject0 : kWaitFailed;
    }
    // Polls about once a millisecond, counting loops rather than clock time; a timeoutMs of 0
    // checks once.
    for (std::uint32_t waited = 0;; ++waited) {
        if (Reap(child, false)) {
            return kWaitObject0;
        }
        if (waited >= timeoutMs) {
            return kWaitTimeout;
        }
        const timespec oneMillisecond{0, 1000000};
        nanosleep(&oneMillisecond, nullptr);
    }
}

bool PosixPlatform::GetExitCode(Handle process, std::uint32_t* exitCode) {
    bool isThread = false;
    Child* child = FindChild(process, &isThread);
    if (child == nullptr || isThread || exitCode == nullptr) {
        return false;
    }
    // Example: a child killed by signal 9 reports 137, and one that has not yet ended reports 259.
    if (!Reap(child, false)) {
        *exitCode = kStillActive;
    } else if (WIFEXITED(child->status)) {
        *exitCode = static_cast<std::uint32_t>(WEXITSTATUS(child->status));
    } else {
        *exitCode = 128u + static_cast<std::uint32_t>(WTERMSIG(child->status));
    }
    return true;
}

bool PosixPlatform::CloseObjectHandle(Handle handle) {
    bool isThread = false;
    Child* child = FindChild(handle, &isThread);
    if (child == nullptr) {
        return false;
    }
    (isThread ? child->threadOpen : child->processOpen) = false;
    return true;
}

std::int32_t PosixPlatform::ShowMessageBox(const char16_t* text, const char16_t* caption,
                                           std::uint32_t /*type*/) {
    const std::string line = Utf16ToUtf8(Text(caption)) + ": " + Utf16ToUtf8(Text(text)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return kButtonOk;
}

}  // namespace vornik::launcher
