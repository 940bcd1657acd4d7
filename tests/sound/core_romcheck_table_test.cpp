/*
 * Tests the chip-table check: which status CheckROMs returns, how it sets the hardware type and
 * version fields, and how it fills empty slots with a shared placeholder block of 0xFF bytes.
 * AddROM puts chip N in slot N-2. CheckROMs then looks for the table in U2 and walks its entries.
 * It gives 1 when every entry read passes, 2 when there is no U2 or no acceptable table, and
 * otherwise a number that grows with the index of the first failing entry. The board checksum is
 * tested on its own, and random images check that any input yields a status from 1 to 10.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/DCSDecoder.h"
#include "support/ROMSetBuilder.h"
#include "support/TestDecoder.h"
#include "support/TestHost.h"

namespace {

using romtest::ROMImage;
using romtest::ROMSet;
using romtest::ROMSetBuilder;
using romtest::TableEntry;

class RomCheckTest : public ::testing::Test {
protected:
    // A placeholder slot points at the shared block, which is 0x2000 bytes long and has a mask one
    // less than its size.
    void ExpectPlaceholder(int slot) {
        const ROMChip& chip = decoder.chips[slot];
        EXPECT_EQ(chip.slot, slot);
        ASSERT_NE(decoder.placeholderChip, nullptr);
        EXPECT_EQ(chip.data, decoder.placeholderChip.get());
        EXPECT_EQ(chip.size, 0x2000u);
        EXPECT_EQ(chip.mask, 0x1FFFu);
        EXPECT_TRUE(chip.placeholder);
    }

    TestHost host;
    TestDecoder decoder{&host};
};

// U3 is chip 3, so it lands in slot 1; with no U2 the check resets the detected fields and creates
// no placeholder.
TEST_F(RomCheckTest, NoU2GivesStatusTwoAndTouchesNoSlot) {
    const ROMImage u3(0x1000, 0x11);
    decoder.AddROM(3, u3.data(), u3.size());
    decoder.hardwareType = 3;
    decoder.osVersionIndex = 5;
    decoder.osVersionNumber = 0x0105;
    EXPECT_EQ(decoder.CheckROMs(), 2);
    EXPECT_EQ(decoder.hardwareType, 1);
    EXPECT_EQ(decoder.osVersionIndex, 1);
    EXPECT_EQ(decoder.osVersionNumber, 0);
    EXPECT_EQ(decoder.chips[1].data, u3.data());
    EXPECT_EQ(decoder.chips[2].data, nullptr);
    EXPECT_EQ(decoder.placeholderChip, nullptr);
}

TEST_F(RomCheckTest, U2AloneWithItsOwnEntryPassesAndEmptySlotsGetThePlaceholder) {
    const ROMSet set = ROMSetBuilder(0x80000).CatalogAt(0x3000).U2ChecksumField(0x1234).Build();
    // The builder's checksum field must equal the board checksum of U2 for the table's first entry
    // to pass.
    ASSERT_EQ(romtest::BoardChecksum(set.u2.data(), set.u2.size()), 0x1234);
    set.InstallInto(decoder);
    EXPECT_EQ(decoder.CheckROMs(), 1);
    EXPECT_EQ(decoder.hardwareType, 2);
    EXPECT_EQ(decoder.osVersionIndex, 4);
    EXPECT_EQ(decoder.osVersionNumber, 0);
    EXPECT_EQ(decoder.chips[0].data, set.u2.data());
    EXPECT_FALSE(decoder.chips[0].placeholder);
    for (int slot = 1; slot < 8; ++slot) {
        ExpectPlaceholder(slot);
    }
    for (size_t i = 0; i < 0x2000; ++i) {
        ASSERT_EQ(decoder.placeholderChip[i], 0xFF) << i;
    }
    // An address that selects a missing chip reads 0xFF.
    const ROMPointer p = decoder.DecodeAddress(0x312345);
    // Here the address resolves to slot 3, which holds only the placeholder.
    EXPECT_EQ(p.slot, 3);
    ASSERT_NE(p.data, nullptr);
    EXPECT_EQ(*p.data, 0xFF);
}

TEST_F(RomCheckTest, PlaceholderIsSharedKeptAndReplacedByAddRom) {
    const ROMSet set = ROMSetBuilder().CatalogAt(0x3000).Build();
    set.InstallInto(decoder);
    ASSERT_EQ(decoder.CheckROMs(), 1);
    const uint8_t* placeholder = decoder.placeholderChip.get();
    const ROMImage u4(0x1000, 0x22);
    // Adding a chip after the check replaces the placeholder in its slot at once, and a second
    // check reuses the same block for the slots still empty.
    decoder.AddROM(4, u4.data(), u4.size());
    EXPECT_FALSE(decoder.chips[2].placeholder);
    EXPECT_EQ(decoder.CheckROMs(), 1);
    EXPECT_EQ(decoder.placeholderChip.get(), placeholder);
    EXPECT_EQ(decoder.chips[2].data, u4.data());
    ExpectPlaceholder(1);
    ExpectPlaceholder(7);
}

struct StatusCase {
    const char* name;
    uint32_t tableAt;
    std::vector<std::pair<int, size_t>> chips;  // chip number, size
    // As the cases show, a TableEntry holds a size in units of 0x1000 bytes, a slot byte and a
    // checksum; an empty slot listed as the placeholder has size 2 and checksum 0.
    std::vector<TableEntry> extra;              // after U2's entry and the chips' entries
    int expectedStatus;
    int expectedHardware;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

// Valid entries for the empty slots 1 to 7 (size 2, checksum 0), then `tail`.
std::vector<TableEntry> AfterPlaceholderEntries(const std::vector<TableEntry>& tail) {
    std::vector<TableEntry> entries;
    for (uint8_t slot = 1; slot <= 7; ++slot) {
        entries.push_back({2, slot, 0});
    }
    entries.insert(entries.end(), tail.begin(), tail.end());
    return entries;
}

class ChipTableStatus : public ::testing::TestWithParam<StatusCase> {};

// The builder writes U2's own entry first, then one entry per chip, then `extra`, so the first
// extra entry's index is one more than the number of chips.
TEST_P(ChipTableStatus, ScanGivesTheStatusByte) {
    const StatusCase& c = GetParam();
    ROMSetBuilder builder(0x80000);
    builder.CatalogAt(c.tableAt);
    for (const auto& chip : c.chips) {
        builder.Chip(chip.first, chip.second);
    }
    for (const TableEntry& entry : c.extra) {
        builder.Entry(entry);
    }
    const ROMSet set = builder.Build();
    TestHost host;
    TestDecoder decoder(&host);
    set.InstallInto(decoder);
    EXPECT_EQ(decoder.CheckROMs(), c.expectedStatus);
    EXPECT_EQ(decoder.hardwareType, c.expectedHardware);
}

// The status is the failing entry's index plus 2, counting U2's entry as index 0: entry 1 gives 3,
// index 2 gives 4 and the ninth entry, index 8, gives 10. At 0x3000 slot bytes 0 to 7 name slots,
// so 8 fails. At 0x6000 the slot byte is halved, so 1 names U2, 15 names U9 and 16 is out of
// range, and hardware type 3 is reported. Only nine entries are read, so a broken tenth one
// changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Tables, ChipTableStatus,
    ::testing::Values(
        StatusCase{"MissingChipListedAsPlaceholder", 0x3000, {}, {{2, 1, 0}}, 1, 2},
        StatusCase{"MissingChipWithChecksum", 0x3000, {}, {{2, 1, 5}}, 3, 2},
        StatusCase{"MissingChipOtherSize", 0x3000, {}, {{4, 1, 0}}, 3, 2},
        StatusCase{"ChipsPresent", 0x3000, {{3, 0x80000}, {9, 0x1000}}, {}, 1, 2},
        StatusCase{"WrongSizeAtIndexThree", 0x4000, {{3, 0x2000}, {4, 0x1000}}, {{3, 2, 0}}, 5, 2},
        StatusCase{"WrongChecksumAtIndexTwo", 0x3000, {{5, 0x1000}}, {{1, 3, 0x0001}}, 4, 2},
        StatusCase{"SlotByteEightOutOfRange", 0x3000, {}, {{2, 8, 0}}, 3, 2},
        StatusCase{"At6000SlotBytesHalved", 0x6000, {{9, 0x1000}}, {{0x80, 1, 0}}, 1, 3},
        StatusCase{"At6000SlotByte15NamesU9", 0x6000, {}, {{2, 15, 0}}, 1, 3},
        StatusCase{"At6000SlotByte16OutOfRange", 0x6000, {}, {{2, 16, 0}}, 3, 3},
        StatusCase{"NineValidThenTenthNeverRead",
                   0x3000,
                   {},
                   AfterPlaceholderEntries({{2, 1, 0}, {9, 9, 9}}),
                   1,
                   2},
        StatusCase{"InvalidNinthEntry", 0x3000, {}, AfterPlaceholderEntries({{3, 1, 0}}), 10, 2}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// The head at 0x3000 differs from a good one only in its checksum, so that table is rejected and
// the check goes on to the one at 0x4000.
TEST_F(RomCheckTest, InvalidFirstEntryRejectsTheTableAndTheNextPlaceIsTried) {
    // A broken table at 0x3000 (its U2 checksum is off by one), a good one at 0x4000.
    const ROMSet set = ROMSetBuilder()
                           .CatalogAt(0x4000)
                           .Bytes(0x3000, {0x00, 0x80, 0x00, 0x00, 0x00, 0x01})
                           .Build();
    set.InstallInto(decoder);
    EXPECT_EQ(decoder.CheckROMs(), 1);
    EXPECT_EQ(decoder.hardwareType, 2);
}

TEST_F(RomCheckTest, NoAcceptableTableGivesStatusTwo) {
    ROMSet set = ROMSetBuilder().CatalogAt(0x3000).Build();
    set.u2[0x3001] ^= 1;  // U2's own entry no longer names its size
    set.InstallInto(decoder);
    // Set beforehand to show that the failed check resets it to 1; unlike the no-U2 case, the
    // empty slots still get the placeholder.
    decoder.hardwareType = 3;
    EXPECT_EQ(decoder.CheckROMs(), 2);
    EXPECT_EQ(decoder.hardwareType, 1);
    EXPECT_EQ(decoder.osVersionIndex, 1);
    ExpectPlaceholder(5);
}

// As in the catalog search, a U2 whose size differs from the head's size field has no acceptable
// table, so every cut gives status 2 and no probe-mask bits.
TEST(RomCheckShortImages, AnySizeOrContentGivesAStatus) {
    const ROMSet whole = ROMSetBuilder(0x7000).CatalogAt(0x6000).Build();
    std::vector<size_t> sizes = romtest::SizesAroundTablePlaces(0x36);
    sizes.insert(sizes.end(), {1, 3, 4, 0x1000, 0x1400, 0x1A00, 0x2C00, 0x3200, 0x6FFF});
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const ROMImage cut = whole.u2.Resized(size);
        TestHost host;
        TestDecoder decoder(&host);
        decoder.AddROM(2, cut.data(), cut.size());
        EXPECT_EQ(decoder.CheckROMs(), 2);
        EXPECT_EQ(decoder.ProbeMaskBitCount(), 0u);
    }
    // Garbage of every length near the table places.
    uint32_t state = 1;
    // A fixed-seed linear congruential generator gives the same garbage on every run.
    for (size_t size = 0x2FF0; size < 0x3040; ++size) {
        ROMImage garbage(size);
        for (size_t i = 0; i < size; ++i) {
            state = state * 1103515245u + 12345u;
            garbage[i] = static_cast<uint8_t>(state >> 16);
        }
        TestHost host;
        TestDecoder decoder(&host);
        decoder.AddROM(2, garbage.data(), garbage.size());
        const uint8_t status = decoder.CheckROMs();
        EXPECT_GE(status, 1);
        EXPECT_LE(status, 10);
    }
}

struct ChecksumCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint16_t expected;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ChecksumCase& c, std::ostream* os) {
    *os << c.name;
}

class ChecksumTable : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(ChecksumTable, EvenBytesHighOddBytesLow) {
    const ChecksumCase& c = GetParam();
    // Exact-size buffer: a read after the data is a sanitizer report.
    ROMImage image(c.bytes.empty() ? 1 : c.bytes.size());
    image.PutBytes(0, c.bytes);
    // The length passed is the real one, 0 in the empty case, even though the buffer always has at
    // least one byte.
    EXPECT_EQ(DCSDecoder::Checksum(image.data(), c.bytes.size()), c.expected);
}

// Bytes at even offsets add into the high byte and bytes at odd offsets into the low byte, each
// modulo 256. For 01 02 03 04 that is 0x01+0x03 = 0x04 high and 0x02+0x04 = 0x06 low, giving
// 0x0406. For FF 80 02 81 both halves sum to 0x101 and wrap to 0x0101. For 8192 bytes of 0xFF,
// each half sums to 0xFF000, which is 0 modulo 256.
INSTANTIATE_TEST_SUITE_P(
    Sums, ChecksumTable,
    ::testing::Values(ChecksumCase{"FourBytes", {0x01, 0x02, 0x03, 0x04}, 0x0406},
                      ChecksumCase{"Empty", {}, 0x0000},
                      ChecksumCase{"PlaceholderBlock", std::vector<uint8_t>(8192, 0xFF), 0x0000},
                      ChecksumCase{"WrapsModulo256", {0xFF, 0x80, 0x02, 0x81}, 0x0101},
                      ChecksumCase{"OddLengthCountsLastByte", {0x01, 0x02, 0x03}, 0x0402},
                      ChecksumCase{"SingleByte", {0x7E}, 0x7E00}),
    [](const ::testing::TestParamInfo<ChecksumCase>& info) { return info.param.name; });

TEST(RomCheckChecksum, NullDataIsZero) {
    EXPECT_EQ(DCSDecoder::Checksum(nullptr, 100), 0);
}

}  // namespace

namespace {

// Garbage ROM sets: random sizes and bytes, some with a catalog head that makes the check accept
// the table and read on into random entries and code windows. Every call must give an answer.
TEST(RomCheckGarbage, RandomSetsGiveAnswers) {
    uint32_t state = 0x2468ACE1u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        const bool structured = round % 2 == 0;
        // Even rounds use 0x7000 or 0x8000 bytes so that the head can name the size in 0x1000
        // units; odd rounds may give any size below 0x7000, 0 included.
        const size_t size = structured ? 0x1000 * (7 + next() % 2) : next() % 0x7000;
        // An empty image still gets a one-byte buffer, but AddROM is given the real size of 0.
        ROMImage u2(size == 0 ? 1 : size);
        for (size_t i = 0; i < u2.size(); ++i) {
            u2[i] = static_cast<uint8_t>(next());
        }
        if (structured) {
            // The head gets the image size in 0x1000 units, slot byte 0 and checksum 0, and
            // BalanceChecksum then adjusts two bytes inside the head.
            static constexpr uint32_t kPlaces[] = {0x3000, 0x4000, 0x6000};
            const uint32_t at = kPlaces[next() % 3];
            u2.Put16(at, static_cast<uint16_t>(size / 0x1000));
            u2.PutBytes(at + 2, {0x00});
            u2.Put16(at + 4, 0);
            romtest::BalanceChecksum(u2, at + 0x3E, at + 0x3F, 0);
        }
        std::vector<ROMImage> others;
        for (int chip = 3; chip <= 9; ++chip) {
            if (next() % 2 == 0) {
                others.emplace_back(1 + next() % 0x3000, static_cast<uint8_t>(next()));
            }
        }
        TestHost host;
        TestDecoder decoder(&host);
        decoder.AddROM(2, u2.data(), size);
        for (size_t i = 0; i < others.size(); ++i) {
            // Chips are added at consecutive numbers from 3, whichever loop passes produced them.
            decoder.AddROM(3 + static_cast<int>(i), others[i].data(), others[i].size());
        }
        if (structured) {
            // AddROM on U2 alone already locates the head written above.
            EXPECT_NE(decoder.catalogOffset, 0);
        }
        const uint8_t status = decoder.CheckROMs();
        EXPECT_GE(status, 1);
        EXPECT_LE(status, 10);
        if (structured) {
            EXPECT_NE(decoder.hardwareType, 1);
        }
        // Whatever the check decided, the read-side queries must stay in range: at most 8 probe
        // bits, a non-empty version text, a signature of at most 120 characters and a second
        // header at 0x1000 or 0x2000.
        EXPECT_LE(decoder.ProbeMaskBitCount(), 8u);
        EXPECT_FALSE(decoder.GetVersionInfo(nullptr, nullptr).empty());
        EXPECT_LE(decoder.GetSignature().size(), 120u);
        const int second = decoder.GetSecondHeaderOffset();
        EXPECT_TRUE(second == 0x1000 || second == 0x2000);
    }
}

}  // namespace
