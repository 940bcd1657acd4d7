// Stands in for runtime\python.exe in the Windows scenario runs. It writes what it was started
// with, as UTF-8 lines "key=value", to the file named by VORNIK_TEST_RECORD and exits with the
// code in VORNIK_TEST_EXIT. With VORNIK_TEST_HANDLE set it first writes one byte through that
// handle value, which succeeds only if the handle was inherited.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return std::string();
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size) - 1);
    return out;
}

std::wstring Variable(const wchar_t* name, bool* present) {
    wchar_t value[4096];
    const DWORD got = GetEnvironmentVariableW(name, value, 4096);
    *present = got > 0 && got < 4096;
    return *present ? std::wstring(value, got) : std::wstring();
}

}  // namespace

int main() {
    bool present = false;
    std::string record;
    const std::wstring handleText = Variable(L"VORNIK_TEST_HANDLE", &present);
    if (present) {
        const HANDLE handle = reinterpret_cast<HANDLE>(
            static_cast<std::uintptr_t>(wcstoull(handleText.c_str(), nullptr, 16)));
        DWORD written = 0;
        const bool wrote = WriteFile(handle, "x", 1, &written, nullptr) && written == 1;
        record += std::string("handle-write=") + (wrote ? "ok" : "failed") + "\n";
    }
    record += "cmdline=" + Utf8(GetCommandLineW()) + "\n";
    wchar_t cwd[MAX_PATH + 1];
    const DWORD cwdLength = GetCurrentDirectoryW(MAX_PATH + 1, cwd);
    record += "cwd=" + (cwdLength > 0 && cwdLength <= MAX_PATH ? Utf8(cwd) : "?") + "\n";
    const std::wstring bytecode = Variable(L"PYTHONDONTWRITEBYTECODE", &present);
    record += "PYTHONDONTWRITEBYTECODE=" + (present ? Utf8(bytecode.c_str()) : "(unset)") + "\n";

    const std::wstring recordPath = Variable(L"VORNIK_TEST_RECORD", &present);
    if (present) {
        const HANDLE file = CreateFileW(recordPath.c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
            CloseHandle(file);
        }
    }
    const std::wstring code = Variable(L"VORNIK_TEST_EXIT", &present);
    return present ? _wtoi(code.c_str()) : 0;
}
