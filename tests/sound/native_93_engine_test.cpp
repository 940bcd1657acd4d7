#include <gtest/gtest.h>

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "native/decoders/93/DecoderImpl93.h"
#include "native/decoders/93a/DecoderImpl93a.h"
#include "native/decoders/94x/DecoderImpl94x.h"
#include "native/engine/DCSDecoderNative.h"
#include "native/transforms/InverseTransform93.h"
#include "support/StreamWriter93.h"
#include "support/TestHost.h"

using namespace testsupport;

namespace {

// The engine booted as romsnd boots it, but for a given operating-system version index, playing
// one stream from the start of a ROM image on channel 0 at level 0.
class Engine93 : public ::testing::Test {
protected:
    void Boot(int version) {
        engine.SetOSVersion(version);
        engine.masterVolume = 255;
        engine.SoftBoot();
    }

    void Play(int version, std::vector<uint8_t> stream) {
        rom = std::move(stream);
        Boot(version);
        engine.chips[0].data = rom.data();
        engine.chips[0].size = rom.size();
        engine.chips[0].mask = 0x1FFFFF;
        engine.StartStream(0, ROMPointer{0, rom.data()}, 0);
    }

    std::vector<int16_t> Render() {
        engine.RenderFrame();
        return std::vector<int16_t>(std::begin(engine.outputFrame), std::end(engine.outputFrame));
    }

    std::vector<uint8_t> rom;
    TestHost host;
    DCSDecoderNative engine{&host};
};

TEST_F(Engine93, InitialiseChoosesTheFrameDecoderByVersionIndex) {
    const struct {
        int version;
        const std::type_info& decoder;
    } cases[] = {{3, typeid(DCSDecoderNative::DecoderImpl93)},
                 {2, typeid(DCSDecoderNative::DecoderImpl93a)},
                 {0, typeid(DCSDecoderNative::DecoderImpl94x)},
                 {1, typeid(DCSDecoderNative::DecoderImpl94x)},
                 {4, typeid(DCSDecoderNative::DecoderImpl94x)},
                 {5, typeid(DCSDecoderNative::DecoderImpl94x)},
                 {6, typeid(DCSDecoderNative::DecoderImpl94x)},
                 {-1, typeid(DCSDecoderNative::DecoderImpl94x)}};
    for (const auto& c : cases) {
        engine.SetOSVersion(c.version);
        ASSERT_TRUE(engine.Initialize());
        ASSERT_NE(engine.decoderImpl, nullptr);
        const DCSDecoderNative::DecoderImpl& installed = *engine.decoderImpl;
        EXPECT_EQ(typeid(installed), c.decoder) << c.version;
    }
}

// A band-format frame whose band 0 puts `value` at position 1 (folded into element 0) in the
// plain state, all other values 0.
void PutDcFrame(BitWriter& bits, int value) {
    bits.Put(0b11, 2);
    bits.Put(15, 4);
    bits.PutSigned(value, 16);
    for (int j = 1; j < 16; ++j)
        bits.PutSigned(0, 16);
}

TEST_F(Engine93, Version10bRendersAConstantFromTheMean) {
    BitWriter bits;
    for (int frame = 0; frame < 3; ++frame)
        PutDcFrame(bits, 3);
    Play(3, Stream93(3, BandHeader93({0x2C}), bits));  // scale 32768 >> 4 = 2048
    std::vector<int16_t> frame;
    for (int i = 0; i < 3; ++i) {
        frame = Render();
        for (int n = 17; n < 240; ++n) {
            ASSERT_EQ(frame[n], frame[16]) << i << " " << n;
        }
        EXPECT_GT(frame[16], 0) << i;
    }
    EXPECT_EQ(engine.channels[0].currentFrame.data, nullptr);  // one pass of three frames
    EXPECT_EQ(engine.channels[0].stopRequest, 0);
}

TEST_F(Engine93, Version10aVectorStreamHasAOneByteHeader) {
    // One band of 3-bit codebook entries: pair 4 (21368, -1307) at elements 0 and 1, pair 5
    // (0, 0) at 2 and 3. With one channel playing, the output is the signed magnitude of the
    // first pair, scaled by the frame's shift.
    BitWriter bits;
    for (int frame = 0; frame < 2; ++frame) {
        PutBandCode93a(bits, 0, 3);
        PutExponentChange93a(bits, 1);
        bits.Put(4, 3);
        bits.Put(5, 3);
    }
    Play(2, Stream93(2, {VqHeader93a(0, 1)}, bits));
    EXPECT_EQ(engine.channels[0].headerLength, 1u);
    EXPECT_EQ(engine.channels[0].firstFrame.data, rom.data() + 3);
    const std::vector<int16_t> frame = Render();
    for (int n = 17; n < 240; ++n) {
        ASSERT_EQ(frame[n], frame[16]) << n;
    }
    EXPECT_GT(frame[16], 0);
    Render();
    EXPECT_EQ(engine.channels[0].currentFrame.data, nullptr);
}

TEST_F(Engine93, Version10aBandStreamKeepsItsSixteenByteHeader) {
    BitWriter bits;
    PutDcFrame(bits, -3);
    Play(2, Stream93(1, BandHeader93({0x2C}), bits));
    EXPECT_EQ(engine.channels[0].headerLength, 16u);
    const std::vector<int16_t> frame = Render();
    for (int n = 17; n < 240; ++n) {
        ASSERT_EQ(frame[n], frame[16]) << n;
    }
    EXPECT_LT(frame[16], 0);
}

TEST_F(Engine93, OverwideType1BandStopsTheStreamAtTheNextFrame) {
    BitWriter bits;
    PutAllocationDelta93(bits, 14);
    for (int j = 0; j < 15; ++j)
        bits.PutSigned(0, 14);
    PutAllocationDelta93(bits, 14);
    Play(3, Stream93(100, BandHeader93({0x80}), bits, 64));
    engine.RenderFrame();  // band 0 count 14: fifteen 14-bit zeros
    EXPECT_EQ(engine.channels[0].stopRequest, 0);
    engine.RenderFrame();  // then 28: the stop request
    EXPECT_EQ(engine.channels[0].stopRequest, 1);
    EXPECT_NE(engine.channels[0].currentFrame.data, nullptr);
    engine.RenderFrame();
    EXPECT_EQ(engine.channels[0].stopRequest, 0);
    EXPECT_EQ(engine.channels[0].currentFrame.data, nullptr);
}

}  // namespace
