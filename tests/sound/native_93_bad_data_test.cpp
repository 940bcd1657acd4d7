#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "native/decoders/93a/DecoderImpl93a.h"
#include "native/engine/DCSDecoderNative.h"
#include "support/TestHost.h"

namespace {

// Arbitrary bytes as headers and frames of both 1993 formats: every frame decodes and transforms
// without touching memory outside the stream's chip and the accumulator (the sanitizer build
// checks the reads and the arithmetic), and the engine keeps rendering whole frames.
TEST(BadData93, ArbitraryStreamsStayInsideTheirBuffers) {
    std::mt19937 random(93);
    for (int trial = 0; trial < 300; ++trial) {
        // A short image, so that many streams run off its end.
        std::vector<uint8_t> image(1 + random() % 160);
        for (uint8_t& byte : image) {
            byte = static_cast<uint8_t>(random());
        }
        // Some header shapes that reach the edge cases more often than chance does.
        if (image.size() > 2 && trial % 3 == 0) {
            image[2] = static_cast<uint8_t>((trial % 2 ? 0x80 : 0x00) | (random() % 0x80));
        }
        TestHost host;
        DCSDecoderNative engine(&host);
        engine.SetOSVersion(trial % 2 == 0 ? 2 : 3);
        engine.masterVolume = 255;
        engine.SoftBoot();
        engine.chips[0].data = image.data();
        engine.chips[0].size = image.size();
        engine.chips[0].mask = 0x1FFFFF;
        engine.StartStream(0, ROMPointer{0, image.data()}, static_cast<int>(random() % 256) - 128);

        // The decoder alone on an accumulator followed by guard elements, with odd gains.
        ChannelState channel = engine.channels[0];
        channel.frameGain = static_cast<uint16_t>(random());
        int16_t buffer[512 + 16];
        std::fill(std::begin(buffer), std::end(buffer), int16_t{0x5A5A});
        for (int frame = 0; frame < 8; ++frame) {
            engine.decoderImpl->DecodeFrame(channel, buffer);
            ASSERT_GE(channel.bitCount, 0);
            ASSERT_LE(channel.bitCount, 32);
        }
        for (int i = 512; i < 512 + 16; ++i) {
            ASSERT_EQ(buffer[i], 0x5A5A) << trial;
        }
        std::copy(buffer, buffer + 512, engine.accumulator);
        engine.decoderImpl->InverseTransform(static_cast<int>(random() % 9));

        // And through the engine, stop requests included.
        for (int frame = 0; frame < 12; ++frame) {
            engine.RenderFrame();
        }
    }
}

}  // namespace
