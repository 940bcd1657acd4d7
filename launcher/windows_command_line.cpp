/*
 * Splits a UTF-16 command line into arguments and joins arguments back into one. The split takes
 * the program name with a plain quote-toggling scan, then reads each later argument as runs of
 * backslashes followed by one character. The join strips quotes from the name. It passes each
 * later argument through AppendQuoted, which escapes backslash runs only where they precede a
 * quote or the closing quote.
 */
#include "windows_command_line.h"

namespace vornik::launcher {

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool NeedsQuotes(std::u16string_view arg) {
    if (arg.empty()) {
        return true;
    }
    for (char16_t c : arg) {
        // Any control character or space forces quotes, though the split treats only space and tab
        // as separators.
        if (c <= 0x20 || c == u'"') {
            return true;
        }
    }
    return false;
}

void AppendQuoted(std::u16string* out, std::u16string_view arg) {
    if (!NeedsQuotes(arg)) {
        out->append(arg);
        return;
    }
    out->push_back(u'"');
    std::size_t backslashes = 0;
    for (char16_t c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // Example: a\"b has one backslash before the quote, so three are written (a\\\"b),
            // which the split reads back as one backslash and a literal quote.
            out->append(backslashes * 2 + 1, u'\\');
        } else {
            out->append(backslashes, u'\\');
        }
        backslashes = 0;
        out->push_back(c);
    }
    out->append(backslashes * 2, u'\\');
    out->push_back(u'"');
}

}  // namespace

std::vector<std::u16string> SplitWindowsCommandLine(std::u16string_view line) {
    std::vector<std::u16string> args;
    if (line.empty()) {
        return args;
    }
    const std::size_t n = line.size();
    std::size_t i = 0;

    std::u16string name;
    bool quoted = false;
    // In the program name backslashes are always literal and quotes are dropped, so "C:\a b"\x.exe
    // gives C:\a b\x.exe.
    for (; i < n; ++i) {
        const char16_t c = line[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && IsBlank(c)) {
            break;
        } else {
            name.push_back(c);
        }
    }
    args.push_back(std::move(name));

    for (;;) {
        while (i < n && IsBlank(line[i])) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        std::u16string arg;
        bool inQuotes = false;
        for (;;) {
            std::size_t backslashes = 0;
            while (i < n && line[i] == u'\\') {
                ++backslashes;
                ++i;
            }
            bool copy = true;
            if (i < n && line[i] == u'"') {
                if (backslashes % 2 == 0) {
                    // "" inside quotes skips the first quote; the second is then copied as a
                    // literal and the quoted state stays on.
                    if (inQuotes && i + 1 < n && line[i + 1] == u'"') {
                        ++i;
                    } else {
                        copy = false;
                        inQuotes = !inQuotes;
                    }
                }
                // 2n backslashes give n; 2n+1 also give n, because integer division drops the one
                // that escapes the quote.
                backslashes /= 2;
            }
            arg.append(backslashes, u'\\');
            // The loop stops before the blank, leaving it for the outer skip; a quoted empty
            // argument "" still yields an empty string.
            if (i >= n || (!inQuotes && IsBlank(line[i]))) {
                break;
            }
            if (copy) {
                arg.push_back(line[i]);
            }
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::u16string JoinWindowsCommandLine(const std::vector<std::u16string>& args) {
    std::u16string out;
    if (args.empty()) {
        return out;
    }
    std::u16string name;
    for (char16_t c : args[0]) {
        // The name is split without escapes, so a literal quote in it cannot be written and is
        // dropped.
        if (c != u'"') {
            name.push_back(c);
        }
    }
    // The name is wrapped without escaping, because the split reads backslashes in the name
    // literally.
    if (NeedsQuotes(name)) {
        out.push_back(u'"');
        out.append(name);
        out.push_back(u'"');
    } else {
        out.append(name);
    }
    for (std::size_t k = 1; k < args.size(); ++k) {
        out.push_back(u' ');
        AppendQuoted(&out, args[k]);
    }
    return out;
}

}  // namespace vornik::launcher
