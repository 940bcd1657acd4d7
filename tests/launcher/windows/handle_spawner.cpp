// Starts a launcher with an inheritable pipe handle of its own and reports whether anything
// was written into that pipe by the time the launcher ended, i.e. whether the launcher's child
// inherited the handle. Usage: handle_spawner.exe LAUNCHER.exe
// Prints "inherited=yes" or "inherited=no" and exits with the launcher's exit code (or 100 when
// it cannot run the check).
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 100;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        return 100;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    wchar_t value[32];
    swprintf(value, 32, L"%llx",
             static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(writeEnd)));
    SetEnvironmentVariableW(L"VORNIK_TEST_HANDLE", value);

    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 100;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 100;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(writeEnd);

    DWORD available = 0;
    if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) {
        available = 0;
    }
    std::printf("inherited=%s\n", available > 0 ? "yes" : "no");
    std::fflush(stdout);
    return static_cast<int>(exitCode);
}
