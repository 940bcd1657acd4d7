#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "native/decoders/94x/DecoderImpl94x.h"
#include "native/engine/DCSDecoderNative.h"
#include "support/RomsndBoot.h"
#include "support/StreamWriter94x.h"
#include "support/TestHost.h"

using namespace testsupport;

namespace {

// The engine set up as romsnd sets it up (version index 5, volume 255), with the real frame
// decoder, playing one stream from the start of a ROM image on channel 0 at level 0.
class Engine94x : public ::testing::Test {
protected:
    void Play(std::vector<uint8_t> stream) {
        rom = std::move(stream);
        BootAsRomsnd(engine, rom);
        engine.StartStream(0, ROMPointer{0, rom.data()}, 0);
    }

    std::array<int16_t, 240> Render() {
        engine.RenderFrame();
        std::array<int16_t, 240> frame;
        std::copy(std::begin(engine.outputFrame), std::end(engine.outputFrame), frame.begin());
        return frame;
    }

    std::vector<uint8_t> rom;
    TestHost host;
    DCSDecoderNative engine{&host};
};

TEST_F(Engine94x, InitialisationInstallsThe94xDecoder) {
    Play(DcStream94x(1, 0));
    ASSERT_NE(engine.decoderImpl, nullptr);
    EXPECT_NE(dynamic_cast<DCSDecoderNative::DecoderImpl94x*>(engine.decoderImpl.get()), nullptr);
}

TEST_F(Engine94x, DcStreamRendersConstantFramesLinkedByTheCrossfade) {
    // DC coefficient 20 at scale index 40 (1024): v = 20480 in every frame.
    Play(DcStream94x(4, 20, 40));

    // Frame 1: constructed gain 0x7FFF with master gain 32766 gives shift 0 and gain 32765;
    // element 0 = floor((20480 + 32765 * 20480) / 65536) = 10239, and every sample is -10239.
    const auto first = Render();
    const int16_t rampIn[16] = {-99,   -576,  -1325,  -2314,  -3517,  -4882,  -6316,  -7692,
                                -8873, -9757, -10309, -10561, -10590, -10491, -10353, -10254};
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(first[n], rampIn[n]) << n;
    for (int n = 16; n < 240; ++n)
        EXPECT_EQ(first[n], -10239) << n;

    // Frame 2: level-derived gain 2084 gives shift 3 and gain 16670; element 0 = 5209, and
    // the samples are -5209 >> 3 = -652, crossfaded in from -10239.
    const auto second = Render();
    const int16_t crossfade[16] = {-10260, -10390, -10575, -10737, -10784, -10620, -10159, -9363,
                                   -8257,  -6938,  -5538,  -4189,  -2988,  -1993,  -1235,  -752};
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(second[n], crossfade[n]) << n;
    for (int n = 16; n < 240; ++n)
        EXPECT_EQ(second[n], -652) << n;

    Render();
    Render();
    EXPECT_EQ(engine.channels[0].currentFrame.data, nullptr);  // one pass of four frames
    EXPECT_EQ(engine.channels[0].stopRequest, 0);
    const auto after = Render();
    const int16_t rampOut[16] = {-653, -659, -668, -674, -672, -656, -621, -565,
                                 -490, -402, -311, -224, -147, -84,  -37,  -6};
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(after[n], rampOut[n]) << n;
    for (int n = 16; n < 240; ++n)
        EXPECT_EQ(after[n], 0) << n;
}

TEST_F(Engine94x, BadFrameRaisesTheStopRequestAndTheChannelStops) {
    // Band 0 at bit count 1 ends on a two-zeros code with one coefficient left.
    std::array<uint8_t, 16> header;
    header.fill(0x7F);
    header[0] = 40;
    StreamWriter94x writer(header);
    PutAllocationDelta94x(writer.Bits(), 1);
    for (int i = 0; i < 4; ++i)
        PutTwoZeros94x(writer.Bits(), 1);
    Play(writer.Stream(10));
    Render();
    EXPECT_EQ(engine.channels[0].stopRequest, 1);
    Render();
    EXPECT_EQ(engine.channels[0].stopRequest, 0);
    EXPECT_EQ(engine.channels[0].currentFrame.data, nullptr);
}

TEST_F(Engine94x, StreamRunningOffTheImageReadsNothingBeyondIt) {
    // Frames that continue past the end of the image: the reader supplies zero bits, which
    // decode as band-state deltas of -1 until a state leaves its tables and the channel stops;
    // nothing beyond the image is read (the sanitizer build checks) and the position stays in it.
    std::vector<uint8_t> stream = DenseStream94x(2, 7, 0);
    stream[0] = 0;
    stream[1] = 50;  // claims 50 frames
    Play(stream);
    for (int f = 0; f < 50; ++f)
        Render();
    const uint8_t* end = rom.data() + rom.size();
    EXPECT_LE(engine.channels[0].currentFrame.data, end);
}

TEST_F(Engine94x, RandomStreamsStayInsideTheirImage) {
    // Random headers and frame bits in short images, so that frames run off the end, band
    // states leave their tables and stop requests come and go. Nothing may read outside the
    // image (the sanitizer build checks) and every position stays inside it.
    std::mt19937 random(77);
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> image(18 + random() % 300);
        for (uint8_t& byte : image)
            byte = static_cast<uint8_t>(random());
        if (round % 3 == 0)
            image[2] &= 0x7F;  // a type-0 stream now and then
        Play(image);
        engine.channels[0].passesLeft = 0;  // keep playing through every rewind
        for (int f = 0; f < 20; ++f) {
            Render();
            const uint8_t* position = engine.channels[0].currentFrame.data;
            if (position != nullptr) {
                ASSERT_GE(position, rom.data());
                ASSERT_LE(position, rom.data() + rom.size());
            }
            ASSERT_GE(engine.channels[0].bitCount, 0);
            ASSERT_LE(engine.channels[0].bitCount, 32);
        }
    }
}

}  // namespace
