#include "command_line_tail.h"

#include <gtest/gtest.h>

#include <string>

namespace vornik::launcher {
namespace {

TEST(CommandLineTail, SkipsProgramNameAndFollowingSeparators) {
    struct Case {
        const char16_t* commandLine;
        const char16_t* tail;
    };
    const Case cases[] = {
        {u"", u""},
        {u"Vornik.exe", u""},
        {u"Vornik.exe ", u""},
        {u"Vornik.exe a b", u"a b"},
        {u"Vornik.exe \t  a", u"a"},
        {u"Vornik.exe\targ", u"arg"},
        // Every character from 0x01 to 0x20 ends the name and is skipped after it.
        {u"Vornik.exe\x01\x1f\n x", u"x"},
        {u"Vornik.exe\nx", u"x"},
        // A quoted name may hold blanks and tabs; its quotes only toggle.
        {u"\"C:\\Program Files\\Vornik.exe\" \"two words\" plain", u"\"two words\" plain"},
        {u"\"C:\\a\tb\\Vornik.exe\" x", u"x"},
        {u"\"C:\\Program Files\\Vor\"nik.exe\" y\" z", u"z"},
        {u"C:\\Pro\"gram Fi\"les\\Vornik.exe tail", u"tail"},
        {u"\"\" after-empty-name", u"after-empty-name"},
        // An unterminated quote makes the rest of the line part of the name.
        {u"\"C:\\a b\\Vornik.exe arg more", u""},
        // The tail is passed on as it stands: quotes, backslashes and trailing blanks.
        {u"V.exe a\\\"b \"c  d\"  \t", u"a\\\"b \"c  d\"  \t"},
        {u"V.exe  \"\" \"\"", u"\"\" \"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::u16string(CommandLineTail(c.commandLine)), std::u16string(c.tail))
            << std::string(c.commandLine,
                           c.commandLine + std::char_traits<char16_t>::length(c.commandLine));
    }
}

TEST(CommandLineTail, MissingCommandLineGivesEmptyTail) {
    EXPECT_EQ(std::u16string(CommandLineTail(nullptr)), u"");
}

TEST(CommandLineTail, TailPointsIntoTheCommandLine) {
    const char16_t* line = u"V.exe a";
    EXPECT_EQ(CommandLineTail(line), line + 6);
}

}  // namespace
}  // namespace vornik::launcher
