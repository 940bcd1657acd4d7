/*
 * Tests how CheckROMs detects the software version from code patterns in U2, and how
 * GetVersionInfo and GetOSVersionNumber turn the detected fields into text and a number. Code is
 * written as 24-bit words, four bytes each, at fixed byte windows. A table at 0x6000 gives
 * hardware type 3, whose pattern carries a version word. The other places give type 2, whose two
 * patterns choose among three fixed versions. ProbeMaskBitCount is tested separately, with its own
 * pattern and window.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/DCSDecoder.h"
#include "support/ROMSetBuilder.h"
#include "support/TestDecoder.h"
#include "support/TestHost.h"

namespace {

using romtest::ROMImage;
using romtest::ROMSet;
using romtest::ROMSetBuilder;

const std::vector<uint32_t> kAudioPattern1 = {0x380026, 0x3C1005, 0x0C00C0};
const std::vector<uint32_t> kAudioPattern2 = {0x47FFF2, 0x47C946};

// The version word fills bits 4 to 19 of the first word, between the top nibble 0x4 and the low
// nibble 0xE, so 0x0105 gives 0x40105E.
std::vector<uint32_t> DCS95Pattern(uint32_t versionWord) {
    return {0x400000 | (versionWord << 4) | 0xE,
            0x0F16F8,
            0x93300E,
            0x18ABCF,
            0x4FFFFE,
            0x0F1608,
            0x0F16F8,
            0x93300E,
            0x18000F};
}

// n and m go into the second and seventh words the same way, so ProbePattern(3, 7) makes 0x400034
// and 0x400074.
std::vector<uint32_t> ProbePattern(uint32_t n, uint32_t m) {
    return {0x22200F, 0x400004 | (n << 4), 0x26E20F, 0x221800, 0x91234A,
            0x8FFFFA, 0x400004 | (m << 4), 0x26E20F, 0x18ABC1};
}

// byteOffset is where in U2 the words start, and each word takes four bytes, which is why the
// cases step offsets by word times 4.
struct Placement {
    uint32_t byteOffset;
    std::vector<uint32_t> words;
};

struct VersionCase {
    const char* name;
    uint32_t tableAt;
    std::vector<Placement> code;
    int expectedIndex;
    uint16_t expectedWord;
    std::string expectedInfo;
    uint16_t expectedNumber;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class VersionDetection : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionDetection, PatternsInTheirWindows) {
    const VersionCase& c = GetParam();
    ROMSetBuilder builder(0x80000);
    builder.CatalogAt(c.tableAt);
    for (const Placement& placement : c.code) {
        builder.Code(placement.byteOffset, placement.words);
    }
    const ROMSet set = builder.Build();
    TestHost host;
    TestDecoder decoder(&host);
    set.InstallInto(decoder);
    EXPECT_EQ(decoder.CheckROMs(), 1);
    EXPECT_EQ(decoder.osVersionIndex, c.expectedIndex);
    EXPECT_EQ(decoder.osVersionNumber, c.expectedWord);
    int hardware = -1;
    int index = -1;
    EXPECT_EQ(decoder.GetVersionInfo(&hardware, &index), c.expectedInfo);
    EXPECT_EQ(hardware, decoder.hardwareType);
    EXPECT_EQ(index, decoder.osVersionIndex);
    // Both out-parameters come from the same fields that the check set.
    EXPECT_EQ(decoder.GetOSVersionNumber(), c.expectedNumber);
}

// Window ends: a match is found only when its last token lies before the window's last word.
constexpr uint32_t kWindow1 = 0x1400;   // 384 words, three tokens: last start is word 380
// Window 2 must hold both words of its pattern: a start at word 253 ends on 254 and counts, a
// start at 254 ends on the last word and does not, and a pattern two words before the window is
// never seen.
constexpr uint32_t kWindow2 = 0x2800;   // 256 words, two tokens: last start is word 253
constexpr uint32_t kWindow95 = 0x2C00;  // 384 words, nine tokens: last start is word 374

// The three fixed texts for hardware type 2, for version indexes 4, 3 and 2 in that order.
const char* const k101 = "DCS audio board, Software 1.01 (1993)";
const char* const k10b = "DCS audio board, Software 1.0b (1993)";
const char* const k10a = "DCS audio board, Software 1.0a (1993)";

// On type 2 the first pattern alone gives index 3 and both patterns give index 2, while the second
// alone counts for nothing and leaves index 4. Indexes 2 and 3 report 0x0100 and index 4 reports
// 0x0101. On type 3 the index is 5 in every case, and the number is the word in the pattern, or 0
// without one. Its minor byte prints in decimal, so 0x020A reads 2.10. A start at word 380 of
// window 1 is found, but one at 381 ends on the last word and is missed.
INSTANTIATE_TEST_SUITE_P(
    Windows, VersionDetection,
    ::testing::Values(
        VersionCase{"AudioNoPattern", 0x3000, {}, 4, 0, k101, 0x0101},
        VersionCase{"AudioFirstOnly", 0x3000, {{kWindow1, kAudioPattern1}}, 3, 0, k10b, 0x0100},
        VersionCase{"AudioBoth",
                    0x4000,
                    {{kWindow1, kAudioPattern1}, {kWindow2, kAudioPattern2}},
                    2,
                    0,
                    k10a,
                    0x0100},
        VersionCase{"AudioSecondOnly", 0x3000, {{kWindow2, kAudioPattern2}}, 4, 0, k101, 0x0101},
        VersionCase{"AudioFirstAtLastStart",
                    0x3000,
                    {{kWindow1 + 380 * 4, kAudioPattern1}},
                    3,
                    0,
                    k10b,
                    0x0100},
        VersionCase{"AudioFirstEndingOnLastWord",
                    0x3000,
                    {{kWindow1 + 381 * 4, kAudioPattern1}},
                    4,
                    0,
                    k101,
                    0x0101},
        VersionCase{"AudioFirstRunningPastWindow",
                    0x3000,
                    {{kWindow1 + 382 * 4, kAudioPattern1}},
                    4,
                    0,
                    k101,
                    0x0101},
        VersionCase{
            "AudioFirstBeforeWindow", 0x3000, {{kWindow1 - 4, kAudioPattern1}}, 4, 0, k101, 0x0101},
        VersionCase{"AudioSecondAtLastStart",
                    0x3000,
                    {{kWindow1, kAudioPattern1}, {kWindow2 + 253 * 4, kAudioPattern2}},
                    2,
                    0,
                    k10a,
                    0x0100},
        VersionCase{"AudioSecondEndingOnLastWord",
                    0x3000,
                    {{kWindow1, kAudioPattern1}, {kWindow2 + 254 * 4, kAudioPattern2}},
                    3,
                    0,
                    k10b,
                    0x0100},
        VersionCase{"AudioSecondBeforeWindow",
                    0x3000,
                    {{kWindow1, kAudioPattern1}, {kWindow2 - 8, kAudioPattern2}},
                    3,
                    0,
                    k10b,
                    0x0100},
        VersionCase{
            "DCS95NoPattern", 0x6000, {}, 5, 0, "DCS-95 A/V board, Software 1.02 (1995)", 0},
        VersionCase{"DCS95Word105",
                    0x6000,
                    {{kWindow95, DCS95Pattern(0x0105)}},
                    5,
                    0x0105,
                    "DCS-95 A/V board, Software 1.05 (1997)",
                    0x0105},
        VersionCase{"DCS95Word104",
                    0x6000,
                    {{kWindow95 + 40, DCS95Pattern(0x0104)}},
                    5,
                    0x0104,
                    "DCS-95 A/V board, Software 1.04 (1997)",
                    0x0104},
        VersionCase{"DCS95Word103",
                    0x6000,
                    {{kWindow95, DCS95Pattern(0x0103)}},
                    5,
                    0x0103,
                    "DCS-95 A/V board, Software 1.03 (1995)",
                    0x0103},
        VersionCase{"DCS95Word102",
                    0x6000,
                    {{kWindow95, DCS95Pattern(0x0102)}},
                    5,
                    0x0102,
                    "DCS-95 A/V board, Software 1.02 (1995+)",
                    0x0102},
        VersionCase{"DCS95Word106",
                    0x6000,
                    {{kWindow95, DCS95Pattern(0x0106)}},
                    5,
                    0x0106,
                    "DCS-95 A/V board, Software 1.06 (1995+)",
                    0x0106},
        VersionCase{"DCS95Word20A",
                    0x6000,
                    {{kWindow95, DCS95Pattern(0x020A)}},
                    5,
                    0x020A,
                    "DCS-95 A/V board, Software 2.10 (1995+)",
                    0x020A},
        VersionCase{"DCS95AtLastStart",
                    0x6000,
                    {{kWindow95 + 374 * 4, DCS95Pattern(0x0105)}},
                    5,
                    0x0105,
                    "DCS-95 A/V board, Software 1.05 (1997)",
                    0x0105},
        VersionCase{"DCS95EndingOnLastWord",
                    0x6000,
                    {{kWindow95 + 375 * 4, DCS95Pattern(0x0105)}},
                    5,
                    0,
                    "DCS-95 A/V board, Software 1.02 (1995)",
                    0},
        VersionCase{"DCS95BeforeWindow",
                    0x6000,
                    {{kWindow95 - 4, DCS95Pattern(0x0105)}},
                    5,
                    0,
                    "DCS-95 A/V board, Software 1.02 (1995)",
                    0},
        // The audio-board patterns mean nothing on the DCS-95 board, and the other way round.
        VersionCase{"DCS95IgnoresAudioPatterns",
                    0x6000,
                    {{kWindow1, kAudioPattern1}, {kWindow2, kAudioPattern2}},
                    5,
                    0,
                    "DCS-95 A/V board, Software 1.02 (1995)",
                    0},
        VersionCase{"AudioIgnoresDCS95Pattern",
                    0x3000,
                    {{kWindow95, DCS95Pattern(0x0105)}},
                    4,
                    0,
                    k101,
                    0x0101}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// A second check on another set clears the word left by the first, so the fields come only from
// the current U2.
TEST(VersionDetection, ACheckStartsFromNothingDetected) {
    const ROMSet dcs95 =
        ROMSetBuilder().CatalogAt(0x6000).Code(kWindow95, DCS95Pattern(0x105)).Build();
    const ROMSet audio = ROMSetBuilder().CatalogAt(0x3000).Build();
    TestHost host;
    TestDecoder decoder(&host);
    dcs95.InstallInto(decoder);
    ASSERT_EQ(decoder.CheckROMs(), 1);
    ASSERT_EQ(decoder.osVersionNumber, 0x0105);
    audio.InstallInto(decoder);
    EXPECT_EQ(decoder.CheckROMs(), 1);
    EXPECT_EQ(decoder.hardwareType, 2);
    EXPECT_EQ(decoder.osVersionIndex, 4);
    EXPECT_EQ(decoder.osVersionNumber, 0);
}

struct InfoCase {
    int hardwareType;
    int osVersionIndex;
    uint16_t osVersionNumber;
    const char* expectedInfo;
    uint16_t expectedNumber;
};

class VersionTexts : public ::testing::TestWithParam<InfoCase> {};

// The fields are set by hand, with no ROM, to show that the text and the number depend only on
// them.
TEST_P(VersionTexts, TextAndNumberFromTheFields) {
    const InfoCase& c = GetParam();
    TestHost host;
    TestDecoder decoder(&host);
    decoder.hardwareType = c.hardwareType;
    decoder.osVersionIndex = c.osVersionIndex;
    decoder.osVersionNumber = c.osVersionNumber;
    EXPECT_EQ(decoder.GetVersionInfo(nullptr, nullptr), c.expectedInfo);
    EXPECT_EQ(decoder.GetOSVersionNumber(), c.expectedNumber);
}

// Types 0, 4 and -1 give the unknown text. A nonzero osVersionNumber is returned even on type 2,
// in place of the 0x0100 that index 2 would give. 0xFFFF prints as 255.255, one decimal number per
// byte.
INSTANTIATE_TEST_SUITE_P(
    Fields, VersionTexts,
    ::testing::Values(InfoCase{0, 0, 0, "Unknown hardware type, Unknown", 0},
                      InfoCase{1, 1, 0, "Hardware type not detected, Not detected", 0},
                      InfoCase{2, 2, 0, "DCS audio board, Software 1.0a (1993)", 0x0100},
                      InfoCase{2, 3, 0, "DCS audio board, Software 1.0b (1993)", 0x0100},
                      InfoCase{2, 4, 0, "DCS audio board, Software 1.01 (1993)", 0x0101},
                      InfoCase{3, 5, 0, "DCS-95 A/V board, Software 1.02 (1995)", 0},
                      InfoCase{3, 5, 0xFFFF, "DCS-95 A/V board, Software 255.255 (1995+)", 0xFFFF},
                      InfoCase{2, 2, 0x0105, "DCS audio board, Software 1.0a (1993)", 0x0105},
                      InfoCase{4, 6, 0, "Unknown hardware type, Unknown", 0},
                      InfoCase{-1, -1, 0, "Unknown hardware type, Unknown", 0}));

// In these cases the count is n only when m holds exactly n low one-bits: 5 with 0x1F gives 5, 5
// with 0x3F gives 0, and 9 or 15 with 0xFF gives 0.
TEST(ProbeMaskBitCount, CountsTheMaskBits) {
    struct Case {
        uint32_t n;
        uint32_t m;
        unsigned expected;
    };
    for (const Case& c : {Case{5, 0x1F, 5}, Case{5, 0x3F, 0}, Case{8, 0xFF, 8}, Case{1, 0x01, 1},
                          Case{0, 0x00, 0}, Case{15, 0xFF, 0}, Case{9, 0xFF, 0}}) {
        SCOPED_TRACE(c.n);
        // No catalog is built, and the pattern is found without running CheckROMs.
        const ROMSet set = ROMSetBuilder(0x8000).Code(0x5000, ProbePattern(c.n, c.m)).Build();
        TestHost host;
        TestDecoder decoder(&host);
        set.InstallInto(decoder);
        EXPECT_EQ(decoder.ProbeMaskBitCount(), c.expected);
    }
}

// A decoder with no U2 and a U2 without the pattern both give 0.
TEST(ProbeMaskBitCount, NoImageNoPatternOrPastTheWindowGiveZero) {
    TestHost host;
    TestDecoder decoder(&host);
    EXPECT_EQ(decoder.ProbeMaskBitCount(), 0u);
    const ROMSet none = ROMSetBuilder(0x8000).Build();
    none.InstallInto(decoder);
    EXPECT_EQ(decoder.ProbeMaskBitCount(), 0u);
    // The window is 6144 words from byte 0: the last start is word 6134.
    const ROMSet last = ROMSetBuilder(0x8000).Code(6134 * 4, ProbePattern(3, 7)).Build();
    last.InstallInto(decoder);
    EXPECT_EQ(decoder.ProbeMaskBitCount(), 3u);
    // One word later, the pattern's ninth word is the window's last, so it is missed.
    const ROMSet past = ROMSetBuilder(0x8000).Code(6135 * 4, ProbePattern(3, 7)).Build();
    past.InstallInto(decoder);
    EXPECT_EQ(decoder.ProbeMaskBitCount(), 0u);
}

TEST(ProbeMaskBitCount, ShortImageClipsTheWindow) {
    // 0x1000 bytes hold 1024 words: the pattern must end before the last of them.
    const ROMSet fits = ROMSetBuilder(0x1000).Code(0x1000 - 10 * 4, ProbePattern(4, 0xF)).Build();
    const ROMSet endsOnLast =
        ROMSetBuilder(0x1000).Code(0x1000 - 9 * 4, ProbePattern(4, 0xF)).Build();
    TestHost host;
    TestDecoder decoder(&host);
    fits.InstallInto(decoder);
    EXPECT_EQ(decoder.ProbeMaskBitCount(), 4u);
    endsOnLast.InstallInto(decoder);
    EXPECT_EQ(decoder.ProbeMaskBitCount(), 0u);
    // Cutting 3 bytes leaves 1023 whole words and one partial one, so the pattern at word 1014 now
    // ends on the last whole word and is missed.
    const ROMImage oddTail = fits.u2.Resized(0x1000 - 3);
    decoder.AddROM(2, oddTail.data(), oddTail.size());
    EXPECT_EQ(decoder.ProbeMaskBitCount(), 0u);
}

}  // namespace
