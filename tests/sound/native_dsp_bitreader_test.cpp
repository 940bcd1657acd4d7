#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/ROMChip.h"
#include "core/ROMPointer.h"
#include "core/ROMReader.h"
#include "native/dsp/BitReader.h"
#include "support/ByteAtATimeReader.h"

using dsp::BitReader;

namespace {

// The reader state fields a channel record carries.
struct FakeChannel {
    ROMPointer currentFrame;
    uint64_t bytesPastEnd = 0;
    uint32_t bitBuffer = 0;
    int32_t bitCount = 0;
};

TEST(DspBitReader, ReadsMostSignificantBitFirstAcrossByteBoundaries) {
    const std::vector<uint8_t> data = {0xAB, 0xCD, 0xEF, 0x12, 0x34, 0x56};
    BitReader reader(data.data(), data.size(), 0, 0);
    EXPECT_EQ(reader.ReadBits(4), 0xAu);
    EXPECT_EQ(reader.ReadBits(8), 0xBCu);
    EXPECT_EQ(reader.PeekBits(12), 0xDEFu);
    EXPECT_EQ(reader.ReadBits(12), 0xDEFu);
    EXPECT_EQ(reader.ReadBits(24), 0x123456u);
}

TEST(DspBitReader, RefillTakesAnotherByteWhenExactlyTheAskedBitsAreHeld) {
    const std::vector<uint8_t> data = {0xAB, 0xCD, 0xEF, 0x12, 0x34, 0x56};
    BitReader reader(data.data(), data.size(), 0, 0);
    EXPECT_EQ(reader.ReadBits(4), 0xAu);
    EXPECT_EQ(reader.BytesTaken(), 1u);
    EXPECT_EQ(reader.Count(), 4);
    // 4 bits held, 4 asked: the refill still takes a byte first.
    EXPECT_EQ(reader.ReadBits(4), 0xBu);
    EXPECT_EQ(reader.BytesTaken(), 2u);
    EXPECT_EQ(reader.Count(), 8);
    // A peek refills by the same rule and consumes nothing.
    EXPECT_EQ(reader.PeekBits(8), 0xCDu);
    EXPECT_EQ(reader.BytesTaken(), 3u);
    EXPECT_EQ(reader.Count(), 16);
    EXPECT_EQ(reader.Buffer(), 0xCDEF0000u);
    // A 24-bit read from an empty buffer takes four bytes, leaving 32 - 24 bits.
    BitReader wide(data.data(), data.size(), 0, 0);
    EXPECT_EQ(wide.ReadBits(24), 0xABCDEFu);
    EXPECT_EQ(wide.BytesTaken(), 4u);
    EXPECT_EQ(wide.Count(), 8);
}

TEST(DspBitReader, SignedFieldsAreTwosComplement) {
    // 1000000 1111111 0111111 then padding
    const std::vector<uint8_t> data = {0x81, 0xFD, 0xF8, 0x00, 0x00};
    BitReader reader(data.data(), data.size(), 0, 0);
    EXPECT_EQ(reader.ReadSignedBits(7), -64);
    EXPECT_EQ(reader.ReadSignedBits(7), -1);
    EXPECT_EQ(reader.ReadSignedBits(7), 63);
    const std::vector<uint8_t> full = {0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00};
    BitReader wide(full.data(), full.size(), 0, 0);
    EXPECT_EQ(wide.ReadSignedBits(24), -8388608);
    EXPECT_EQ(wide.ReadSignedBits(24), -1);
}

TEST(DspBitReader, SuppliesZerosAtAndPastTheEndWithoutMovingBeyondIt) {
    const std::vector<uint8_t> storage = {0xFF, 0xA5, 0xEE, 0xEE, 0xEE, 0xEE};
    // Only the first two bytes belong to the image; the rest must never be read.
    BitReader reader(storage.data(), 2, 0, 0);
    EXPECT_EQ(reader.ReadBits(8), 0xFFu);
    EXPECT_EQ(reader.ReadBits(8), 0xA5u);
    EXPECT_EQ(reader.ReadBits(16), 0u);
    EXPECT_EQ(reader.ReadSignedBits(24), 0);
    EXPECT_EQ(reader.BytesTaken(), 2u);

    BitReader empty(nullptr, 100, 0, 0);
    EXPECT_EQ(empty.ReadBits(24), 0u);
    EXPECT_EQ(empty.BytesTaken(), 0u);
}

TEST(DspBitReader, ContinuesAChannelsStreamBoundedByItsChip) {
    std::vector<uint8_t> image = {0x12, 0x34, 0x56, 0x78, 0x9A};
    ROMChip chips[8];
    chips[1].slot = 1;
    chips[1].data = image.data();
    chips[1].size = 4;  // 0x9A lies beyond the chip's data
    FakeChannel channel;
    channel.currentFrame = ROMPointer{1, image.data() + 1};

    BitReader first = BitReader::ForChannel(ROMReader(chips, channel.currentFrame), channel);
    EXPECT_EQ(first.ReadBits(12), 0x345u);
    first.SaveTo(channel);
    EXPECT_EQ(channel.currentFrame.data, image.data() + 3);
    EXPECT_EQ(channel.bitCount, 4);
    EXPECT_EQ(channel.bitBuffer, 0x60000000u);

    // The next frame starts at the bit where this one ended.
    BitReader second = BitReader::ForChannel(ROMReader(chips, channel.currentFrame), channel);
    EXPECT_EQ(second.ReadBits(12), 0x678u);
    EXPECT_EQ(second.ReadBits(8), 0u);  // past the chip's end: zeros, not 0x9A
    second.SaveTo(channel);
    EXPECT_EQ(channel.currentFrame.data, image.data() + 4);
    EXPECT_EQ(channel.bytesPastEnd, 2u);  // the refill took two zero bytes past the end

    // From the end on the position stays there and the count of zero bytes goes on.
    BitReader third = BitReader::ForChannel(ROMReader(chips, channel.currentFrame), channel);
    EXPECT_EQ(third.ReadBits(16), 0u);
    third.SaveTo(channel);
    EXPECT_EQ(channel.currentFrame.data, image.data() + 4);
    EXPECT_EQ(channel.bytesPastEnd, 4u);

    // A position in an empty slot, or outside its chip, reads zeros.
    FakeChannel stray;
    stray.currentFrame = ROMPointer{2, image.data()};
    BitReader none = BitReader::ForChannel(ROMReader(chips, stray.currentFrame), stray);
    EXPECT_EQ(none.ReadBits(16), 0u);
    stray.currentFrame = ROMPointer{9, image.data()};
    EXPECT_EQ(BitReader::ForChannel(ROMReader(chips, stray.currentFrame), stray).ReadBits(16), 0u);
}

TEST(DspBitReader, ImpossibleStateOrWidthStaysDefined) {
    const std::vector<uint8_t> data = {0xF0, 0x0F, 0xFF, 0xFF, 0xFF};
    BitReader badCount(data.data(), data.size(), 0xFFFFFFFFu, 40);  // taken as empty
    EXPECT_EQ(badCount.ReadBits(8), 0xF0u);
    BitReader reader(data.data(), data.size(), 0, 0);
    EXPECT_EQ(reader.ReadBits(0), 1u);          // widths are held to 1 ..
    EXPECT_EQ(reader.ReadBits(30), 0xE01FFFu);  // .. 24
}

}  // namespace

namespace {

TEST(DspBitReader, LookaheadGivesExactlyTheByteAtATimeState) {
    std::mt19937 random(99);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> data(random() % 40);
        for (uint8_t& byte : data)
            byte = static_cast<uint8_t>(random());
        const int32_t count = static_cast<int32_t>(random() % 33);
        // count valid bits at the top, zeros below
        const uint32_t mask = static_cast<uint32_t>(~uint64_t{0} << (32 - count));
        const uint32_t buffer = static_cast<uint32_t>(random()) & mask;
        ByteAtATimeReader expected{data.data(), data.size(), 0, buffer, count};
        BitReader reader(data.data(), data.size(), expected.buffer, count);
        for (int op = 0; op < 30; ++op) {
            const int n = 1 + static_cast<int>(random() % 24);
            const int kind = static_cast<int>(random() % 3);
            if (kind == 0) {
                ASSERT_EQ(reader.PeekBits(n), expected.Peek(n)) << round << ":" << op;
            } else if (kind == 1) {
                ASSERT_EQ(reader.ReadBits(n), expected.Read(n)) << round << ":" << op;
            } else {
                const uint32_t raw = expected.Read(n);
                const uint32_t sign = 1u << (n - 1);
                ASSERT_EQ(reader.ReadSignedBits(n),
                          static_cast<int32_t>(raw ^ sign) - static_cast<int32_t>(sign));
            }
            ASSERT_EQ(reader.BytesTaken(), expected.taken) << round << ":" << op;
            ASSERT_EQ(reader.BytesPastEnd(), expected.pastEnd) << round << ":" << op;
            ASSERT_EQ(reader.Count(), expected.count) << round << ":" << op;
            ASSERT_EQ(reader.Buffer(), expected.buffer) << round << ":" << op;
        }
    }
}

}  // namespace
