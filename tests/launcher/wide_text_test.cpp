/*
 * Checks the launcher's bounded UTF-16 helpers and its two fixed text sets. FormatWideBounded is
 * expected to replace only %ls directives and count the terminating NUL against the capacity. On
 * any failure it should return false and leave an empty buffer. FindLastWide should give a pointer
 * to the last matching unit, or null.
 */
#include "wide_text.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher_texts.h"

namespace vornik::launcher {
namespace {

TEST(WideText, FormatFitsOnlyWithItsTerminatingNul) {
    char16_t buffer[8];
    // "ab" + "cdef" + "g" = 7 units + NUL = 8.
    ASSERT_TRUE(FormatWideBounded(buffer, 8, u"ab%lsg", {u"cdef"}));
    EXPECT_EQ(std::u16string(buffer), u"abcdefg");
    // Adding "h" makes 8 units, which with the NUL needs 9 slots; the failure leaves an empty
    // string rather than a truncated one.
    EXPECT_FALSE(FormatWideBounded(buffer, 8, u"ab%lsgh", {u"cdef"}));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(FormatWideBounded(buffer, 8, u"%ls", {u"12345678"}));
    EXPECT_EQ(buffer[0], 0);
    // Capacity 1 holds just the NUL, so an empty format fits; capacity 0 cannot hold even that.
    ASSERT_TRUE(FormatWideBounded(buffer, 1, u"", {}));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(FormatWideBounded(buffer, 0, u"", {}));
}

TEST(WideText, FormatRejectsMismatchedArguments) {
    char16_t buffer[32];
    // Each case differs from a well-formed call in one way: too few or too many arguments, a
    // directive other than %ls, a lone '%' at the end, a null argument, or a null format.
    EXPECT_FALSE(FormatWideBounded(buffer, 32, u"%ls%ls", {u"a"}));
    EXPECT_FALSE(FormatWideBounded(buffer, 32, u"%ls", {u"a", u"b"}));
    EXPECT_FALSE(FormatWideBounded(buffer, 32, u"%d", {u"a"}));
    EXPECT_FALSE(FormatWideBounded(buffer, 32, u"50%", {}));
    EXPECT_FALSE(FormatWideBounded(buffer, 32, u"%ls", {nullptr}));
    EXPECT_FALSE(FormatWideBounded(buffer, 32, nullptr, {}));
    EXPECT_EQ(buffer[0], 0);
    // An argument's own '%' is text, not a directive.
    ASSERT_TRUE(FormatWideBounded(buffer, 32, u"[%ls]", {u"%ls%d"}));
    EXPECT_EQ(std::u16string(buffer), u"[%ls%d]");
}

TEST(WideText, FindLast) {
    char16_t path[] = u"C:\\a\\b.exe";
    // The backslashes sit at indexes 2 and 4, so the last one is path + 4.
    EXPECT_EQ(FindLastWide(path, u'\\'), path + 4);
    EXPECT_EQ(FindLastWide(path, u'/'), nullptr);
    char16_t empty[] = u"";
    EXPECT_EQ(FindLastWide(empty, u'\\'), nullptr);
}

TEST(LauncherTexts, BothSetsByteForByte) {
    // Narrows each UTF-16 unit to one byte; the EXPECT_LT flags any unit outside ASCII, for which
    // this narrowing would not give UTF-8.
    const auto utf8 = [](const char16_t* text) {
        std::string out;
        for (; *text != 0; ++text) {
            EXPECT_LT(*text, 0x80);
            out.push_back(static_cast<char>(*text));
        }
        return out;
    };
    const LauncherTexts& game = kGameLauncherTexts;
    EXPECT_EQ(utf8(game.runtimePathFormat), "%ls\\runtime\\python.exe");
    EXPECT_EQ(utf8(game.scriptPart), "\\run.py");
    EXPECT_EQ(utf8(game.startFailureMessage),
              "Vornik could not start. Keep the complete extracted package together.");
    EXPECT_EQ(utf8(game.exitErrorMessage),
              "Vornik closed with an error. See the newest session under saves\\logs.");
    EXPECT_EQ(utf8(game.caption), "Vornik");
    const LauncherTexts& importer = kImporterLauncherTexts;
    EXPECT_EQ(utf8(importer.runtimePathFormat), "%ls\\runtime\\python.exe");
    EXPECT_EQ(utf8(importer.scriptPart), "\\tools\\kravo\\tool.py");
    EXPECT_EQ(utf8(importer.startFailureMessage),
              "The importer could not start. Extract it into the Vornik game folder.");
    EXPECT_EQ(utf8(importer.exitErrorMessage),
              "The importer closed with an error. See saves\\content\\last-kravo-result.json.");
    EXPECT_EQ(utf8(importer.caption), "kravo importer");
}

}  // namespace
}  // namespace vornik::launcher
