/*
 * Tests what AddROM reads from U2 when it is added: the catalog offset found by FindCatalog, the
 * track index, directory and count the catalog points to, the game id chosen from the signature,
 * and the second header offset. Chip numbers 2 to 9 fill slots 0 to 7, and only chip 2 changes
 * these fields. They are recomputed from each new U2 and reset when it has no catalog. The static
 * FindCatalog and GetSignature are tested on raw bytes, including short and null images, where
 * every read must stay inside the given size.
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

class RomSetTest : public ::testing::Test {
protected:
    TestHost host;
    TestDecoder decoder{&host};
};

// Chip numbers outside 2 to 9 and zero sizes are ignored, so U2 and the fields read from it stay
// as they were.
TEST_F(RomSetTest, AddRomIgnoresChipNumbersOutsideU2ToU9AndEmptyImages) {
    const ROMSet set = ROMSetBuilder().CatalogAt(0x3000).Signature("Judge Dredd").Build();
    set.InstallInto(decoder);
    const ROMImage other(0x1000, 0x55);
    decoder.AddROM(1, other.data(), other.size());
    decoder.AddROM(10, other.data(), other.size());
    decoder.AddROM(-5, other.data(), other.size());
    decoder.AddROM(2, other.data(), 0);
    decoder.AddROM(3, other.data(), 0);
    EXPECT_EQ(decoder.chips[0].data, set.u2.data());
    EXPECT_EQ(decoder.chips[1].data, nullptr);
    EXPECT_EQ(decoder.catalogOffset, 0x3000);
    EXPECT_EQ(decoder.gameId, 13);
}

TEST_F(RomSetTest, AddRomFillsTheSlotAndOtherChipsLeaveCatalogAndGameAlone) {
    const ROMSet set = ROMSetBuilder()
                           .CatalogAt(0x3000)
                           .Signature("Judge Dredd")
                           .Tracks(0x8000, 0x9000, 42)
                           .Build();
    set.InstallInto(decoder);
    const uint8_t* index = decoder.trackIndex;
    // Each slot's mask is its size less one, so 0x3001 bytes give 0x3000, and adding chips 3 to 9
    // leaves every field read from U2 alone.
    for (int chip = 3; chip <= 9; ++chip) {
        const ROMImage image(0x3001);
        decoder.AddROM(chip, image.data(), image.size());
        const ROMChip& slot = decoder.chips[chip - 2];
        EXPECT_EQ(slot.slot, chip - 2);
        EXPECT_EQ(slot.data, image.data());
        EXPECT_EQ(slot.size, 0x3001u);
        EXPECT_EQ(slot.mask, 0x3000u);
        EXPECT_FALSE(slot.placeholder);
    }
    EXPECT_EQ(decoder.catalogOffset, 0x3000);
    EXPECT_EQ(decoder.trackIndex, index);
    EXPECT_EQ(decoder.trackCount, 42);
    EXPECT_EQ(decoder.gameId, 13);
}

// The catalog's offsets are byte positions in U2: the index lies at U2 + 0x012345 and the
// directory at U2 + 0x07FFFF, the last byte of a 0x80000 image.
TEST_F(RomSetTest, CatalogGivesTrackIndexDirectoryAndCount) {
    const ROMSet set =
        ROMSetBuilder(0x80000).CatalogAt(0x4000).Tracks(0x012345, 0x07FFFF, 0xBEEF).Build();
    decoder.AddROM(2, set.u2.data(), set.u2.size());
    EXPECT_EQ(decoder.catalogOffset, 0x4000);
    EXPECT_EQ(decoder.trackIndex, set.u2.data() + 0x012345);
    EXPECT_EQ(decoder.indirectTableDirectory, set.u2.data() + 0x07FFFF);
    EXPECT_EQ(decoder.trackCount, 0xBEEF);
    EXPECT_EQ(decoder.chips[0].mask, 0x7FFFFu);
}

// An offset equal to the image size (0x8000) or beyond it gives a null pointer, but the count is
// kept as read.
TEST_F(RomSetTest, CatalogOffsetsPastTheImageGiveNoPointer) {
    const ROMSet set = ROMSetBuilder(0x8000).CatalogAt(0x3000).Tracks(0x8000, 0xFFFFFF, 3).Build();
    decoder.AddROM(2, set.u2.data(), set.u2.size());
    EXPECT_EQ(decoder.catalogOffset, 0x3000);
    EXPECT_EQ(decoder.trackIndex, nullptr);
    EXPECT_EQ(decoder.indirectTableDirectory, nullptr);
    EXPECT_EQ(decoder.trackCount, 3);
}

// Reading the second U2 must not touch the freed first image; every catalog field goes back to 0
// or null, and the game id is 0.
TEST_F(RomSetTest, U2WithoutCatalogDropsTheEarlierImagesTrackFields) {
    {
        const ROMSet first = ROMSetBuilder()
                                 .CatalogAt(0x3000)
                                 .Tracks(0x8000, 0x9000, 12)
                                 .Signature("Popeye")
                                 .Build();
        first.InstallInto(decoder);
        ASSERT_NE(decoder.trackIndex, nullptr);
        ASSERT_EQ(decoder.gameId, 19);
    }  // the earlier image is freed here
    const ROMSet second = ROMSetBuilder().Signature("No catalog here").Build();
    decoder.AddROM(2, second.u2.data(), second.u2.size());
    EXPECT_EQ(decoder.catalogOffset, 0);
    EXPECT_EQ(decoder.trackIndex, nullptr);
    EXPECT_EQ(decoder.indirectTableDirectory, nullptr);
    EXPECT_EQ(decoder.trackCount, 0);
    EXPECT_EQ(decoder.gameId, 0);
}

struct CatalogCase {
    const char* name;
    size_t size;
    std::vector<std::pair<size_t, std::vector<uint8_t>>> writes;
    int expected;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const CatalogCase& c, std::ostream* os) {
    *os << c.name;
}

class CatalogTable : public ::testing::TestWithParam<CatalogCase> {};

TEST_P(CatalogTable, FindsTheFirstPassingOffset) {
    const CatalogCase& c = GetParam();
    ROMImage u2(c.size);
    for (const auto& write : c.writes) {
        u2.PutBytes(write.first, write.second);
    }
    // FindCatalog and AddROM must agree on the offset.
    EXPECT_EQ(DCSDecoder::FindCatalog(u2.data(), u2.size()), c.expected);
    TestHost host;
    TestDecoder decoder(&host);
    decoder.AddROM(2, u2.data(), u2.size());
    EXPECT_EQ(decoder.catalogOffset, c.expected);
}

// A head for a 0x80000 image: size 0x0080 in 0x1000-byte units in bytes 0 and 1, slot byte 0, byte
// 3, then a zero checksum in bytes 4 and 5.
const std::vector<uint8_t> kHead80000 = {0x00, 0x80, 0x00, 0xA5, 0x00, 0x00};

// Places are tried in the order 0x3000, 0x4000, 0x6000, and the first passing head wins. The size
// field must match the image size exactly, so one byte more or less fails. Byte 3 is not checked:
// 0xA5 here and 0 elsewhere both pass. An image that ends inside the head, or before the place,
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    Offsets, CatalogTable,
    ::testing::Values(
        CatalogCase{"At4000", 0x80000, {{0x4000, kHead80000}}, 0x4000},
        CatalogCase{"OneByteLonger", 0x80001, {{0x4000, kHead80000}}, 0},
        CatalogCase{"OneByteShorter", 0x7FFFF, {{0x4000, kHead80000}}, 0},
        CatalogCase{"At3000Wins", 0x80000, {{0x3000, kHead80000}, {0x4000, kHead80000}}, 0x3000},
        CatalogCase{
            "At4000BeforeAt6000", 0x80000, {{0x4000, kHead80000}, {0x6000, kHead80000}}, 0x4000},
        CatalogCase{"At6000", 0x80000, {{0x6000, kHead80000}}, 0x6000},
        CatalogCase{"SlotByteNotZero", 0x80000, {{0x3000, {0x00, 0x80, 0x01, 0, 0, 0}}}, 0},
        CatalogCase{"ChecksumNotZero", 0x80000, {{0x3000, {0x00, 0x80, 0, 0, 0x00, 0x01}}}, 0},
        CatalogCase{"SizeFieldOfAnotherSize", 0x80000, {{0x3000, {0x00, 0x40, 0, 0, 0, 0}}}, 0},
        CatalogCase{"SmallestImage", 0x4000, {{0x3000, {0x00, 0x04, 0, 0, 0, 0}}}, 0x3000},
        CatalogCase{"NothingThere", 0x80000, {}, 0},
        CatalogCase{"ImageEndsInsideHead", 0x3005, {}, 0},
        CatalogCase{"ImageEndsBeforeOffset", 0x100, {}, 0}),
    [](const ::testing::TestParamInfo<CatalogCase>& info) { return info.param.name; });

// The head at 0x6000 names 0x7000 bytes, so no cut matches and every cut gives offset 0. The
// 16-character signature and its terminator span bytes 4 to 20, so only cuts longer than 20 bytes
// read it and give game id 1.
TEST(RomSetShortImages, EveryCutOfACatalogImageAnswersWithoutReadingPastIt) {
    const ROMSet whole = ROMSetBuilder(0x7000)
                             .CatalogAt(0x6000)
                             .Signature("Attack from Mars")
                             .Tracks(0x100, 0x200, 1)
                             .Build();
    std::vector<size_t> sizes = romtest::SizesAroundTablePlaces(0x48);
    sizes.insert(sizes.end(), {1, 2, 3, 4, 5, 20, 21, 124, 125, 0x1000, 0x1002, 0x1003, 0x6FFF});
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const ROMImage cut = whole.u2.Resized(size);
        TestHost host;
        TestDecoder decoder(&host);
        decoder.AddROM(2, cut.data(), cut.size());
        EXPECT_EQ(decoder.catalogOffset, 0);
        EXPECT_EQ(decoder.gameId, size > 20 ? 1 : 0);
        EXPECT_EQ(decoder.GetSecondHeaderOffset(), 0x2000);
    }
    TestHost host;
    TestDecoder decoder(&host);
    whole.InstallInto(decoder);
    EXPECT_EQ(decoder.catalogOffset, 0x6000);
}

// A null image with a nonzero size is recorded with that size, but nothing is read from it.
TEST(RomSetShortImages, NullImageWithASizeReadsNothing) {
    TestHost host;
    TestDecoder decoder(&host);
    decoder.AddROM(2, nullptr, 0x80000);
    EXPECT_EQ(decoder.chips[0].size, 0x80000u);
    EXPECT_EQ(decoder.catalogOffset, 0);
    EXPECT_EQ(decoder.gameId, 0);
    EXPECT_EQ(decoder.GetSignature(), "");
    EXPECT_EQ(decoder.GetSecondHeaderOffset(), 0x2000);
}

// Builds a U2 header: byte 0, byte 2 and then the given bytes from offset 4 on.
ROMImage HeaderImage(size_t size, uint8_t byte0, uint8_t byte2, const std::vector<uint8_t>& text) {
    ROMImage u2(size);
    u2.PutBytes(0, {byte0, 0x00, byte2, 0x00});
    u2.PutBytes(4, text);
    return u2;
}

std::vector<uint8_t> Printable(size_t count, char c = 'x') {
    return std::vector<uint8_t>(count, c);
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct SignatureCase {
    const char* name;
    uint8_t byte0;
    uint8_t byte2;
    std::vector<uint8_t> text;
    std::string expected;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const SignatureCase& c, std::ostream* os) {
    *os << c.name;
}

class SignatureTable : public ::testing::TestWithParam<SignatureCase> {};

// Both forms must agree on every case.
TEST_P(SignatureTable, TakesTheTextWholeOrNotAtAll) {
    const SignatureCase& c = GetParam();
    const ROMImage u2 = HeaderImage(0x200, c.byte0, c.byte2, c.text);
    EXPECT_EQ(DCSDecoder::GetSignature(u2.data(), u2.size()), c.expected);
    EXPECT_EQ(DCSDecoder::GetSignature(u2.data()), c.expected);
}

const std::vector<uint8_t> kMars = {'M', 'a', 'r', 's', 0};

// A signature needs byte 0 from 0x18 to 0x1B and byte 2 with low nibble 0xF, whose high nibble is
// not checked. Then come 1 to 120 characters from blank to tilde and a zero byte. Anything else
// gives an empty string, including an empty text, a tab, 0x7F or 0x80.
INSTANTIATE_TEST_SUITE_P(
    Texts, SignatureTable,
    ::testing::Values(SignatureCase{"Plain", 0x18, 0x0F, kMars, "Mars"},
                      SignatureCase{"HeaderByte0x1B", 0x1B, 0x0F, kMars, "Mars"},
                      SignatureCase{"HighNibbleOfByte2Free", 0x19, 0xFF, kMars, "Mars"},
                      SignatureCase{"HeaderByte0x1C", 0x1C, 0x0F, kMars, ""},
                      SignatureCase{"HeaderByte0x17", 0x17, 0x0F, kMars, ""},
                      SignatureCase{"Byte2Is0x0E", 0x18, 0x0E, kMars, ""},
                      SignatureCase{"EmptyText", 0x18, 0x0F, {0}, ""},
                      SignatureCase{"OneHundredTwenty", 0x18, 0x0F, Join(Printable(120, '~'), {0}),
                                    std::string(120, '~')},
                      SignatureCase{"OneHundredTwentyOne", 0x18, 0x0F, Join(Printable(121), {0}),
                                    ""},
                      SignatureCase{"NoTerminator", 0x18, 0x0F, Printable(200), ""},
                      SignatureCase{"TabBeforeEnd", 0x18, 0x0F, {'M', 0x09, 'r', 0}, ""},
                      SignatureCase{"HighByteBeforeEnd", 0x18, 0x0F, {'M', 0x80, 'r', 0}, ""},
                      SignatureCase{"DeleteBeforeEnd", 0x18, 0x0F, {'M', 0x7F, 'r', 0}, ""},
                      SignatureCase{"BlankAndTildeArePrintable", 0x18, 0x0F, {' ', '~', 0}, " ~"}),
    [](const ::testing::TestParamInfo<SignatureCase>& info) { return info.param.name; });

TEST(RomSetSignature, TextMustEndInsideTheImage) {
    const std::vector<uint8_t> text = {'P', 'o', 'p', 'e', 'y', 'e', 0};
    // The 11-byte header is 4 header bytes, 6 characters and the terminator, so only the full 11
    // bytes hold the end of the text; size 0 gets a one-byte buffer but passes 0 as its length.
    for (size_t size = 0; size <= 11; ++size) {
        SCOPED_TRACE(size);
        const ROMImage u2 = HeaderImage(11, 0x18, 0x0F, text).Resized(size == 0 ? 1 : size);
        EXPECT_EQ(DCSDecoder::GetSignature(u2.data(), size), size == 11 ? "Popeye" : "");
    }
    EXPECT_EQ(DCSDecoder::GetSignature(nullptr, 200), "");
    EXPECT_EQ(DCSDecoder::GetSignature(nullptr), "");
}

// The image is exactly 125 bytes, 4 header bytes plus 120 characters plus the terminator, so this
// form's reads must end at that size.
TEST(RomSetSignature, OneArgumentFormReadsExactlyTheHeader) {
    const ROMImage u2 = HeaderImage(125, 0x18, 0x0F, Join(Printable(120, 'a'), {0}));
    EXPECT_EQ(DCSDecoder::GetSignature(u2.data()), std::string(120, 'a'));
}

// With no U2 the signature is empty; once a U2 is installed, slot 0's text is read and sets the
// game id.
TEST_F(RomSetTest, SignatureOfSlotZero) {
    EXPECT_EQ(decoder.GetSignature(), "");
    const ROMSet set = ROMSetBuilder(0x1000).Signature("Theatre of Magic v1.0").Build();
    set.InstallInto(decoder);
    EXPECT_EQ(decoder.GetSignature(), "Theatre of Magic v1.0");
    EXPECT_EQ(decoder.gameId, 26);
}

// Header byte 0x1C fails the signature check, which clears the game id but does not stop the
// catalog search.
TEST_F(RomSetTest, BadHeaderGivesNoGameButKeepsTheCatalog) {
    const ROMSet set = ROMSetBuilder()
                           .HeaderBytes(0x1C, 0x0F)
                           .Signature("Attack from Mars")
                           .CatalogAt(0x3000)
                           .Build();
    set.InstallInto(decoder);
    EXPECT_EQ(decoder.GetSignature(), "");
    EXPECT_EQ(decoder.gameId, 0);
    EXPECT_EQ(decoder.catalogOffset, 0x3000);
}

TEST_F(RomSetTest, SecondHeaderOffset) {
    EXPECT_EQ(decoder.GetSecondHeaderOffset(), 0x2000);  // empty slot 0
    // A U2 without the marker gives the default 0x2000.
    ROMImage u2(0x1003);
    decoder.AddROM(2, u2.data(), u2.size());
    EXPECT_EQ(decoder.GetSecondHeaderOffset(), 0x2000);
    // Bytes 0x1B at 0x1000 and 0xAF at 0x1002 move the second header to 0x1000; with 0xAE at
    // 0x1002 it falls back to 0x2000.
    u2.PutBytes(0x1000, {0x1B, 0x00, 0xAF});
    EXPECT_EQ(decoder.GetSecondHeaderOffset(), 0x1000);
    u2[0x1002] = 0xAE;
    EXPECT_EQ(decoder.GetSecondHeaderOffset(), 0x2000);
    // The header word's third byte lies past an image of 0x1002 bytes.
    const ROMImage shortU2 = u2.Resized(0x1002);
    decoder.AddROM(2, shortU2.data(), shortU2.size());
    EXPECT_EQ(decoder.GetSecondHeaderOffset(), 0x2000);
}

}  // namespace
