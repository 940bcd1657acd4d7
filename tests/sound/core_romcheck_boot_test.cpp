/*
 * Boots the decoder on a set whose chip table fails at entry 1, then follows the samples through
 * the power-on wait, the status report to the host and the error tones. HardBoot reports booting
 * at once. The status goes out only on the last silent sample, and rendering starts only after the
 * third tone ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/DCSDecoder.h"
#include "support/ROMSetBuilder.h"
#include "support/TestDecoder.h"
#include "support/TestHost.h"

namespace {

using romtest::ROMSet;
using romtest::ROMSetBuilder;

constexpr int kPowerOnDelaySamples = 7812;
constexpr int kToneSamples = 23437;

// A set whose chip table lists a U3 that is not there with a non-zero checksum: entry 1 is not
// valid, so the check reports status 3.
ROMSet StatusThreeSet() {
    return ROMSetBuilder()
        .CatalogAt(0x3000)
        .Signature("Safe Cracker")
        .Entry({2, 1, 0x5555})
        .Build();
}

TEST(RomCheckBoot, StatusThreeIsReportedAndSoundsThreeTones) {
    const ROMSet set = StatusThreeSet();
    TestHost host;
    TestDecoder decoder(&host);
    set.InstallInto(decoder);
    ASSERT_EQ(decoder.gameId, 21);

    decoder.HardBoot();
    EXPECT_EQ(host.events, (std::vector<TestHost::Event>{TestHost::Booting(true)}));
    // Starting at 1 checks 7811 samples, so the sample read next is the last of the wait and the
    // one that sends the status.
    for (int i = 1; i < kPowerOnDelaySamples; ++i) {
        ASSERT_EQ(decoder.GetNextSample(), 0) << i;
    }
    EXPECT_EQ(host.events.size(), 1u);
    EXPECT_EQ(decoder.GetNextSample(), 0);
    // Booting ends before the report, and the report is two received bytes with the status second.
    EXPECT_EQ(host.events,
              (std::vector<TestHost::Event>{TestHost::Booting(true), TestHost::Booting(false),
                                            TestHost::Receive(0x79), TestHost::Receive(3)}));
    EXPECT_EQ(decoder.hardwareType, 2);
    EXPECT_EQ(decoder.runState, DCSDecoder::kBootTones);

    // Each tone starts at full amplitude, which decays after 32 samples: count the starts.
    int toneStarts = 0;
    bool atFullAmplitude = false;
    int toneSamples = 0;
    while (decoder.runState == DCSDecoder::kBootTones) {
        const int sample = decoder.GetNextSample();
        ++toneSamples;
        ASSERT_NE(sample, 0);
        const bool full = std::abs(sample) == 0x0FFF;
        if (full && !atFullAmplitude) {
            ++toneStarts;
        }
        atFullAmplitude = full;
        // Stops the loop if the run state never leaves the tone phase.
        ASSERT_LE(toneSamples, 3 * kToneSamples);
    }
    EXPECT_EQ(toneSamples, 3 * kToneSamples);
    EXPECT_EQ(toneStarts, 3);
    EXPECT_EQ(decoder.runState, DCSDecoder::kRunning);
    EXPECT_EQ(decoder.renderCalls, 0);
    EXPECT_EQ(host.events.back(), TestHost::Booting(false));

    // The first sample after the tones comes from the renderer, with its first render call.
    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, 0));
    EXPECT_EQ(decoder.renderCalls, 1);
}

}  // namespace
