/*
 * Checks that a freshly constructed test decoder, built over a recording host, starts with its
 * host pointer set, a master volume of 103, no catalog, tracks, output buffer or queued data-port
 * bytes, and a boot-tone generator at rest with polarity -1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/DCSDecoder.h"
#include "support/TestDecoder.h"
#include "support/TestHost.h"

namespace {

TEST(CoreDecoderTest, NewDecoderHasItsInitialState) {
    TestHost host;
    TestDecoder decoder(&host);
    EXPECT_EQ(decoder.host, &host);
    EXPECT_EQ(decoder.masterVolume, 103);
    // Eight chip entries are checked, and each must be zeroed, with no data pointer and no
    // placeholder mark.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(decoder.chips[i].slot, 0);
        EXPECT_EQ(decoder.chips[i].data, nullptr);
        EXPECT_EQ(decoder.chips[i].size, 0u);
        EXPECT_EQ(decoder.chips[i].mask, 0u);
        EXPECT_FALSE(decoder.chips[i].placeholder);
    }
    EXPECT_EQ(decoder.catalogOffset, 0);
    EXPECT_EQ(decoder.trackCount, 0);
    EXPECT_EQ(decoder.trackIndex, nullptr);
    EXPECT_EQ(decoder.indirectTableDirectory, nullptr);
    EXPECT_EQ(decoder.placeholderChip, nullptr);
    EXPECT_EQ(decoder.hardwareType, 0);
    EXPECT_EQ(decoder.osVersionIndex, 0);
    EXPECT_EQ(decoder.osVersionNumber, 0);
    EXPECT_EQ(decoder.gameId, 0);
    EXPECT_EQ(decoder.runState, 0);
    EXPECT_TRUE(decoder.errorMessage.empty());
    EXPECT_EQ(decoder.samplePosition, 0);
    EXPECT_EQ(decoder.bootTonesLeft, 0);
    EXPECT_FALSE(decoder.skipBootTones);
    EXPECT_TRUE(decoder.dataPortQueue.empty());
    EXPECT_EQ(decoder.lastDataPortByte, 0);
    EXPECT_EQ(decoder.outputBuffer, nullptr);
    EXPECT_EQ(decoder.outputBufferBytes, 0);
    EXPECT_EQ(decoder.outputStride, 0);
    EXPECT_EQ(decoder.bongGenerator.decayCounter, 0);
    EXPECT_EQ(decoder.bongGenerator.halfPeriodCounter, 0);
    EXPECT_EQ(decoder.bongGenerator.amplitude, 0);
    EXPECT_EQ(decoder.bongGenerator.polarity, -1);
    // Construction calls nothing, not even the host.
    EXPECT_TRUE(host.events.empty());
    // A count of zero shows that construction did not run initialization.
    EXPECT_EQ(decoder.initializeCalls, 0);
}

}  // namespace
