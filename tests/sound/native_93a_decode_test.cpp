#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "native/decoders/93/DecoderImpl93.h"
#include "native/decoders/93a/DecoderImpl93a.h"
#include "native/engine/DCSDecoderNative.h"
#include "support/StreamWriter93.h"
#include "support/TestHost.h"

using namespace testsupport;

namespace {

// One channel of a version-1.0a stream in chip slot 0, decoded frame by frame.
class Decode93a : public ::testing::Test {
protected:
    // A vector-quantised stream: one header byte.
    void LoadVq(uint8_t header0, const BitWriter& frames) { Load({header0}, frames); }

    void Load(const std::vector<uint8_t>& header, const BitWriter& frames) {
        rom = Stream93(1, header, frames);
        engine.chips[0].data = rom.data();
        engine.chips[0].size = rom.size();
        engine.chips[0].mask = 0x1FFFFF;
        channel = ChannelState{};
        channel.streamHeader = ROMPointer{0, rom.data() + 2};
        frameStart = rom.data() + 2 + header.size();
        channel.firstFrame = channel.currentFrame = ROMPointer{0, frameStart};
        channel.frameGain = 0x7FFF;
        std::fill(std::begin(accumulator), std::end(accumulator), int16_t{0});
    }

    void Decode() { decoder.DecodeFrame(channel, accumulator); }

    int64_t BitsUsed() const {
        return (channel.currentFrame.data - frameStart) * 8 - channel.bitCount;
    }

    std::vector<int> Elements(int from, int count) const {
        return std::vector<int>(accumulator + from, accumulator + from + count);
    }

    std::vector<uint8_t> rom;
    const uint8_t* frameStart = nullptr;
    TestHost host;
    DCSDecoderNative engine{&host};
    DCSDecoderNative::DecoderImpl93a decoder{&engine};
    ChannelState channel;
    int16_t accumulator[512];
};

TEST_F(Decode93a, BandFormatStreamsDecodeAsVersion10b) {
    // Bit 7 of header byte 0 clear: the band format, fold of element 1 included.
    BitWriter bits;
    bits.Put(0b11, 2);  // switch to state 0
    bits.Put(7, 4);
    for (int j = 0; j < 16; ++j)
        bits.PutSigned(10 * (j + 1), 8);
    bits.Put(0b0, 1);  // band 1: stay in state 0
    bits.Put(0, 4);    // empty
    const std::vector<uint8_t> header = BandHeader93({0x02, 0x00});
    Load(header, bits);
    Decode();
    const std::vector<int16_t> got(std::begin(accumulator), std::end(accumulator));
    const int64_t used = BitsUsed();

    Load(header, bits);
    DCSDecoderNative::DecoderImpl93 plain(&engine);
    plain.DecodeFrame(channel, accumulator);
    EXPECT_EQ(got, std::vector<int16_t>(std::begin(accumulator), std::end(accumulator)));
    EXPECT_EQ(used, BitsUsed());
    EXPECT_NE(accumulator[0], 0);
    EXPECT_EQ(accumulator[1], 0);
}

TEST_F(Decode93a, NoBandsReadsNothing) {
    BitWriter bits;
    bits.Put(0xFFFFFFFF, 32);
    LoadVq(0x80, bits);
    Decode();
    EXPECT_EQ(BitsUsed(), 0);
    EXPECT_EQ(channel.currentFrame.data, frameStart);
    EXPECT_EQ(Elements(0, 256), std::vector<int>(256, 0));
}

TEST_F(Decode93a, EndCodeStopsTheFrameAtOnce) {
    // t = 0: code 0010 ends the frame after 4 bits; the next frame begins at bit 4.
    BitWriter bits;
    PutBandCode93a(bits, 0, kEndOfFrame93a);
    PutBandCode93a(bits, 0, 1);
    PutExponentChange93a(bits, 1);
    bits.Put(0, 1);
    bits.Put(0, 1);
    LoadVq(VqHeader93a(0, 5), bits);
    Decode();
    EXPECT_EQ(BitsUsed(), 4);
    EXPECT_EQ(Elements(0, 256), std::vector<int>(256, 0));
    Decode();  // band 0 from the bits after the end code, then zeros: skip codes
    EXPECT_EQ(accumulator[0], 21);
}

TEST_F(Decode93a, FirstBandScaleFromExponentAndGain) {
    // n = 1, exponent code 01 (d = 1): r = 1 + 26 + 2 - 1 = 28, m = 32768 << 7 >> 16 = 64,
    // scale = (64 * 2 * 0x7FFF) >> 16 = 63; e becomes 26, so band 1 with the same codes gets the
    // same scale. Pair (10923, 0) adds (2 * 10923 * 63 + 0x8000) >> 16 = 21, (-10923, 0) -21.
    BitWriter bits;
    for (int band = 0; band < 2; ++band) {
        PutBandCode93a(bits, 0, 1);
        PutExponentChange93a(bits, 1);
        bits.Put(0, 1);
        bits.Put(1, 1);
    }
    LoadVq(VqHeader93a(0, 2), bits);
    Decode();
    EXPECT_EQ(Elements(0, 8), (std::vector<int>{21, 0, -21, 0, 21, 0, -21, 0}));
    EXPECT_EQ(BitsUsed(), 2 * (3 + 2 + 2));
}

TEST_F(Decode93a, SkippedBandKeepsTheExponentAndThePositions) {
    // Band 0 skipped (000, no exponent); band 1 at position 4 with d = 1 against the unchanged
    // e = 26 gives the same scale 63.
    BitWriter bits;
    PutBandCode93a(bits, 0, kSkipBand93a);
    PutBandCode93a(bits, 0, 1);
    PutExponentChange93a(bits, 1);
    bits.Put(0, 1);
    bits.Put(0, 1);
    LoadVq(VqHeader93a(0, 2), bits);
    Decode();
    EXPECT_EQ(Elements(0, 8), (std::vector<int>{0, 0, 0, 0, 21, 0, 21, 0}));
    EXPECT_EQ(BitsUsed(), 3 + 3 + 2 + 2);
}

TEST_F(Decode93a, ExponentCarriesFromBandToBand) {
    // Band 0: n = 2, d = 0: r = 0 + 26 + 4 - 1 = 29, e = 25. Band 1: n = 2, d = 2: r = 2 + 25 + 3
    // = 30, m = 46341 << 7 >> 16 = 90, scale = (90 * 2 * 0x7FFF) >> 16 = 89; pair (10924, 10924)
    // adds (2 * 10924 * 89 + 0x8000) >> 16 = 30 to each element.
    BitWriter bits;
    PutBandCode93a(bits, 0, 2);
    PutExponentChange93a(bits, 0);
    bits.Put(0, 2);
    bits.Put(0, 2);
    PutBandCode93a(bits, 0, 2);
    PutExponentChange93a(bits, 2);
    bits.Put(2, 2);
    bits.Put(3, 2);
    LoadVq(VqHeader93a(0, 2), bits);
    Decode();
    // Band 0 at r = 29: m = 38968 << 7 >> 16 = 76, scale 75: -10924 gives -25.
    EXPECT_EQ(Elements(0, 4), (std::vector<int>{-25, -25, -25, -25}));
    EXPECT_EQ(Elements(4, 4), (std::vector<int>{30, 30, -30, 30}));
}

TEST_F(Decode93a, LargeExponentIsReducedOnce) {
    // Sub-table 3: n = 9 (code 0101), d = 53: r = 53 + 26 + 17 = 96, reduced once to 42:
    // m = 46341 << 10 >> 16 = 724, scale = (724 * 2 * 0x7FFF) >> 16 = 723, and e becomes 24.
    // The codebook of 9 bits: index 0 is (-5636, -16933), index 511 is (14646, 24651).
    BitWriter bits;
    PutBandCode93a(bits, 3, 9);
    PutExponentChange93a(bits, 53);
    bits.Put(0, 9);
    bits.Put(511, 9);
    // Band 1: n = 1, d = 19: r = 19 + 24 + 1 = 44 (m = 32768 << 11 >> 16 = 1024, scale 1023).
    PutBandCode93a(bits, 3, 1);
    PutExponentChange93a(bits, 19);
    bits.Put(0, 1);
    bits.Put(0, 1);
    LoadVq(VqHeader93a(3, 2), bits);
    Decode();
    // (2 * c * 723 + 0x8000) >> 16 for c = -5636, -16933, 14646, 24651.
    EXPECT_EQ(Elements(0, 4), (std::vector<int>{-124, -374, 323, 544}));
    // (2 * 10923 * 1023 + 0x8000) >> 16 = 341.
    EXPECT_EQ(Elements(4, 4), (std::vector<int>{341, 0, 341, 0}));
}

TEST_F(Decode93a, RoundingTieAppliesToTheSumWithTheElement) {
    // gain 0x8000 makes scale = m; n = 2 and d = 23 give r = 52, m = 32768 << 13 >> 16 = 4096.
    // Pair (10924, -10924): p = +-44744704 has 0x4000 in bits 0 to 14 (a tie); the rounded
    // products are 1366 and -1365. Old value 1: 1 + 1366 = 1367 becomes even, 1366. Old value
    // 0: -1365 becomes -1366.
    BitWriter bits;
    PutBandCode93a(bits, 0, 2);
    PutExponentChange93a(bits, 23);
    bits.Put(1, 2);
    bits.Put(1, 2);
    LoadVq(VqHeader93a(0, 1), bits);
    channel.frameGain = 0x8000;
    accumulator[0] = 1;
    accumulator[2] = 2;
    accumulator[3] = -1;
    Decode();
    EXPECT_EQ(Elements(0, 4), (std::vector<int>{1366, -1366, 1368, -1366}));
}

TEST_F(Decode93a, ElementsWrapWithoutSaturation) {
    // An element at the top of the range wraps when the pair (10923, 0) at scale 63 adds 21.
    BitWriter bits;
    PutBandCode93a(bits, 0, 1);
    PutExponentChange93a(bits, 1);
    bits.Put(0, 1);
    bits.Put(0, 1);
    LoadVq(VqHeader93a(0, 1), bits);
    accumulator[0] = 32767;
    Decode();
    EXPECT_EQ(accumulator[0], static_cast<int16_t>(32767 + 21 - 65536));
}

TEST_F(Decode93a, NegativeExponentGivesNoContribution) {
    // Band 0: n = 9 (sub-table 3), d = 15: r = 15 + 26 + 17 = 58, reduced to 4, e = 4 - 18 = -14.
    // Band 1: n = 1, d = 0: r = -13, a negative exponent: multiplier 0, nothing is added.
    // Band 2: n = 1, d = 53: r = 53 - 15 + 1 = 39, m = 55109 << 9 >> 16 = 430, and at gain
    // 0xFFFF scale = (430 * 2 * 0xFFFF) >> 16 = 859.
    BitWriter bits;
    PutBandCode93a(bits, 3, 9);
    PutExponentChange93a(bits, 15);
    bits.Put(0, 9);
    bits.Put(0, 9);
    PutBandCode93a(bits, 3, 1);
    PutExponentChange93a(bits, 0);
    bits.Put(0, 1);
    bits.Put(0, 1);
    PutBandCode93a(bits, 3, 1);
    PutExponentChange93a(bits, 53);
    bits.Put(0, 1);
    bits.Put(1, 1);
    LoadVq(VqHeader93a(3, 3), bits);
    channel.frameGain = 0xFFFF;
    Decode();
    // Band 0 at scale (1 * 2 * 0xFFFF) >> 16 = 1: (2 * c + 0x8000) >> 16 for (-5636, -16933).
    EXPECT_EQ(Elements(0, 4), (std::vector<int>{0, -1, 0, -1}));
    EXPECT_EQ(Elements(4, 4), (std::vector<int>{0, 0, 0, 0}));
    // (2 * 10923 * 859 + 0x8000) >> 16 = 286.
    EXPECT_EQ(Elements(8, 4), (std::vector<int>{286, 0, -286, 0}));
}

TEST_F(Decode93a, FramesAnnouncingMoreThan18BandsEndAfterBand17) {
    // B = 31: bands 0 to 16 skipped, band 17 (positions 228 to 253) decoded; the frame ends
    // there and the next frame begins with the following bits.
    BitWriter bits;
    for (int band = 0; band < 17; ++band)
        PutBandCode93a(bits, 0, kSkipBand93a);
    PutBandCode93a(bits, 0, 1);
    PutExponentChange93a(bits, 1);
    for (int k = 0; k < 13; ++k)
        bits.Put(0, 1);
    const int64_t frameBits = static_cast<int64_t>(bits.BitCount());
    bits.Put(0xFFFFFFFF, 32);
    LoadVq(VqHeader93a(0, 31), bits);
    Decode();
    EXPECT_EQ(BitsUsed(), frameBits);
    EXPECT_EQ(Elements(0, 228), std::vector<int>(228, 0));
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(accumulator[228 + 2 * k], 21) << k;
        EXPECT_EQ(accumulator[229 + 2 * k], 0) << k;
    }
    EXPECT_EQ(Elements(254, 258), std::vector<int>(258, 0));
}

TEST_F(Decode93a, CodebooksOfFourToNineBitsHaveSilentPairsWhereUnknown) {
    // Sub-table 0 code 11: n = 4. Index 0 is the known first pair (-24822, 2172); index 1 is
    // unknown and (0, 0).
    BitWriter bits;
    PutBandCode93a(bits, 0, 4);
    PutExponentChange93a(bits, 1);  // r = 1 + 26 + 7 = 34, m = 46341 << 8 >> 16 = 181
    bits.Put(0, 4);
    bits.Put(1, 4);
    LoadVq(VqHeader93a(0, 1), bits);
    Decode();
    // scale = (181 * 2 * 0x7FFF) >> 16 = 180.
    EXPECT_EQ(Elements(0, 4), (std::vector<int>{-136, 12, 0, 0}));
}

TEST_F(Decode93a, OneByteHeaderPastTheChipEndFallsBackToNothing) {
    BitWriter bits;
    LoadVq(VqHeader93a(0, 3), bits);
    channel.streamHeader = ROMPointer{};
    channel.currentFrame = ROMPointer{};
    accumulator[0] = 9;
    Decode();
    EXPECT_EQ(accumulator[0], 9);
    EXPECT_EQ(Elements(1, 255), std::vector<int>(255, 0));
}

}  // namespace
