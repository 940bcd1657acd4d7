/*
 * Tests the opcode pattern search on word arrays and on raw ROM bytes. A pattern is a
 * blank-separated list of tokens of up to six characters, each compared against the low 24 bits of
 * one word. Hex digits must match, '*' matches any nibble, and any other character captures its
 * nibbles into a map keyed by that character. The search returns the first index at or after start
 * where all tokens match, and the last word of the range never ends a match.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/DCSDecoder.h"
#include "support/ROMSetBuilder.h"

namespace {

using Captures = std::map<char, uint32_t>;

// One table row: name labels the generated test, and pattern and words feed the search from index
// start. expected is the returned index or -1, and expectedCaptures is the map after the call.
struct PatternCase {
    const char* name;
    const char* pattern;
    std::vector<uint32_t> words;
    int start;
    int expected;
    Captures expectedCaptures;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const PatternCase& c, std::ostream* os) {
    *os << c.name;
}

class OpcodePatternTable : public ::testing::TestWithParam<PatternCase> {};

// The capture map starts empty, so the comparison shows exactly which letters a match writes.
TEST_P(OpcodePatternTable, FindsFirstMatchAndCaptures) {
    const PatternCase& c = GetParam();
    Captures captures;
    const int found =
        DCSDecoder::SearchForOpcodes(c.pattern, c.words.data(), c.words.size(), c.start, &captures);
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(captures, c.expectedCaptures);
}

// Worked rows: "vvwww*" on 0x12345F gives v = 0x12 and w = 0x345, and "v0v000" on 0x102000 keeps
// only the last run of v, 0x2. "vv3" on 0xFFF123 compares only the low three nibbles and captures
// 0x12. A start of -1 or INT_MAX, or a range without a word beyond the last token, gives -1.
INSTANTIATE_TEST_SUITE_P(
    Patterns, OpcodePatternTable,
    ::testing::Values(
        PatternCase{"WildcardsMatch", "18***F", {0x18ABCF, 0}, 0, 0, {}},
        PatternCase{"DigitMismatch", "18***F", {0x19ABCF, 0}, 0, -1, {}},
        PatternCase{"LowerCaseDigits", "47c946", {0, 0x47C946, 0}, 0, 1, {}},
        PatternCase{
            "BlanksOnlySeparate", "   18***F   47C946  ", {0x18000F, 0x47C946, 0}, 0, 0, {}},
        // Seven characters without a blank: the seventh starts a one-character token that
        // compares the next word's lowest nibble.
        PatternCase{"SeventhCharacterStartsToken", "4000004", {0x400000, 0x123454, 0}, 0, 0, {}},
        PatternCase{"SeventhCharacterCompares", "4000004", {0x400000, 0x123455, 0}, 0, -1, {}},
        // Strict bound: with three words, a two-token match at words 1 and 2 is not found.
        PatternCase{"LastWordNeverEndsMatch", "111111 222222", {0, 0x111111, 0x222222}, 0, -1, {}},
        PatternCase{"MatchBeforeLastWord", "111111 222222", {0x111111, 0x222222, 0}, 0, 0, {}},
        PatternCase{"FirstOfSeveralMatches", "12345*", {0x123450, 0x123451, 0x123452, 0}, 0, 0, {}},
        PatternCase{
            "StartSkipsEarlierMatch", "12345*", {0x123450, 0x123451, 0x123452, 0}, 1, 1, {}},
        PatternCase{"CaptureRun", "4vvvvE", {0x40105E, 0}, 0, 0, {{'v', 0x0105}}},
        PatternCase{"TwoRunsOneToken", "vv0ww0", {0xAB0CD0, 0}, 0, 0, {{'v', 0xAB}, {'w', 0xCD}}},
        PatternCase{
            "AdjacentRunsOfTwoLetters", "vvwww*", {0x12345F, 0}, 0, 0, {{'v', 0x12}, {'w', 0x345}}},
        PatternCase{"LastRunOfLetterWins", "v0v000", {0x102000, 0}, 0, 0, {{'v', 0x2}}},
        PatternCase{
            "LetterAcrossTokens", "v00000 00000v", {0x300000, 0x000009, 0}, 0, 0, {{'v', 0x9}}},
        PatternCase{"CaseSensitiveLetters", "vV0000", {0x120000, 0}, 0, 0, {{'v', 1}, {'V', 2}}},
        PatternCase{"AnyOtherCharacterCaptures", "??**00", {0x12AB00, 0}, 0, 0, {{'?', 0x12}}},
        PatternCase{"SixLetterRun", "xxxxxx", {0xABCDEF, 0}, 0, 0, {{'x', 0xABCDEF}}},
        // The top byte of a 32-bit word takes no part in a comparison or a capture.
        PatternCase{"TopByteIgnored", "4vvvvE", {0xFF40105E, 0}, 0, 0, {{'v', 0x0105}}},
        PatternCase{"TopByteIgnoredSixLetters", "xxxxxx", {0xFFABCDEF, 0}, 0, 0, {{'x', 0xABCDEF}}},
        // A short token compares the word's lowest nibbles; its captures take those nibbles.
        PatternCase{"ShortTokenCapture", "4v", {0x000047, 0}, 0, 0, {{'v', 0x7}}},
        PatternCase{"ShortTokenCaptureRun", "vv3", {0xFFF123, 0}, 0, 0, {{'v', 0x12}}},
        PatternCase{"ShortTokenMismatch", "4v", {0x000057, 0}, 0, -1, {}},
        PatternCase{"EmptyPatternMatchesAtStart", "", {1, 2, 3}, 2, 2, {}},
        PatternCase{"EmptyPatternPastEnd", "", {1, 2, 3}, 3, -1, {}},
        PatternCase{"BlankPatternMatchesAtStart", "   ", {1, 2, 3}, 1, 1, {}},
        PatternCase{"RangeTooShort", "000000 000000", {0, 0}, 0, -1, {}},
        PatternCase{"NegativeStartReadsNothing", "000000", {0, 0, 0}, -1, -1, {}},
        PatternCase{"HugeStart", "000000", {0, 0, 0}, INT_MAX, -1, {}}),
    [](const ::testing::TestParamInfo<PatternCase>& info) { return info.param.name; });

// Letters absent from the pattern keep their old values, so w stays 7 while v becomes 0x0105.
TEST(OpcodeCaptures, OnlyLettersOfThePatternChange) {
    const std::vector<uint32_t> words = {0x40105E, 0};
    Captures captures = {{'v', 0x9999}, {'w', 7}};
    ASSERT_EQ(DCSDecoder::SearchForOpcodes("4vvvvE", words.data(), words.size(), 0, &captures), 0);
    EXPECT_EQ(captures, (Captures{{'v', 0x0105}, {'w', 7}}));
}

// A failed search writes nothing, so stale values survive a -1 result.
TEST(OpcodeCaptures, NoMatchLeavesMapAlone) {
    const std::vector<uint32_t> words = {0x50105E, 0};
    Captures captures = {{'v', 0x9999}};
    EXPECT_EQ(DCSDecoder::SearchForOpcodes("4vvvvE", words.data(), words.size(), 0, &captures), -1);
    EXPECT_EQ(captures, (Captures{{'v', 0x9999}}));
}

// With a null capture map the search still reports the match at word 1.
TEST(OpcodeCaptures, NullMapOnlyFinds) {
    const std::vector<uint32_t> words = {0, 0x40105E, 0};
    EXPECT_EQ(DCSDecoder::SearchForOpcodes("4vvvvE", words.data(), words.size(), 0, nullptr), 1);
}

// Trace over five words: start 0 fetches words 0 and 1 and fails at 0x999999, and start 1 fetches
// word 1 and fails. Start 2 fetches words 2 and 3 and matches, so word 4 is never read.
TEST(OpcodeWorker, FetchesWordsFromTheSourceInOrderAndStopsAtMismatch) {
    std::vector<int> fetched;
    const std::vector<uint32_t> words = {0x111111, 0x999999, 0x111111, 0x222222, 0};
    auto source = [&](int i) {
        fetched.push_back(i);
        return words.at(static_cast<size_t>(i));
    };
    EXPECT_EQ(DCSDecoder::MatchOpcodePattern("111111 222222", source, words.size(), 0, nullptr), 2);
    EXPECT_EQ(fetched, (std::vector<int>{0, 1, 1, 2, 3}));
}

// A null pattern, or a null word or byte pointer with a nonzero size, gives -1.
TEST(OpcodeWorker, BadArgumentsFindNothing) {
    const std::vector<uint32_t> words = {0, 0};
    EXPECT_EQ(DCSDecoder::SearchForOpcodes(nullptr, words.data(), words.size(), 0, nullptr), -1);
    EXPECT_EQ(
        DCSDecoder::SearchForOpcodes("0", static_cast<const uint32_t*>(nullptr), 5, 0, nullptr),
        -1);
    EXPECT_EQ(
        DCSDecoder::SearchForOpcodes("0", static_cast<const uint8_t*>(nullptr), 20, 0, nullptr),
        -1);
}

// The 24-byte image holds six words at byte offsets 0, 4, ..., 20, and a byte start is rounded
// down to a word. Start 3 searches from word 0, and start 6 from word 1, found at byte 4. Start 12
// begins at word 3, where only zero words follow, so -1.
TEST(OpcodeByteForm, ResultIsByteOffsetAndStartIsTruncated) {
    romtest::ROMImage rom(24);
    rom.PutCodeWords(0, {0x18ABCF, 0x18ABCF, 0x18ABCF, 0, 0, 0});
    EXPECT_EQ(DCSDecoder::SearchForOpcodes("18***F", rom.data(), rom.size(), 0, nullptr), 0);
    EXPECT_EQ(DCSDecoder::SearchForOpcodes("18***F", rom.data(), rom.size(), 3, nullptr), 0);
    EXPECT_EQ(DCSDecoder::SearchForOpcodes("18***F", rom.data(), rom.size(), 6, nullptr), 4);
    EXPECT_EQ(DCSDecoder::SearchForOpcodes("18***F", rom.data(), rom.size(), 8, nullptr), 8);
    EXPECT_EQ(DCSDecoder::SearchForOpcodes("18***F", rom.data(), rom.size(), 12, nullptr), -1);
}

// Each word gets a fourth byte of 0xFF. The match at word 2 is reported as byte 8, and the capture
// excludes that byte.
TEST(OpcodeByteForm, FourthByteOfEachWordIsIgnored) {
    romtest::ROMImage rom(16);
    rom.PutCodeWords(0, {0x000000, 0x000000, 0x40105E, 0}, 0xFF);
    Captures captures;
    EXPECT_EQ(DCSDecoder::SearchForOpcodes("4vvvvE", rom.data(), rom.size(), 0, &captures), 8);
    EXPECT_EQ(captures, (Captures{{'v', 0x0105}}));
    EXPECT_EQ(
        DCSDecoder::SearchForOpcodes("000000 000000 40105E", rom.data(), rom.size(), 0, nullptr),
        0);
}

TEST(OpcodeByteForm, TrailingBytesAreNotAWord) {
    // Ten bytes are two words; with the strict bound only word 0 is compared.
    romtest::ROMImage rom(10);
    rom.PutCodeWords(0, {0x000001, 0x123456});
    EXPECT_EQ(DCSDecoder::SearchForOpcodes("123456", rom.data(), rom.size(), 0, nullptr), -1);
    EXPECT_EQ(DCSDecoder::SearchForOpcodes("000001", rom.data(), rom.size(), 0, nullptr), 0);
    // Images shorter than a word, or a start past the end, read nothing.
    for (size_t size = 0; size < 4; ++size) {
        // At least one byte is allocated, but the true size of 0 to 3 is passed, fewer than one
        // four-byte word.
        romtest::ROMImage tiny(size == 0 ? 1 : size, 0);
        EXPECT_EQ(DCSDecoder::SearchForOpcodes("", tiny.data(), size, 0, nullptr), -1);
    }
    EXPECT_EQ(DCSDecoder::SearchForOpcodes("", rom.data(), rom.size(), INT_MAX, nullptr), -1);
}

}  // namespace
