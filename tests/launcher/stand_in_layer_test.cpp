// The Linux stand-in layer's own rules: command-line splitting and joining, text and path
// conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "posix_platform.h"
#include "utf16_text.h"
#include "windows_command_line.h"

namespace vornik::launcher {
namespace {

using Args = std::vector<std::u16string>;

// Outside the program name, 2n backslashes before a quote give n backslashes and the quote toggles
// quoting. 2n+1 give n backslashes and a literal quote. Backslashes before anything else stay as
// they are. Example: a\\\"b (three backslashes, then a quote) gives a\"b. Inside quotes, "" gives
// one literal quote and quoting continues: a"b"" c d gives ab" c d.
TEST(WindowsCommandLine, SplitsLikeTheMicrosoftRuntime) {
    struct Case {
        const char16_t* line;
        Args args;
    };
    const Case cases[] = {
        {u"", {}},
        {u"p", {u"p"}},
        {u"p \"a b c\" d e", {u"p", u"a b c", u"d", u"e"}},
        {u"p \"ab\\\"c\" \"\\\\\" d", {u"p", u"ab\"c", u"\\", u"d"}},
        {u"p a\\\\\\b d\"e f\"g h", {u"p", u"a\\\\\\b", u"de fg", u"h"}},
        {u"p a\\\\\\\"b c d", {u"p", u"a\\\"b", u"c", u"d"}},
        {u"p a\\\\\\\\\"b c\" d e", {u"p", u"a\\\\b c", u"d", u"e"}},
        {u"p a\"b\"\" c d", {u"p", u"ab\" c d"}},
        {u"p \"\" \t x\\", {u"p", u"", u"x\\"}},
        {u"p \"unterminated arg", {u"p", u"unterminated arg"}},
        // The program name: quotes only toggle, backslashes are plain.
        {u"\"C:\\Program Files\\py.exe\" x", {u"C:\\Program Files\\py.exe", u"x"}},
        {u"C:\\a\\\"b c\" d", {u"C:\\a\\b c", u"d"}},
        {u"\"\" x", {u"", u"x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitWindowsCommandLine(c.line), c.args)
            << std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line));
    }
}

// Any list must come back unchanged after a join and a split. Arguments with no blank are not
// quoted, and an empty list joins to an empty string.
TEST(WindowsCommandLine, JoinSplitsBackUnchanged) {
    const Args lists[] = {
        {u"prog"},
        {u"C:\\Program Files\\prog.exe", u"two words", u"plain"},
        {u"p", u"", u"\"", u"\\", u"\\\\", u"a\\\"b", u"trailing\\", u"x y\\", u"tab\there"},
        {u"p", u"new\nline", u"\x01lead", u" lead", u"\"quoted\"", u"a\"\"b", u"\\\\server\\x"},
        {u"name with\ttab", u"--flag=\"v\""},
    };
    for (const Args& args : lists) {
        EXPECT_EQ(SplitWindowsCommandLine(JoinWindowsCommandLine(args)), args);
    }
    EXPECT_EQ(JoinWindowsCommandLine({u"p", u"a b", u"c"}), u"p \"a b\" c");
    EXPECT_EQ(JoinWindowsCommandLine({}), u"");
}

// Each invalid byte becomes one unit from 0xDC80 to 0xDCFF, and valid ASCII is kept as it is.
// Converting back restores the exact bytes.
TEST(Utf16Text, ConvertsAndKeepsInvalidBytes) {
    EXPECT_EQ(Utf8ToUtf16("Caf\xc3\xa9 \xf0\x9f\x8e\xae"), u"Caf\u00e9 \U0001F3AE");
    EXPECT_EQ(Utf16ToUtf8(u"Caf\u00e9 \U0001F3AE"), "Caf\xc3\xa9 \xf0\x9f\x8e\xae");
    const std::string odd[] = {
        "\xff\xfe",          // never valid
        "\xc3",              // cut sequence at the end
        "\xc0\xaf",          // overlong
        "\xed\xa0\x80",      // encoded surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "a\xe2\x82z",        // broken in the middle
    };
    for (const std::string& bytes : odd) {
        const std::u16string wide = Utf8ToUtf16(bytes);
        for (char16_t unit : wide) {
            EXPECT_TRUE(unit < 0x80 || (unit >= 0xDC80 && unit <= 0xDCFF));
        }
        EXPECT_EQ(Utf16ToUtf8(wide), bytes);
    }
    // A lone surrogate that stands for no byte keeps its three-byte form.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xed\xa0\x80");
}

TEST(StandInPaths, RoundTripThroughWindowsForm) {
    // Slashes become backslashes and back; blanks are kept.
    EXPECT_EQ(WindowsFormOfPosixPath("/tmp/a b/Vornik"), u"\\tmp\\a b\\Vornik");
    EXPECT_EQ(PosixFormOfWindowsPath(u"\\tmp\\a b\\runtime\\python.exe"),
              "/tmp/a b/runtime/python.exe");
    for (const std::string path : {"/", "/odd\\name/x", "/caf\xc3\xa9/\xff"}) {
        const std::u16string windows = WindowsFormOfPosixPath(path);
        // A backslash in a Linux name must not look like a separator.
        EXPECT_EQ(std::count(windows.begin(), windows.end(), u'\\'),
                  std::count(path.begin(), path.end(), '/'));
        EXPECT_EQ(PosixFormOfWindowsPath(windows), path);
    }
}

}  // namespace
}  // namespace vornik::launcher
