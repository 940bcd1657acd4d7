// Windows start-up of both launchers: hands the command line's tail to launcher_main and ends
// the process with its result.
#include <windows.h>

#include "command_line_tail.h"
#include "launcher_main.h"

int main() {
    const char16_t* tail =
        vornik::launcher::CommandLineTail(reinterpret_cast<const char16_t*>(GetCommandLineW()));
    return launcher_main(GetModuleHandleW(nullptr), nullptr, const_cast<char16_t*>(tail),
                         SW_SHOWDEFAULT);
}
