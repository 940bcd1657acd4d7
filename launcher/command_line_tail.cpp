/*
 * Returns a pointer into the same buffer, not a copy: the first loop passes the name, flipping
 * quoted state at each quote, and the second skips the separators.
 */
#include "command_line_tail.h"

namespace vornik::launcher {

const char16_t* CommandLineTail(const char16_t* commandLine) {
    if (commandLine == nullptr) {
        return u"";
    }
    const char16_t* p = commandLine;
    bool quoted = false;
    while (*p != 0 && (quoted || *p > 0x20)) {
        if (*p == u'"') {
            quoted = !quoted;
        }
        ++p;
    }
    while (*p != 0 && *p <= 0x20) {
        ++p;
    }
    return p;
}

}  // namespace vornik::launcher
