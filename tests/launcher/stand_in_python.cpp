// Stands in for runtime/python.exe in the launcher's end-to-end tests. It records what it was
// started with into the file named by VORNIK_TEST_RECORD, as NUL-separated key/value pairs,
// and exits with the code in VORNIK_TEST_EXIT.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string LinkTarget(const std::string& path) {
    char target[4096];
    const ssize_t got = readlink(path.c_str(), target, sizeof(target));
    return got < 0 ? std::string("?") : std::string(target, static_cast<std::size_t>(got));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> record;
    // Descriptors first, before this program opens any of its own.
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || std::atoi(name.c_str()) == own) {
                continue;
            }
            record.emplace_back("fd", name + " " + LinkTarget("/proc/self/fd/" + name));
        }
        closedir(dir);
    }
    for (int i = 0; i < argc; ++i) {
        record.emplace_back("arg", argv[i]);
    }
    char cwd[4096];
    record.emplace_back("cwd", getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "?");
    const char* bytecode = std::getenv("PYTHONDONTWRITEBYTECODE");
    record.emplace_back("PYTHONDONTWRITEBYTECODE", bytecode != nullptr ? bytecode : "(unset)");

    if (const char* path = std::getenv("VORNIK_TEST_RECORD")) {
        if (FILE* out = std::fopen(path, "wb")) {
            for (const auto& [key, value] : record) {
                std::fwrite(key.c_str(), 1, key.size() + 1, out);
                std::fwrite(value.c_str(), 1, value.size() + 1, out);
            }
            std::fclose(out);
        }
    }
    const char* code = std::getenv("VORNIK_TEST_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
