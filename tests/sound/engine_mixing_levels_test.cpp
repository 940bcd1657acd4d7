/*
 * Checks the per-update mixing of DCSDecoderNative: how summed level contributions become a
 * channel's frame gain, how contribution ramps and channel timers advance on each
 * UpdateMixingLevels call, and how NormalizeGains turns the gains of heard channels into one
 * shared shift and rescaled gains. MixingTest drives channel 0 through one contribution slot and
 * clears it after each reading. NormalizeTest adds Play, which marks a channel as heard by
 * pointing its current frame at a dummy byte. Channel state set in one step of a test carries into
 * the next, so the order of checks matters.
 */
#include <gtest/gtest.h>

#include "native/engine/DCSDecoderNative.h"
#include "support/TestHost.h"

namespace {

class MixingTest : public ::testing::Test {
protected:
    // Gives channel 0 the channel level `level` through one contribution, runs the update and
    // returns the resulting gain.
    uint16_t GainForLevel(int level) {
        // Level 128 maps to a zero contribution and each level step is 64 units; level 0 gives
        // -8192 and level 255 gives 8128.
        engine.channels[0].levels[3].value = (level - 128) * 64;
        engine.UpdateMixingLevels();
        // Cleared so that later updates in the same test see only the contributions they set.
        engine.channels[0].levels[3].value = 0;
        return engine.channels[0].frameGain;
    }

    TestHost host;
    DCSDecoderNative engine{&host};
};

TEST_F(MixingTest, LevelToGainTables) {
    const struct {
        int level;
        uint16_t fullLevelGain;   // base 0x7F80
        uint16_t versionTwoGain;  // base 0x7FFF
    } cases[] = {
        {0, 64, 64},       {1, 66, 0},      {64, 366, 0},    {127, 2028, 0},
        {128, 2084, 2092}, {200, 14694, 0}, {254, 63534, 0}, {255, 65280, 65534},
    };
    for (const auto& c : cases) {
        // Set again on every pass because the version-two branch leaves the index at 2.
        engine.osVersionIndex = 5;
        engine.channels[0].fullLevel = 1;
        EXPECT_EQ(GainForLevel(c.level), c.fullLevelGain) << c.level;
        engine.channels[0].fullLevel = 0;
        EXPECT_EQ(GainForLevel(c.level), c.fullLevelGain) << "mix level 0xFF, " << c.level;
        // A zero in versionTwoGain marks a level with no version-two expectation.
        if (c.versionTwoGain != 0) {
            engine.osVersionIndex = 2;
            engine.channels[0].mixLevel = 0x10;  // has no effect under version index 2
            EXPECT_EQ(GainForLevel(c.level), c.versionTwoGain) << c.level;
            // Restores 0xFF so that the next case's fullLevel 0 check sees the same base as a
            // full-level channel.
            engine.channels[0].mixLevel = 0xFF;
        }
    }
    // A full-level channel starts from 0x7F80 also under version index 2.
    engine.osVersionIndex = 2;
    engine.channels[0].fullLevel = 1;
    EXPECT_EQ(GainForLevel(255), 65280);
}

TEST_F(MixingTest, ContributionSumsAreClampedAndShiftedArithmetically) {
    const struct {
        int32_t a;
        int32_t b;
        int level;
    } cases[] = {
        {0, 0, 128},    {-1, 0, 127},      {64, 0, 129},       {8191, 0, 255},
        {8191, 1, 255}, {8191, 8191, 255}, {-8191, 0, 0},      {-8191, -8191, 0},
        {-64, 0, 127},  {-65, 0, 126},     {8000, -8000, 128},
    };
    for (const auto& c : cases) {
        engine.channels[0].fullLevel = 1;
        // The sum of slots 0 and 7 is clamped to ±8191 and shifted right by 6 with floor rounding,
        // then offset by 128: -1 gives 127, -65 gives 126, and 8191 + 1 clamps to 8191, giving
        // 255.
        engine.channels[0].levels[0].value = c.a;
        engine.channels[0].levels[7].value = c.b;
        engine.UpdateMixingLevels();
        const uint16_t got = engine.channels[0].frameGain;
        engine.channels[0].levels[0].value = 0;
        engine.channels[0].levels[7].value = 0;
        EXPECT_EQ(got, GainForLevel(c.level)) << c.a << " + " << c.b;
    }
}

TEST_F(MixingTest, HostMixLevelScalesTheBase) {
    engine.channels[2].mixLevel = 0x80;
    engine.UpdateMixingLevels();
    // base 0x4000 at level 128: 0x4000 attenuated by bits 0 to 6.
    uint32_t x = 0x80 * 128;
    // Level 128 has bits 0 to 6 clear, so all seven multiply-and-shift attenuations apply to the
    // base 0x80 * 128 = 0x4000.
    for (uint32_t f : {31892u, 31039u, 29401u, 26379u, 21235u, 13761u, 5778u}) {
        x = (x * f) >> 15;
    }
    EXPECT_EQ(engine.channels[2].frameGain, 2 * x);
    // Channel 2's mix level leaves channel 0 at the default level-128 gain.
    EXPECT_EQ(engine.channels[0].frameGain, 2084);
}

TEST_F(MixingTest, RampsStepThenLandOnTarget) {
    LevelContribution& l = engine.channels[1].levels[2];
    // Three steps of 2133 from 0: 2133, then 4266, and the last step lands on 6400 exactly rather
    // than 6399; a fourth update finds no steps left.
    l = LevelContribution{0, 6400, 2133, 3};
    std::vector<int32_t> values;
    for (int i = 0; i < 4; ++i) {
        engine.UpdateMixingLevels();
        values.push_back(l.value);
    }
    EXPECT_EQ(values, (std::vector<int32_t>{2133, 4266, 6400, 6400}));
    EXPECT_EQ(l.stepsLeft, 0);

    // An overshooting step stops at the clamp until the last step sets the target.
    l = LevelContribution{8000, 8100, 500, 3};
    // 8000 + 500 = 8500 is clamped to 8191.
    engine.UpdateMixingLevels();
    EXPECT_EQ(l.value, 8191);
    engine.UpdateMixingLevels();
    EXPECT_EQ(l.value, 8191);
    engine.UpdateMixingLevels();
    EXPECT_EQ(l.value, 8100);

    // A step close to the int32 minimum still stops at the lower clamp, -8191.
    l = LevelContribution{-8000, -8191, -2147483647, 2};
    engine.UpdateMixingLevels();
    EXPECT_EQ(l.value, -8191);

    // stepsLeft 1 sets the target at once; no ramp leaves the value alone.
    l = LevelContribution{5, -300, 1000, 1};
    engine.UpdateMixingLevels();
    EXPECT_EQ(l.value, -300);
    l = LevelContribution{5, -300, 1000, 0};
    engine.UpdateMixingLevels();
    EXPECT_EQ(l.value, 5);
}

TEST_F(MixingTest, TimersFireEveryPeriodInChannelOrder) {
    engine.channels[5].timerPeriod = 3;
    engine.channels[5].timerCountdown = 3;
    engine.channels[5].timerByte = 0x55;
    engine.channels[1].timerPeriod = 1;
    engine.channels[1].timerCountdown = 1;
    engine.channels[1].timerByte = 0x11;
    engine.channels[2].timerPeriod = 0;
    engine.channels[2].timerCountdown = 1;
    engine.channels[2].timerByte = 0x22;
    // Channel 1 fires on every update; channel 5 fires on the third. On that update channel 1's
    // event comes first, following channel order.
    for (int i = 0; i < 3; ++i) {
        engine.UpdateMixingLevels();
    }
    const std::vector<TestHost::Event> expected = {TestHost::Receive(0x11), TestHost::Receive(0x11),
                                                   TestHost::Receive(0x11),
                                                   TestHost::Receive(0x55)};
    EXPECT_EQ(host.events, expected);
    // After firing, the countdown is reloaded from the period.
    EXPECT_EQ(engine.channels[5].timerCountdown, 3);
    EXPECT_EQ(engine.channels[2].timerCountdown, 1);  // off: not counted
}

class NormalizeTest : public MixingTest {
protected:
    void Play(int channel, uint16_t gain) {
        // Only the pointer's non-null value is used; the byte's contents never matter.
        engine.channels[channel].currentFrame.data = &byte;
        engine.channels[channel].frameGain = gain;
    }
    uint8_t byte = 0;
};

TEST_F(NormalizeTest, ShiftAndGainsFromTheWeightedSum) {
    engine.SetMasterVolume(255);
    Play(0, 2084);
    // A sum of 2084 takes shift 3, and 2084 << 3 = 16672; (0x7FFE * 16672 * 2) >> 16 gives 16670.
    EXPECT_EQ(engine.NormalizeGains(), 3);
    EXPECT_EQ(engine.channels[0].frameGain, 16670);

    Play(0, 2084);
    Play(1, 2084);
    EXPECT_EQ(engine.NormalizeGains(), 2);
    EXPECT_EQ(engine.channels[0].frameGain, 8335);
    EXPECT_EQ(engine.channels[1].frameGain, 8335);

    // Channel 1 is still marked as heard from the step above; clearing its frame drops it from the
    // sum.
    engine.channels[1].currentFrame.data = nullptr;
    Play(0, 65280);
    EXPECT_EQ(engine.NormalizeGains(), 0);
    EXPECT_EQ(engine.channels[0].frameGain, 65276);
}

TEST_F(NormalizeTest, NothingHeardGivesTheLargestShift) {
    engine.SetMasterVolume(255);
    // With no channel heard, the shift is 8.
    EXPECT_EQ(engine.NormalizeGains(), 8);

    // Volume 0: every gain of a channel that is not at full level becomes 0.
    engine.SetMasterVolume(0);
    Play(3, 65280);
    // At volume 0 the heard channel weighs nothing, so the shift is the same as for silence.
    EXPECT_EQ(engine.NormalizeGains(), 8);
    EXPECT_EQ(engine.channels[3].frameGain, 0);
}

TEST_F(NormalizeTest, FullLevelChannelCountsEvenWhenSilent) {
    engine.SetMasterVolume(255);
    Play(0, 2084);
    engine.channels[6].fullLevel = 1;
    engine.channels[6].frameGain = 65280;
    // Channel 6 has no frame, but being at full level it still enters the sum, which holds the
    // shift at 0. Channel 0 then gets (0x7FFE * 2084 * 2) >> 16 = 2083.
    EXPECT_EQ(engine.NormalizeGains(), 0);
    EXPECT_EQ(engine.channels[0].frameGain, 2083);
    EXPECT_EQ(engine.channels[6].frameGain, (0x7FFEu * 65280u * 2u) >> 16);
}

TEST_F(NormalizeTest, EightLoudChannelsAreNotQuieterThanSeven) {
    engine.SetMasterVolume(255);
    for (int k = 0; k < 7; ++k) {
        Play(k, 65280);
    }
    EXPECT_EQ(engine.NormalizeGains(), 0);
    EXPECT_EQ(engine.channels[0].frameGain, 65276);
    for (int k = 0; k < 8; ++k) {
        Play(k, 65280);
    }
    EXPECT_EQ(engine.NormalizeGains(), 0);
    // The shift floors at 0, so an eighth channel does not lower any gain; each stays (0x7FFE *
    // 65280 * 2) >> 16 = 65276.
    for (const ChannelState& ch : engine.channels) {
        EXPECT_EQ(ch.frameGain, 65276);
    }
    // Eight channels at full level: the largest sum there is.
    for (ChannelState& ch : engine.channels) {
        ch.fullLevel = 1;
        ch.frameGain = 65535;
    }
    EXPECT_EQ(engine.NormalizeGains(), 0);
    // (0x7FFE * 65535 * 2) >> 16 = 65531.
    EXPECT_EQ(engine.channels[7].frameGain, (0x7FFEu * 65535u * 2u) >> 16);
}

}  // namespace
