#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "native/decoders/93/DecoderImpl93.h"
#include "native/engine/DCSDecoderNative.h"
#include "support/StreamWriter93.h"
#include "support/TestHost.h"

using namespace testsupport;

namespace {

constexpr uint8_t kStride2 = 0x40;
constexpr uint8_t kType1 = 0x80;

// One channel of a band-format stream in chip slot 0, decoded frame by frame with the decoder
// alone. Gain 0xFFFF with scale index 0 (scale 1) adds a non-negative value v as v, so the
// accumulator shows the predictor's values; the accumulator is followed by guard elements.
class Decode93 : public ::testing::Test {
protected:
    void Load(const std::vector<uint8_t>& header, const BitWriter& frames) {
        rom = Stream93(1, header, frames);
        channel = ChannelState{};
        engine.chips[0].data = rom.data();
        engine.chips[0].size = rom.size();
        engine.chips[0].mask = 0x1FFFFF;
        channel.streamHeader = ROMPointer{0, rom.data() + 2};
        channel.firstFrame = channel.currentFrame = ROMPointer{0, rom.data() + 18};
        channel.frameGain = 0xFFFF;
        std::fill(std::begin(buffer), std::end(buffer), int16_t{0});
        std::fill(buffer + kAccumulator, std::end(buffer), kGuard);
    }

    void Decode() { decoder.DecodeFrame(channel, buffer); }

    // Bits consumed from the stream so far.
    int64_t BitsUsed() const {
        return (channel.currentFrame.data - (rom.data() + 18)) * 8 - channel.bitCount;
    }

    // Accumulator elements [from, from + count).
    std::vector<int> Elements(int from, int count) const {
        return std::vector<int>(buffer + from, buffer + from + count);
    }

    static constexpr int kAccumulator = 512;
    static constexpr int16_t kGuard = 0x5A5A;
    std::vector<uint8_t> rom;
    TestHost host;
    DCSDecoderNative engine{&host};
    DCSDecoderNative::DecoderImpl93 decoder{&engine};
    ChannelState channel;
    int16_t buffer[kAccumulator + 8];
};

// A type-0 band: switch bit (and state bit), 4-bit bit count G, then 16 values of G + 1 bits.
void PutType0Band(BitWriter& out, int switchTo, int bitCount, const std::vector<int>& values) {
    if (switchTo < 0) {
        out.Put(0, 1);
    } else {
        out.Put(1, 1);
        out.Put(static_cast<uint32_t>(switchTo), 1);
    }
    out.Put(static_cast<uint32_t>(bitCount), 4);
    if (bitCount != 0) {
        for (int j = 0; j < 16; ++j) {
            out.PutSigned(j < static_cast<int>(values.size()) ? values[j] : 0, bitCount + 1);
        }
    }
}

std::vector<int> Range(int first, int count, int step = 1) {
    std::vector<int> values;
    for (int j = 0; j < count; ++j) {
        values.push_back(first + j * step);
    }
    return values;
}

TEST_F(Decode93, EndOfBandListAtByteZeroReadsNothing) {
    for (uint8_t header0 : {uint8_t{0x7F}, uint8_t{0xFF}}) {
        BitWriter bits;
        bits.Put(0xFFFFFFFF, 32);
        Load(BandHeader93({header0, 0x00}), bits);
        buffer[0] = 7;
        buffer[1] = 5;
        Decode();
        EXPECT_EQ(channel.bitCount, 0) << int{header0};
        EXPECT_EQ(channel.currentFrame.data, rom.data() + 18);
        EXPECT_EQ(Elements(0, 3), (std::vector<int>{7, 5, 0}));
    }
}

TEST_F(Decode93, Type0PlainBandTakesValuesAsTheyAreAndFoldsElementOne) {
    // Switch to state 0 (from 2 with state bit 1), G = 7: 8-bit values 1 to 16 at positions 1
    // to 16. Position 1's value lands in element 0; element 1 keeps its old value.
    BitWriter bits;
    PutType0Band(bits, 1, 7, Range(1, 16));
    Load(BandHeader93({0x00}), bits);
    buffer[0] = 100;
    buffer[1] = 3;
    Decode();
    EXPECT_EQ(buffer[0], 101);
    EXPECT_EQ(buffer[1], 3);
    EXPECT_EQ(Elements(2, 15), Range(2, 15));
    EXPECT_EQ(buffer[17], 0);
    EXPECT_EQ(BitsUsed(), 1 + 1 + 4 + 16 * 8);
}

TEST_F(Decode93, PredictorStatesShapeTheValues) {
    struct Case {
        int switchTo;  // -1: stay in the start state 2
        std::vector<int> expected;
    };
    // Values 1, 0, 0, ...: state 2 sums twice (a ramp), state 1 once (a constant), state 0 not.
    std::vector<int> plain(15, 0);
    const Case cases[] = {
        {-1, Range(2, 15)},            // state 2
        {0, std::vector<int>(15, 1)},  // switch bit 1, state bit 0: state 2 -> 1
        {1, plain},                    // switch bit 1, state bit 1: state 2 -> 0
    };
    for (const Case& c : cases) {
        BitWriter bits;
        PutType0Band(bits, c.switchTo, 3, {1});
        Load(BandHeader93({0x00}), bits);
        Decode();
        EXPECT_EQ(buffer[0], 1) << c.switchTo;
        EXPECT_EQ(Elements(2, 15), c.expected) << c.switchTo;
    }
}

TEST_F(Decode93, ValueWidthsFollowTheBitCount) {
    // G = 15 reads 16-bit values, G = 1 reads 2-bit values (-2 to 1); both in state 0.
    BitWriter bits;
    PutType0Band(bits, 1, 15, {0, 32767, 1234});
    PutType0Band(bits, -1, 1, {0, 1, -2, -1});
    Load(BandHeader93({0x00, 0x00}), bits);
    Decode();
    EXPECT_EQ(Elements(2, 2), (std::vector<int>{32767, 1234}));
    // With gain 0xFFFF a negative v adds v + 1.
    EXPECT_EQ(Elements(17, 4), (std::vector<int>{0, 1, -1, 0}));
    EXPECT_EQ(BitsUsed(), 6 + 16 * 16 + 5 + 16 * 2);
}

TEST_F(Decode93, RunningSumWrapsModulo65536) {
    // State 1: 32767 then 1 gives -32768 (gain 0xFFFF adds -32767).
    BitWriter bits;
    PutType0Band(bits, 0, 15, {32767, 1});
    Load(BandHeader93({0x00}), bits);
    Decode();
    EXPECT_EQ(buffer[0], 32767);
    EXPECT_EQ(buffer[2], -32767);
}

TEST_F(Decode93, Type0Stride2BandTakesTheOddOffsetsOfItsThirtyTwoPositions) {
    BitWriter bits;
    PutType0Band(bits, 1, 7, Range(1, 16));     // band 0, stride 2: positions 2, 4, ..., 32
    PutType0Band(bits, -1, 7, Range(101, 16));  // band 1: positions 33 to 48
    Load(BandHeader93({kStride2, 0x00}), bits);
    Decode();
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
    for (int j = 0; j < 16; ++j) {
        EXPECT_EQ(buffer[2 + 2 * j], 1 + j) << j;
        EXPECT_EQ(buffer[3 + 2 * j], j < 15 ? 0 : 101) << j;
    }
    EXPECT_EQ(Elements(33, 16), Range(101, 16));
}

TEST_F(Decode93, AllStride2Type0FrameDropsTheWritePastTheAccumulator) {
    // Sixteen stride-2 bands place their last element at position 512.
    BitWriter bits;
    std::vector<uint8_t> header(16, kStride2);
    for (int b = 0; b < 16; ++b) {
        PutType0Band(bits, b == 0 ? 1 : -1, 7, std::vector<int>(16, b + 1));
    }
    Load(header, bits);
    Decode();
    // Band 15 begins at position 481 and writes 482, 484, ..., 510; 512 is dropped.
    EXPECT_EQ(buffer[481], 0);
    EXPECT_EQ(buffer[482], 16);
    EXPECT_EQ(buffer[510], 16);
    EXPECT_EQ(buffer[511], 0);
    for (int i = kAccumulator; i < kAccumulator + 8; ++i) {
        EXPECT_EQ(buffer[i], kGuard) << i;
    }
    EXPECT_EQ(BitsUsed(), 16 * (6 + 16 * 8) - 15);  // bands 1 to 15 have no state bit
}

TEST_F(Decode93, AllStride2EmptyBandsInASummingStateStayInsideTheAccumulator) {
    // Band 0 decoded in state 1 with constant 3, bands 1 to 15 empty: each continues the run,
    // the last of them up to position 510 (512 dropped).
    BitWriter bits;
    PutType0Band(bits, 0, 3, {3});
    for (int b = 1; b < 16; ++b) {
        if (b == 1) {
            PutType0Band(bits, -1, 0, {});
        } else {
            bits.Put(1, 1);  // empty again
        }
    }
    Load(std::vector<uint8_t>(16, kStride2), bits);
    Decode();
    EXPECT_EQ(buffer[510], 3);
    EXPECT_EQ(buffer[511], 0);
    for (int i = kAccumulator; i < kAccumulator + 8; ++i) {
        EXPECT_EQ(buffer[i], kGuard) << i;
    }
}

TEST_F(Decode93, EmptyBandInPlainStateResetsThePredictor) {
    // Band 0 plain with values ending 10, 12; band 1 empty (nothing added); band 2, empty
    // again bit 0, switches to state 2 with G = 0: the line restarts from v = 0, d = 0.
    BitWriter bits;
    PutType0Band(bits, 1, 7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 12});
    PutType0Band(bits, -1, 0, {});
    bits.Put(0, 1);
    PutType0Band(bits, 0, 0, {});  // state 0 -> 2 (state bit 0), empty
    Load(BandHeader93({0x00, 0x00, 0x00}), bits);
    Decode();
    EXPECT_EQ(Elements(15, 2), (std::vector<int>{10, 12}));
    EXPECT_EQ(Elements(17, 32), std::vector<int>(32, 0));
}

TEST_F(Decode93, SecondOrderEmptyBandContinuesTheLine) {
    // Band 0 plain ends with 10, 12; band 1 switches to state 2 with G = 0: its elements get
    // 14, 16, 18, ...; band 2 (empty again) goes on from v = 12 + 16 * 2 = 44.
    BitWriter bits;
    PutType0Band(bits, 1, 7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 12});
    PutType0Band(bits, 0, 0, {});
    bits.Put(1, 1);
    Load(BandHeader93({0x00, 0x00, 0x00}), bits);
    Decode();
    EXPECT_EQ(Elements(17, 16), Range(14, 16, 2));
    EXPECT_EQ(Elements(33, 16), Range(46, 16, 2));
    EXPECT_EQ(BitsUsed(), 6 + 16 * 8 + 6 + 1);
}

TEST_F(Decode93, RunningSumEmptyBandCarriesTheLowHalf) {
    // State 1 with v = 1 at gain 0x7FFF: decoded elements add 0 each, but an empty band carries
    // the low half of every sum into the next element, so it adds 1 at every second element
    // from the third on: 0, 0, 1, 0, 1, ... (floor((1 + 32767 (j + 1)) / 65536) in all).
    BitWriter bits;
    PutType0Band(bits, 0, 1, {1});
    PutType0Band(bits, -1, 0, {});
    Load(BandHeader93({0x00, 0x00}), bits);
    channel.frameGain = 0x7FFF;
    Decode();
    EXPECT_EQ(Elements(0, 17), std::vector<int>(17, 0));
    const std::vector<int> carried = {0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    EXPECT_EQ(Elements(17, 16), carried);
}

TEST_F(Decode93, RunningSumEmptyBandWithZeroValueChangesNothing) {
    BitWriter bits;
    PutType0Band(bits, 0, 3, {2, -2});  // running sum back to 0
    PutType0Band(bits, -1, 0, {});
    Load(BandHeader93({0x00, 0x00}), bits);
    for (int i = 0; i < kAccumulator; ++i) {
        buffer[i] = static_cast<int16_t>(i);
    }
    Decode();
    EXPECT_EQ(buffer[0], 0 + 2);
    for (int i = 17; i < kAccumulator; ++i) {
        ASSERT_EQ(buffer[i], i) << i;
    }
}

TEST_F(Decode93, EmptyAgainBitSkipsTheNextBandsCodes) {
    // Band 0 empty; band 1: empty-again bit 1, nothing else read; band 2: bit 0, then its own
    // codes. Band 2 stays in state 2 and adds its ramp at positions 33 to 48.
    BitWriter bits;
    PutType0Band(bits, -1, 0, {});
    bits.Put(1, 1);
    bits.Put(0, 1);
    PutType0Band(bits, -1, 3, {1});
    Load(BandHeader93({0x00, 0x00, 0x00}), bits);
    Decode();
    EXPECT_EQ(Elements(0, 33), std::vector<int>(33, 0));
    EXPECT_EQ(Elements(33, 16), Range(1, 16));
    EXPECT_EQ(BitsUsed(), 5 + 1 + 1 + 5 + 16 * 4);
}

TEST_F(Decode93, FirstBandNeverReadsAnEmptyAgainBit) {
    // Frame 1 ends with an empty band; frame 2 begins right after it with band 0's switch bit.
    BitWriter bits;
    PutType0Band(bits, -1, 0, {});
    PutType0Band(bits, 1, 7, Range(1, 16));
    Load(BandHeader93({0x00}), bits);
    Decode();
    EXPECT_EQ(BitsUsed(), 5);
    Decode();
    EXPECT_EQ(BitsUsed(), 5 + 6 + 16 * 8);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(Elements(2, 15), Range(2, 15));
}

TEST_F(Decode93, Type1Band0HasFifteenElementsOrEightWithStride2) {
    {
        BitWriter bits;
        PutAllocationDelta93(bits, 4);  // band 0: 4-bit values, 15 of them
        for (int j = 0; j < 15; ++j) {
            bits.PutSigned(j < 7 ? j + 1 : 0, 4);
        }
        PutAllocationDelta93(bits, 7);  // band 1 from position 16
        for (int j = 0; j < 16; ++j) {
            bits.PutSigned(20 + j, 7);
        }
        Load(BandHeader93({kType1, 0x00}), bits);
        Decode();
        EXPECT_EQ(buffer[0], 1);
        EXPECT_EQ(Elements(2, 6), Range(2, 6));
        EXPECT_EQ(Elements(16, 16), Range(20, 16));
        EXPECT_EQ(buffer[32], 0);
        EXPECT_EQ(channel.bandState[0], 4);
        EXPECT_EQ(channel.bandState[1], 7);
    }
    {
        BitWriter bits;
        PutAllocationDelta93(bits, 5);  // band 0, stride 2: positions 1, 3, ..., 15
        for (int j = 0; j < 8; ++j) {
            bits.PutSigned(j + 1, 5);
        }
        PutAllocationDelta93(bits, 7);  // band 1 from position 17
        for (int j = 0; j < 16; ++j) {
            bits.PutSigned(20 + j, 7);
        }
        Load(BandHeader93({kType1 | kStride2, 0x00}), bits);
        Decode();
        EXPECT_EQ(buffer[0], 1);
        for (int j = 1; j < 8; ++j) {
            EXPECT_EQ(buffer[1 + 2 * j], 1 + j) << j;
            EXPECT_EQ(buffer[2 * j], 0) << j;
        }
        EXPECT_EQ(buffer[16], 0);
        EXPECT_EQ(Elements(17, 16), Range(20, 16));
    }
}

TEST_F(Decode93, Type1Stride2EmptyBandAdvancesByEightInPlainState) {
    // Band 0 (stride 2) keeps bit count 0: empty, advance 8; band 1 begins at position 9.
    BitWriter bits;
    PutAllocationDelta93(bits, 0);
    bits.Put(0, 1);  // not empty again
    PutAllocationDelta93(bits, 3);
    for (int j = 0; j < 16; ++j) {
        bits.PutSigned(1 + (j % 3), 3);
    }
    Load(BandHeader93({kType1 | kStride2, 0x00}), bits);
    Decode();
    EXPECT_EQ(Elements(0, 9), std::vector<int>(9, 0));
    EXPECT_EQ(buffer[9], 1);
    EXPECT_EQ(buffer[10], 2);
    EXPECT_EQ(buffer[24], 1);
    EXPECT_EQ(buffer[25], 0);
}

TEST_F(Decode93, Type1Stride2EmptyBandInSummingStateAdvancesBySixteen) {
    // Band 0 (stride 1) toggles to state 1 with 3-bit values 2, 0, ...: a constant 2. Band 1
    // (stride 2) keeps bit count 0: an empty run of 2 at positions 16, 18, ..., 30, where the
    // carried low halves make the adds floor((2 + 131070 (j + 1)) / 65536) in all: 2, 1, 2, ...
    // (each element alone would add 2). Band 2 begins at position 32.
    BitWriter bits;
    PutAllocationDelta93(bits, 3, true);
    for (int j = 0; j < 15; ++j) {
        bits.PutSigned(j == 0 ? 2 : 0, 3);
    }
    PutAllocationDelta93(bits, 0);
    bits.Put(0, 1);
    PutAllocationDelta93(bits, 2);
    for (int j = 0; j < 16; ++j) {
        bits.PutSigned(j == 0 ? 1 : 0, 2);
    }
    Load(BandHeader93({kType1, kType1 | kStride2, 0x00}), bits);
    Decode();
    EXPECT_EQ(Elements(2, 14), std::vector<int>(14, 2));
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(buffer[16 + 2 * j], j == 1 ? 1 : 2) << j;
        EXPECT_EQ(buffer[17 + 2 * j], 0) << j;
    }
    EXPECT_EQ(Elements(32, 16), std::vector<int>(16, 3));  // running sum: 2 + 1
}

TEST_F(Decode93, Type1AllocationCodesChangeTheBandStateAcrossFrames) {
    // Frame 1: band 0 up by 2 (code 01011). Frame 2: code 1 keeps 2; frame 3: code 00 lowers it
    // to 1; frame 4: code 01000 keeps it and toggles the predictor to a running sum; frame 5:
    // down by 1 (code 00) to 0, an empty band.
    BitWriter bits;
    bits.Put(0b01011, 5);
    for (int j = 0; j < 15; ++j)
        bits.PutSigned(1, 2);
    bits.Put(0b1, 1);
    for (int j = 0; j < 15; ++j)
        bits.PutSigned(-1, 2);
    bits.Put(0b00, 2);
    for (int j = 0; j < 15; ++j)
        bits.PutSigned(-1, 1);
    bits.Put(0b01000, 5);
    for (int j = 0; j < 15; ++j)
        bits.PutSigned(j == 0 ? -1 : 0, 1);
    bits.Put(0b00, 2);
    Load(BandHeader93({kType1}), bits);
    channel.frameGain = 0x8000;  // scale 1, gain 1/2: v adds floor(v / 2) for v >= 0

    const int expectedState[] = {2, 2, 1, 1, 0};
    const int64_t expectedBits[] = {5 + 30, 35 + 1 + 30, 66 + 2 + 15, 83 + 5 + 15, 103 + 2};
    for (int frame = 0; frame < 5; ++frame) {
        std::fill(buffer, buffer + kAccumulator, int16_t{0});
        Decode();
        EXPECT_EQ(channel.bandState[0], expectedState[frame]) << frame;
        EXPECT_EQ(BitsUsed(), expectedBits[frame]) << frame;
    }
}

TEST_F(Decode93, Type1ToggleMakesARunningSum) {
    // With the toggle the values -1, 0, 0, ... sum to a constant -1; at gain 0xFFFF a v of -1
    // adds 0, so a value of 2 at the start gives a constant 2 instead.
    BitWriter bits;
    bits.Put(0b01000, 5);  // change 0, toggle to state 1 (band state stays 0: empty)
    bits.Put(0, 1);        // not empty again
    PutAllocationDelta93(bits, 3, false);
    for (int j = 0; j < 16; ++j)
        bits.PutSigned(j == 0 ? 2 : 0, 3);
    Load(BandHeader93({kType1, 0x00}), bits);
    Decode();
    EXPECT_EQ(Elements(0, 16), std::vector<int>(16, 0));
    EXPECT_EQ(Elements(16, 16), std::vector<int>(16, 2));
}

TEST_F(Decode93, EmptyAgainBandLeavesType1BandStateAlone) {
    BitWriter bits;
    PutAllocationDelta93(bits, 0);  // band 0: state 0, empty
    bits.Put(1, 1);                 // band 1 empty again: no allocation code
    bits.Put(0, 1);                 // band 2 reads its code
    PutAllocationDelta93(bits, -5);
    for (int j = 0; j < 16; ++j)
        bits.PutSigned(1, 2);
    Load(BandHeader93({kType1, kType1, 0x00}), bits);
    channel.bandState[1] = 9;
    channel.bandState[2] = 7;
    Decode();
    EXPECT_EQ(channel.bandState[1], 9);
    EXPECT_EQ(channel.bandState[2], 2);
    EXPECT_EQ(Elements(32, 16), std::vector<int>(16, 1));  // bands 0 and 1 advance 15 and 16
}

TEST_F(Decode93, Type1BitCountAbove24StopsTheStreamAndAddsNothingMore) {
    // Band 0 decodes; band 1's count reaches 25 (from 20): the stop request is raised, nothing
    // is read after its allocation code and neither it nor band 2 adds anything.
    struct Case {
        uint16_t before;
        int delta;
        uint16_t after;
    };
    for (const Case& c : {Case{20, 5, 25}, Case{0, -1, 0xFFFF}}) {
        BitWriter bits;
        PutAllocationDelta93(bits, 2);
        for (int j = 0; j < 15; ++j)
            bits.PutSigned(1, 2);
        PutAllocationDelta93(bits, c.delta);
        const int64_t used = static_cast<int64_t>(bits.BitCount());
        bits.Put(0xFFFFFFFF, 32);
        Load(BandHeader93({kType1, 0x00, 0x00}), bits);
        channel.bandState[1] = c.before;
        buffer[16] = 77;
        Decode();
        EXPECT_EQ(channel.stopRequest, 1) << c.delta;
        EXPECT_EQ(channel.bandState[1], c.after) << c.delta;
        EXPECT_EQ(BitsUsed(), used) << c.delta;
        EXPECT_EQ(buffer[0], 1) << c.delta;  // band 0's fold still happens
        EXPECT_EQ(Elements(2, 14), std::vector<int>(14, 1)) << c.delta;
        EXPECT_EQ(buffer[16], 77) << c.delta;
        EXPECT_EQ(Elements(17, 40), std::vector<int>(40, 0)) << c.delta;
    }
}

TEST_F(Decode93, Type1BitCountOf24IsStillRead) {
    BitWriter bits;
    PutAllocationDelta93(bits, 4);
    bits.PutSigned(5000000, 24);
    for (int j = 1; j < 15; ++j)
        bits.PutSigned(0, 24);
    Load(BandHeader93({kType1}), bits);
    channel.bandState[0] = 20;
    Decode();
    EXPECT_EQ(channel.stopRequest, 0);
    EXPECT_EQ(channel.bandState[0], 24);
    EXPECT_EQ(buffer[0], static_cast<int16_t>(5000000 & 0xFFFF));  // the low 16 bits count
}

TEST_F(Decode93, BandScaleAndGainScaleTheValues) {
    // Scale index 0x24 (bits 6 and 7 ignored for the scale): 32768 >> (15 - 9) = 512. A value
    // of 3 becomes 1536; at gain 0x7FFF it adds floor((1536 + 32767 * 1536) / 65536) = 768.
    BitWriter bits;
    PutType0Band(bits, 1, 3, {0, 3, -3});
    Load(BandHeader93({0x24}), bits);
    channel.frameGain = 0x7FFF;
    Decode();
    EXPECT_EQ(buffer[2], 768);
    EXPECT_EQ(buffer[3], -767);
}

TEST_F(Decode93, DecodeAllocationDeltaReadsOneCode) {
    const struct {
        uint32_t code;
        int length;
        int delta;
        bool toggles;
    } codes[] = {{0b1, 1, 0, false},     {0b00, 2, -1, false},    {0b011, 3, 1, false},
                 {0b01000, 5, 0, true},  {0b01010, 5, -2, false}, {0b01011, 5, 2, false},
                 {0b010010, 6, -1, true}};
    for (const auto& c : codes) {
        BitWriter bits;
        bits.Put(c.code, c.length);
        Load(BandHeader93({kType1}), bits);
        for (int start : {0, 1}) {
            channel.currentFrame = channel.firstFrame;
            channel.bitBuffer = 0;
            channel.bitCount = 0;
            int state = start;
            EXPECT_EQ(decoder.DecodeAllocationDelta(channel, state), c.delta) << c.code;
            EXPECT_EQ(state, c.toggles ? 1 - start : start) << c.code;
            EXPECT_EQ(BitsUsed(), c.length) << c.code;
        }
    }
}

TEST_F(Decode93, HeaderOrFramesPastTheEndOfTheChipReadAsEndAndZeros) {
    // A header cut short by the end of the chip ends the band list there; frame bytes past the
    // end read as zeros.
    BitWriter none;
    Load(BandHeader93({0x00, 0x00}), none);
    engine.chips[0].size = 2 + 1;  // only header byte 0 lies inside the chip
    channel.currentFrame = ROMPointer{0, rom.data() + 3};
    Decode();
    EXPECT_EQ(Elements(0, 40), std::vector<int>(40, 0));
    EXPECT_EQ(channel.currentFrame.data, rom.data() + 3);

    channel.streamHeader = ROMPointer{};
    channel.currentFrame = ROMPointer{};
    Decode();
    EXPECT_EQ(Elements(0, 40), std::vector<int>(40, 0));
}

}  // namespace
