/*
 * Tests how DecodeAddress turns a sound address into a ROMPointer of slot and data pointer, and
 * how ROMReader keeps reads inside one image. Chips are written straight into decoder.chips. The
 * expected slot comes from address bits 21-23 for hardware type 3 and from bits 20-22 otherwise.
 * The offset comes from the chip's mask, and any offset at or past the image size gives null data.
 * ROMReader reads take an offset from the current position without moving it; only Advance moves
 * it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/DCSDecoder.h"
#include "core/ROMReader.h"
#include "support/TestDecoder.h"
#include "support/TestHost.h"

namespace {

class AddressTest : public ::testing::Test {
protected:
    // Fills a slot the way installing a chip does: mask size - 1.
    void Install(int slot, const std::vector<uint8_t>& image) {
        decoder.chips[slot] = ROMChip{slot, image.data(), image.size(),
                                      static_cast<uint32_t>(image.size() - 1), false};
    }

    TestHost host;
    TestDecoder decoder{&host};
    // Both images are 0x80000 bytes, so Install gives them mask 0x7FFFF, the offset mask the first
    // test applies.
    std::vector<uint8_t> chipA = std::vector<uint8_t>(0x80000, 0xA5);
    std::vector<uint8_t> chipB = std::vector<uint8_t>(0x80000, 0x5A);
};

TEST_F(AddressTest, ChipSlotComesFromBits20Or21DependingOnHardware) {
    Install(1, chipA);
    Install(2, chipB);
    struct Case {
        int hardwareType;
        int32_t slot;
    };
    // For address 0x200010, type 3 reads from bit 21 (0x200010 >> 21 = 1), while every other type
    // reads from bit 20 (0x200010 >> 20 = 2).
    const Case cases[] = {{3, 1}, {2, 2}, {0, 2}, {1, 2}};
    for (const Case& c : cases) {
        decoder.hardwareType = c.hardwareType;
        const ROMPointer p = decoder.DecodeAddress(0x200010);
        EXPECT_EQ(p.slot, c.slot) << "hardware " << c.hardwareType;
        const uint8_t* base = decoder.chips[c.slot].data;
        EXPECT_EQ(p.data, base + (0x200010u & 0x7FFFF)) << "hardware " << c.hardwareType;
    }
}

TEST_F(AddressTest, TopBitsSelectSlotSevenAndBitsAbove23AreIgnored) {
    Install(7, chipA);
    decoder.hardwareType = 3;
    EXPECT_EQ(decoder.DecodeAddress(0xE00004).slot, 7);
    EXPECT_EQ(decoder.DecodeAddress(0xFFE00004u).slot, 7);
    EXPECT_EQ(decoder.DecodeAddress(0xE00004).data, chipA.data() + 4);
    decoder.hardwareType = 2;
    EXPECT_EQ(decoder.DecodeAddress(0x700004).slot, 7);
    // For type 2, 0xF00004 >> 20 is 15; only its low three bits count, which gives slot 7.
    EXPECT_EQ(decoder.DecodeAddress(0xF00004).slot, 7);
}

TEST_F(AddressTest, EmptySlotGivesItsIndexAndNoData) {
    decoder.hardwareType = 2;
    // 0x512345 >> 20 is 5 and slot 5 was never filled, so the slot number is still reported but
    // the data is null.
    const ROMPointer p = decoder.DecodeAddress(0x512345);
    EXPECT_EQ(p.slot, 5);
    EXPECT_EQ(p.data, nullptr);
}

TEST_F(AddressTest, WideMaskOnAShortImageNeverPointsPastIt) {
    // Slot 0 holds a whole file with the wide mask a render tool uses.
    std::vector<uint8_t> file(1000, 1);
    decoder.chips[0].data = file.data();
    decoder.chips[0].size = file.size();
    decoder.chips[0].mask = 0x1FFFFF;
    decoder.hardwareType = 3;
    struct Case {
        uint32_t address;
        bool readable;
    };
    // With mask 0x1FFFFF every case stays in slot 0 and keeps its offset; only offsets below the
    // 1000-byte size may give a pointer.
    const Case cases[] = {{0, true}, {999, true}, {1000, false}, {0x1FFFFF, false}};
    for (const Case& c : cases) {
        const ROMPointer p = decoder.DecodeAddress(c.address);
        EXPECT_EQ(p.slot, 0);
        EXPECT_EQ(p.data, c.readable ? file.data() + c.address : nullptr) << c.address;
    }
}

TEST_F(AddressTest, SizeMaskWrapsOffsetsInsideTheChip) {
    std::vector<uint8_t> small(0x2000, 0);
    Install(0, small);
    decoder.hardwareType = 2;
    // The 0x2000-byte image has mask 0x1FFF, so 0x0FE001 & 0x1FFF = 1.
    EXPECT_EQ(decoder.DecodeAddress(0x0FE001).data, small.data() + 1);
}

TEST_F(AddressTest, DestroyingADecoderLeavesImagesAndHostAlone) {
    std::vector<uint8_t> image(0x1000);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i * 7);
    }
    const std::vector<uint8_t> copy = image;
    TestHost otherHost;
    {
        auto owned = std::make_unique<TestDecoder>(&otherHost);
        owned->chips[0] = ROMChip{0, image.data(), image.size(), 0xFFF, false};
        owned->placeholderChip.reset(new uint8_t[0x2000]);
        owned->SoftBoot();
        owned->WriteDataPort(3);
        otherHost.events.clear();
        // Ownership moves to a DCSDecoder pointer, so the decoder is destroyed through the base
        // type when the block ends. Host events were cleared just before, so any event seen
        // afterwards came from destruction.
        std::unique_ptr<DCSDecoder> base(owned.release());
    }
    EXPECT_EQ(image, copy);
    EXPECT_TRUE(otherHost.events.empty());
}

TEST(ROMReaderTest, BigEndianReadsInsideTheImage) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    const ROMReader reader(bytes, sizeof bytes);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u24 = 0;
    // Values are big-endian: bytes 0x56 0x78 0x9A at offset 2 give 0x56789A. Remaining stays 5
    // because reads do not move the position.
    EXPECT_TRUE(reader.ReadU8(4, u8));
    EXPECT_EQ(u8, 0x9A);
    EXPECT_TRUE(reader.ReadU16(3, u16));
    EXPECT_EQ(u16, 0x789A);
    EXPECT_TRUE(reader.ReadU24(2, u24));
    EXPECT_EQ(u24, 0x56789Au);
    EXPECT_EQ(reader.Remaining(), 5u);
}

TEST(ROMReaderTest, ReadsThatWouldPassTheEndFailAndLeaveTheOutputAlone) {
    const uint8_t bytes[] = {1, 2, 3, 4};
    const ROMReader reader(bytes, sizeof bytes);
    uint8_t u8 = 0xEE;
    uint16_t u16 = 0xEEEE;
    uint32_t u24 = 0xEEEEEE;
    // Each of these reads would need the byte at index 4 of a 4-byte image. The UINT64_MAX cases
    // check that huge offsets or lengths fail rather than wrapping round to a small sum.
    EXPECT_FALSE(reader.ReadU8(4, u8));
    EXPECT_FALSE(reader.ReadU16(3, u16));
    EXPECT_FALSE(reader.ReadU24(2, u24));
    EXPECT_FALSE(reader.ReadU24(UINT64_MAX, u24));
    EXPECT_FALSE(reader.CanRead(1, UINT64_MAX));
    // Bytes gives a pointer only if the whole range fits: 2 + 3 passes the end, while 1 + 3 ends
    // exactly at it.
    EXPECT_EQ(reader.Bytes(2, 3), nullptr);
    EXPECT_EQ(reader.Bytes(1, 3), bytes + 1);
    EXPECT_EQ(u8, 0xEE);
    EXPECT_EQ(u16, 0xEEEE);
    EXPECT_EQ(u24, 0xEEEEEEu);
}

TEST(ROMReaderTest, AdvanceMovesOnlyInsideTheImage) {
    const uint8_t bytes[] = {1, 2, 3, 4};
    ROMReader reader(bytes, sizeof bytes);
    EXPECT_TRUE(reader.Advance(3));
    EXPECT_EQ(reader.Remaining(), 1u);
    // A step past the end fails and leaves the position where it was. A step to exactly the end is
    // allowed, and the reader stays valid with nothing left to read.
    EXPECT_FALSE(reader.Advance(2));
    EXPECT_EQ(reader.Position(), bytes + 3);
    EXPECT_TRUE(reader.Advance(1));
    EXPECT_TRUE(reader.Valid());
    EXPECT_EQ(reader.Remaining(), 0u);
    uint8_t u8 = 0;
    EXPECT_FALSE(reader.ReadU8(0, u8));
}

TEST(ROMReaderTest, PositionsOutsideTheImageOrNullAreNotReadable) {
    const uint8_t bytes[8] = {};
    const uint8_t other[8] = {};
    const ROMReader cases[] = {
        ROMReader(),
        ROMReader(nullptr, 8),
        ROMReader(bytes, 8, nullptr),
        ROMReader(bytes + 4, 4, bytes),  // before the image
        ROMReader(bytes, 4, bytes + 5),  // past its end
        ROMReader(other, 8, bytes + 1),  // inside another image
    };
    for (const ROMReader& reader : cases) {
        EXPECT_FALSE(reader.Valid());
        EXPECT_EQ(reader.Remaining(), 0u);
        EXPECT_FALSE(reader.CanRead(0, 1));
        EXPECT_EQ(reader.Pointer().data, nullptr);
    }
}

TEST_F(AddressTest, ReaderAtAResolvedPositionIsBoundedByItsChip) {
    std::vector<uint8_t> small(0x10, 0);
    small[0xE] = 0xBE;
    small[0xF] = 0xEF;
    Install(3, small);
    decoder.hardwareType = 2;
    const ROMPointer p = decoder.DecodeAddress(0x30000E);
    // Built from the chip table and a resolved pointer, the reader is bounded by the rest of that
    // chip. Offset 0xE of a 16-byte image leaves 2 bytes: enough for a 16-bit read but not for a
    // 24-bit one.
    const ROMReader reader(decoder.chips, p);
    EXPECT_EQ(reader.Slot(), 3);
    EXPECT_EQ(reader.Remaining(), 2u);
    uint16_t value = 0;
    EXPECT_TRUE(reader.ReadU16(0, value));
    EXPECT_EQ(value, 0xBEEF);
    uint32_t u24 = 0;
    EXPECT_FALSE(reader.ReadU24(0, u24));

    // A pointer into another slot's image, an empty slot and a slot number out of range.
    EXPECT_FALSE(ROMReader(decoder.chips, ROMPointer{2, small.data()}).Valid());
    // 0x400000 resolves to slot 4, which is empty.
    EXPECT_FALSE(ROMReader(decoder.chips, decoder.DecodeAddress(0x400000)).Valid());
    EXPECT_FALSE(ROMReader(decoder.chips, ROMPointer{8, small.data()}).Valid());
    EXPECT_FALSE(ROMReader(decoder.chips, ROMPointer{-1, small.data()}).Valid());
}

}  // namespace
