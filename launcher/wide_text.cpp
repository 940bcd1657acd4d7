/*
 * Works on NUL-terminated 16-bit texts without the C runtime's wide functions. FormatWideBounded
 * copies literal runs and each argument through AppendBounded. AppendBounded tracks the used
 * length and refuses any piece that would leave no room for the final NUL.
 */
#include "wide_text.h"

namespace vornik::launcher {

std::size_t WideLength(const char16_t* text) {
    std::size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

char16_t* FindLastWide(char16_t* text, char16_t wanted) {
    char16_t* found = nullptr;
    for (char16_t* p = text; *p != 0; ++p) {
        if (*p == wanted) {
            found = p;
        }
    }
    return found;
}

namespace {

// Appends `text` at `*used`; false when it would leave no room for the terminating NUL.
bool AppendBounded(char16_t* buffer, std::size_t capacity, std::size_t* used, const char16_t* text,
                   std::size_t length) {
    // Example: with capacity 4 and 1 unit used, up to 2 more units fit, leaving index 3 for the
    // NUL; a length of 3 fails.
    if (length >= capacity - *used) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        buffer[*used + i] = text[i];
    }
    *used += length;
    return true;
}

}  // namespace

bool FormatWideBounded(char16_t* buffer, std::size_t capacity, const char16_t* format,
                       std::initializer_list<const char16_t*> args) {
    if (buffer == nullptr || capacity == 0) {
        return false;
    }
    buffer[0] = 0;
    if (format == nullptr) {
        return false;
    }
    std::size_t used = 0;
    auto nextArg = args.begin();
    for (const char16_t* p = format; *p != 0;) {
        if (*p != u'%') {
            const char16_t* run = p;
            while (*p != 0 && *p != u'%') {
                ++p;
            }
            if (!AppendBounded(buffer, capacity, &used, run, static_cast<std::size_t>(p - run))) {
                buffer[0] = 0;
                return false;
            }
            continue;
        }
        // A '%' followed by anything but 'ls', including a '%' at the very end, fails; there is no
        // escape for a literal percent sign.
        const bool isText = p[1] == u'l' && p[2] == u's';
        if (!isText || nextArg == args.end() || *nextArg == nullptr ||
            !AppendBounded(buffer, capacity, &used, *nextArg, WideLength(*nextArg))) {
            buffer[0] = 0;
            return false;
        }
        ++nextArg;
        p += 3;
    }
    if (nextArg != args.end()) {
        buffer[0] = 0;
        return false;
    }
    // The NUL goes at used, which AppendBounded kept below capacity.
    buffer[used] = 0;
    return true;
}

}  // namespace vornik::launcher
