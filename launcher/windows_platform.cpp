/*
 * Implements LauncherPlatform by forwarding each call to one wide-character Win32 function. It
 * reinterprets char16_t text as wchar_t, which the size check below guards, and the opaque Handle
 * as HANDLE. ProcessInfo is filled only when CreateProcessW succeeds. The caller receives both
 * returned handles and releases them with CloseObjectHandle.
 */
#include "windows_platform.h"

#include <windows.h>

namespace vornik::launcher {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are 16-bit");

namespace {

const wchar_t* Wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

wchar_t* Wide(char16_t* text) {
    return reinterpret_cast<wchar_t*>(text);
}

HANDLE ToHandle(Handle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::uint32_t WindowsPlatform::ModulePath(char16_t* buffer, std::uint32_t capacity) {
    // Returns the count of characters written without the terminator; a result equal to capacity
    // means the path was truncated.
    return GetModuleFileNameW(nullptr, Wide(buffer), capacity);
}

bool WindowsPlatform::SetEnvironmentValue(const char16_t* name, const char16_t* value) {
    return SetEnvironmentVariableW(Wide(name), Wide(value)) != 0;
}

bool WindowsPlatform::CreateChildProcess(const char16_t* application, char16_t* commandLine,
                                         bool inheritHandles, std::uint32_t creationFlags,
                                         const char16_t* currentDirectory, ProcessInfo* info) {
    STARTUPINFOW startup;
    // The startup record must be zeroed with cb set to its size, so that no optional field is
    // taken as set.
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof(process));
    // CreateProcessW may write into the command-line buffer, hence the mutable pointer; a null
    // environment makes the child inherit this process's environment.
    if (!CreateProcessW(Wide(application), Wide(commandLine), nullptr, nullptr,
                        inheritHandles ? TRUE : FALSE, creationFlags, nullptr,
                        Wide(currentDirectory), &startup, &process)) {
        return false;
    }
    info->process = reinterpret_cast<Handle>(process.hProcess);
    info->thread = reinterpret_cast<Handle>(process.hThread);
    info->processId = process.dwProcessId;
    info->threadId = process.dwThreadId;
    return true;
}

std::uint32_t WindowsPlatform::WaitForObject(Handle handle, std::uint32_t timeoutMs) {
    return WaitForSingleObject(ToHandle(handle), timeoutMs);
}

// While the process still runs, the code read is STILL_ACTIVE; on failure exitCode is left
// untouched.
bool WindowsPlatform::GetExitCode(Handle process, std::uint32_t* exitCode) {
    DWORD code = 0;
    if (!GetExitCodeProcess(ToHandle(process), &code)) {
        return false;
    }
    *exitCode = code;
    return true;
}

bool WindowsPlatform::CloseObjectHandle(Handle handle) {
    return CloseHandle(ToHandle(handle)) != 0;
}

std::int32_t WindowsPlatform::ShowMessageBox(const char16_t* text, const char16_t* caption,
                                             std::uint32_t type) {
    return MessageBoxW(nullptr, Wide(text), Wide(caption), type);
}

}  // namespace vornik::launcher
