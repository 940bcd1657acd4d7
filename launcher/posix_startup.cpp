// Linux start-up of the stand-in launchers: rebuilds the Windows command line from the
// arguments, so the tail that launcher_main sees is the one Windows would give it.
#include <string>
#include <vector>

#include "command_line_tail.h"
#include "launcher_main.h"
#include "utf16_text.h"
#include "windows_command_line.h"

int main(int argc, char** argv) {
    std::vector<std::u16string> args;
    for (int i = 0; i < argc; ++i) {
        args.push_back(vornik::launcher::Utf8ToUtf16(argv[i]));
    }
    std::u16string commandLine = vornik::launcher::JoinWindowsCommandLine(args);
    const char16_t* tail = vornik::launcher::CommandLineTail(commandLine.c_str());
    return launcher_main(nullptr, nullptr, const_cast<char16_t*>(tail), 0);
}
