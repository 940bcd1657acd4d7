/*
 * Drives the decoder's sample pump through a TestDecoder whose initialisation, data-port
 * processing and renders are scripted and counted, while a TestHost records boot and receive
 * events. The tests expect runState 0 during the silent power-on delay after HardBoot and 1 while
 * boot tones play. They expect 2 while decoding, 3 after giving up on repeated resets, and 4 after
 * a failed Initialize. Each GetNextSample call is expected to advance the delay or tone, or else
 * drain the host byte queue and hand out a frame sample, rendering when the position passes the
 * frame's end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/DCSDecoder.h"
#include "support/TestDecoder.h"
#include "support/TestHost.h"

namespace {

constexpr int kPowerOnCalls = 7812;
constexpr int kToneCalls = 23437;

// Compared exactly with errorMessage after the fourth reset, so the wording, including its double
// space, matters.
const char kSelfResetMessage[] =
    "The decoder performed a self-reset after encountering multiple fatal errors decoding track "
    "data.  This usually indicates that the ROM image is invalid or corrupted.";

class BootTest : public ::testing::Test {
protected:
    // Pulls `count` samples and returns them.
    std::vector<int16_t> Pull(int count) {
        std::vector<int16_t> samples;
        samples.reserve(count);
        for (int i = 0; i < count; ++i) {
            samples.push_back(decoder.GetNextSample());
        }
        return samples;
    }

    // Hard boot and run the silent delay to its end.
    void BootThroughPowerOnDelay() {
        decoder.HardBoot();
        Pull(kPowerOnCalls);
    }

    TestHost host;
    TestDecoder decoder{&host};
};

TEST_F(BootTest, PowerOnDelayIsSilentFor7812CallsThenReportsTheROMStatus) {
    decoder.HardBoot();
    EXPECT_EQ(host.events, std::vector<TestHost::Event>{TestHost::Booting(true)});
    host.events.clear();

    // Calls 1 to 7811 stay silent in state 0 with no host events; the 7812th, just below, ends the
    // delay.
    for (int call = 1; call < kPowerOnCalls; ++call) {
        ASSERT_EQ(decoder.GetNextSample(), 0) << "call " << call;
    }
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(decoder.runState, 0);

    EXPECT_EQ(decoder.GetNextSample(), 0);
    // No U2 image: the ROM check reports status 2.
    const std::vector<TestHost::Event> expected = {TestHost::Booting(false),
                                                   TestHost::Receive(0x79), TestHost::Receive(2)};
    EXPECT_EQ(host.events, expected);
    EXPECT_EQ(decoder.runState, 1);
    // The reported status becomes the number of tones still to play. With no image, the check also
    // sets hardware type 1 and OS version index 1.
    EXPECT_EQ(decoder.bootTonesLeft, 2);
    EXPECT_EQ(decoder.samplePosition, 0);
    EXPECT_EQ(decoder.hardwareType, 1);
    EXPECT_EQ(decoder.osVersionIndex, 1);
    EXPECT_EQ(decoder.osVersionNumber, 0);
}

TEST_F(BootTest, StatusTwoSoundsTwoTonesThenDecodingStarts) {
    BootThroughPowerOnDelay();
    host.events.clear();

    // Both tones: every call returns a tone sample, also the one that starts decoding. The
    // first tone ends on call 23437, which already counts as the second tone's first call.
    for (int call = 1; call <= 2 * kToneCalls; ++call) {
        const int16_t sample = decoder.GetNextSample();
        ASSERT_NE(sample, 0) << "call " << call;
        if (call < 2 * kToneCalls) {
            ASSERT_EQ(decoder.runState, 1) << "call " << call;
            // With 23437 calls per tone, calls 1..23436 see 2 tones left and calls 23437..46873
            // see 1. Call 46874 enters state 2 and runs Initialize once, but no render happens
            // until the next call.
            ASSERT_EQ(decoder.bootTonesLeft, call < kToneCalls ? 2 : 1) << "call " << call;
        }
    }
    EXPECT_EQ(decoder.runState, 2);
    EXPECT_EQ(decoder.initializeCalls, 1);
    EXPECT_EQ(decoder.renderCalls, 0);
    EXPECT_EQ(host.events, std::vector<TestHost::Event>{TestHost::Booting(false)});

    // The next call renders the first frame and returns its first sample.
    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, 0));
    EXPECT_EQ(decoder.renderCalls, 1);
}

TEST_F(BootTest, SecondToneStartsOnTheCallThatEndsTheFirst) {
    BootThroughPowerOnDelay();
    const std::vector<int16_t> tones = Pull(2 * kToneCalls);
    // The first tone's samples 1..23436, then the call that ends it returns the second tone's
    // first sample: full amplitude again, with the polarity the first tone left.
    const int16_t lastOfFirst = tones[kToneCalls - 2];
    const int16_t firstOfSecond = tones[kToneCalls - 1];
    // The first tone has decayed below full amplitude by its last sample, while the second starts
    // again at 0x0FFF.
    EXPECT_LT(std::abs(lastOfFirst), 0x0FFF);
    EXPECT_EQ(std::abs(firstOfSecond), 0x0FFF);
    EXPECT_EQ(decoder.bootTonesLeft, 0);
}

TEST_F(BootTest, FirstToneFollowsTheDecayAndPolarityRules) {
    BootThroughPowerOnDelay();
    const std::vector<int16_t> tone = Pull(162);
    struct Case {
        int sampleNumber;
        int16_t value;
    };
    // Traced with the model below: amplitude starts at 4095, and every 32nd sample it becomes
    // amplitude * 0xFF00 / 65536. That gives 4079 at 32, 4063 at 64, then 4047, 4031 and 4015 at
    // 96, 128 and 160. Polarity starts negative and flips at 81 and again at 162, so sample 162 is
    // -4015.
    const Case cases[] = {{1, -4095},  {31, -4095}, {32, -4079}, {64, -4063},
                          {80, -4063}, {81, 4063},  {162, -4015}};
    for (const Case& c : cases) {
        EXPECT_EQ(tone[c.sampleNumber - 1], c.value) << "sample " << c.sampleNumber;
    }
}

TEST_F(BootTest, BongGeneratorMatchesAnIndependentModel) {
    BongGenerator generator;
    generator.Reset();
    double amplitude = 0x0FFF;
    int polarity = -1;
    for (int step = 1; step <= 3000; ++step) {
        if (step % 32 == 0) {
            // The product is computed in int, so the amplitude stays a whole number after each
            // decay step, as the generator's does.
            amplitude = static_cast<int>(amplitude) * 0xFF00 / 65536;
        }
        if (step % 81 == 0) {
            polarity = -polarity;
        }
        ASSERT_EQ(generator.NextSample(), polarity * static_cast<int>(amplitude)) << step;
    }
}

TEST_F(BootTest, PolarityCarriesAcrossTonesAndBoots) {
    // A polarity left over from earlier is not reset by a boot.
    decoder.bongGenerator.polarity = 1;
    BootThroughPowerOnDelay();
    const std::vector<int16_t> tones = Pull(2 * kToneCalls);
    // A polarity of 1 left in the generator makes the first sample +4095, not the -4095 that Reset
    // gives in the model test.
    EXPECT_EQ(tones.front(), 4095);
    // The second tone starts with the sign the first one ended on.
    EXPECT_EQ(tones[kToneCalls - 1] > 0, tones[kToneCalls - 2] > 0);

    // So does the next boot's first tone.
    const bool lastPositive = tones.back() > 0;
    decoder.HardBoot();
    Pull(kPowerOnCalls);
    // HardBoot does not touch the generator's polarity, so after the next delay the first tone
    // carries on with the sign the previous boot ended on.
    EXPECT_EQ(decoder.GetNextSample(), lastPositive ? 4095 : -4095);
}

TEST_F(BootTest, ZeroStatusSoundsOneTone) {
    BootThroughPowerOnDelay();
    // Pretend the ROM check reported 0 tones.
    decoder.bootTonesLeft = 0;
    const std::vector<int16_t> tone = Pull(kToneCalls);
    EXPECT_EQ(decoder.runState, 2);
    // A status of 0 is treated like 1: one full tone, after which decoding starts and the next
    // call renders frame 1.
    EXPECT_NE(tone.back(), 0);
    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, 0));
}

TEST_F(BootTest, OneToneStatusEntersRunningOnTheLastToneCall) {
    BootThroughPowerOnDelay();
    decoder.bootTonesLeft = 1;
    // The first 23436 calls keep state 1; the 23437th still returns a tone sample and switches to
    // decoding on the same call.
    Pull(kToneCalls - 1);
    EXPECT_EQ(decoder.runState, 1);
    EXPECT_NE(decoder.GetNextSample(), 0);
    EXPECT_EQ(decoder.runState, 2);
}

TEST_F(BootTest, SkipBootTonesStartsDecodingAtTheEndOfTheDelay) {
    decoder.skipBootTones = true;
    decoder.HardBoot();
    host.events.clear();
    Pull(kPowerOnCalls);
    // With tones skipped, the delay's end still reports the ROM status, then sends a second
    // Booting(false) as decoding starts.
    const std::vector<TestHost::Event> expected = {TestHost::Booting(false),
                                                   TestHost::Receive(0x79), TestHost::Receive(2),
                                                   TestHost::Booting(false)};
    EXPECT_EQ(host.events, expected);
    EXPECT_EQ(decoder.runState, 2);
    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, 0));
}

TEST_F(BootTest, HostByteDuringPowerOnDelayStartsDecodingAndIsDropped) {
    decoder.HardBoot();
    Pull(100);
    host.events.clear();
    // A host write during the delay soft-boots at once. The host sees one Booting(false) and no
    // status bytes, and the written byte is never queued.
    decoder.WriteDataPort(0x42);
    EXPECT_EQ(host.events, std::vector<TestHost::Event>{TestHost::Booting(false)});
    EXPECT_TRUE(decoder.dataPortQueue.empty());
    EXPECT_EQ(decoder.runState, 2);
    // The soft boot ran the ROM check, since no hardware type was known.
    EXPECT_EQ(decoder.hardwareType, 1);

    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, 0));
    EXPECT_TRUE(decoder.processedBytes.empty());
    // No report, no tone.
    EXPECT_EQ(host.events, std::vector<TestHost::Event>{TestHost::Booting(false)});
}

TEST_F(BootTest, HostBytesDuringTonesAreQueuedThenDiscardedWhenDecodingStarts) {
    BootThroughPowerOnDelay();
    Pull(10);
    // Bytes written while tones play are queued, but they are dropped when decoding starts instead
    // of being processed.
    decoder.WriteDataPort(0x11);
    decoder.WriteDataPort(0x22);
    EXPECT_EQ(decoder.dataPortQueue.size(), 2u);
    EXPECT_EQ(decoder.runState, 1);
    Pull(2 * kToneCalls - 10);
    EXPECT_EQ(decoder.runState, 2);
    EXPECT_TRUE(decoder.dataPortQueue.empty());
    decoder.GetNextSample();
    EXPECT_TRUE(decoder.processedBytes.empty());
}

TEST_F(BootTest, QueuedBytesAreEachProcessedBeforeTheSample) {
    decoder.SoftBoot();
    decoder.WriteDataPort(0xAB);
    decoder.WriteDataPort(0xCD);
    // Both queued bytes are processed in write order on this call, before the first render; the
    // last one becomes lastDataPortByte.
    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, 0));
    EXPECT_EQ(decoder.processedBytes, (std::vector<uint8_t>{0xAB, 0xCD}));
    EXPECT_EQ(decoder.lastDataPortByte, 0xCD);
    EXPECT_TRUE(decoder.dataPortQueue.empty());
}

TEST_F(BootTest, ReadDataPortOnEmptyQueueRepeatsTheLastByte) {
    decoder.SoftBoot();
    // An empty queue yields the last byte read, starting at 0. ClearDataPortQueue and HardBoot
    // both reset that remembered byte to 0 as well as emptying the queue.
    EXPECT_EQ(decoder.ReadDataPort(), 0);
    decoder.WriteDataPort(7);
    decoder.WriteDataPort(9);
    EXPECT_EQ(decoder.ReadDataPort(), 7);
    EXPECT_EQ(decoder.ReadDataPort(), 9);
    EXPECT_EQ(decoder.ReadDataPort(), 9);
    decoder.WriteDataPort(5);
    decoder.ClearDataPortQueue();
    EXPECT_EQ(decoder.ReadDataPort(), 0);
    decoder.WriteDataPort(3);
    decoder.ReadDataPort();
    decoder.HardBoot();
    EXPECT_EQ(decoder.ReadDataPort(), 0);
}

TEST_F(BootTest, SoftBootRendersEveryFrameAndHandsOutItsSamplesInOrder) {
    decoder.SoftBoot();
    // SoftBoot leaves the position past the 240-sample frame, so the first call renders. Call n
    // then gives sample (n-1) % 240 of frame (n-1) / 240 + 1; for example, call 241 starts frame
    // 2.
    EXPECT_EQ(decoder.samplePosition, 30000);
    for (int call = 1; call <= 240 * 3 + 5; ++call) {
        const int16_t sample = decoder.GetNextSample();
        const int frameNumber = (call - 1) / 240 + 1;
        ASSERT_EQ(sample, TestDecoder::ExpectedSample(frameNumber, (call - 1) % 240))
            << "call " << call;
        ASSERT_EQ(decoder.renderCalls, frameNumber) << "call " << call;
    }
}

TEST(BootStrideTest, StrideStepsThroughTheFrame) {
    TestHost host;
    TestDecoder decoder(&host, 10, 3);  // positions 0, 3, 6, 9
    decoder.SoftBoot();
    const std::vector<int16_t> expected = {
        TestDecoder::ExpectedSample(1, 0), TestDecoder::ExpectedSample(1, 3),
        TestDecoder::ExpectedSample(1, 6), TestDecoder::ExpectedSample(1, 9),
        TestDecoder::ExpectedSample(2, 0), TestDecoder::ExpectedSample(2, 3)};
    for (int16_t value : expected) {
        EXPECT_EQ(decoder.GetNextSample(), value);
    }
    // After position 9, the next step to 12 passes the 10-sample end, so the fifth call renders
    // frame 2: two renders for six samples.
    EXPECT_EQ(decoder.renderCalls, 2);
}

TEST_F(BootTest, SoftBootRunsTheROMCheckOnlyWhileTheHardwareTypeIsUnknown) {
    decoder.hardwareType = 3;
    decoder.osVersionIndex = 5;
    decoder.SoftBoot();
    // A known hardware type skips the ROM check, so neither preset changes and the host gets no
    // status bytes, only the end-of-boot event.
    EXPECT_EQ(decoder.hardwareType, 3);
    EXPECT_EQ(decoder.osVersionIndex, 5);
    EXPECT_EQ(host.events, std::vector<TestHost::Event>{TestHost::Booting(false)});
    EXPECT_EQ(decoder.volumesSet, std::vector<int32_t>{103});

    TestHost otherHost;
    TestDecoder unknown(&otherHost);
    unknown.osVersionIndex = 5;
    unknown.SoftBoot();
    // With the type unknown, the check runs and overwrites the preset osVersionIndex of 5.
    EXPECT_EQ(unknown.hardwareType, 1);
    EXPECT_EQ(unknown.osVersionIndex, 1);
}

TEST_F(BootTest, SoftBootDiscardsBytesWrittenBeforeDecodingStarted) {
    decoder.SoftBoot();
    decoder.WriteDataPort(1);
    decoder.SoftBoot();
    // The second boot drops the byte queued after the first, so nothing reaches processing.
    EXPECT_TRUE(decoder.dataPortQueue.empty());
    decoder.GetNextSample();
    EXPECT_TRUE(decoder.processedBytes.empty());
}

TEST_F(BootTest, InitializeFailureSilencesTheDecoderUntilTheNextBoot) {
    decoder.initializeResult = false;
    decoder.SoftBoot();
    EXPECT_EQ(decoder.runState, 4);
    decoder.WriteDataPort(1);
    for (int16_t sample : Pull(500)) {
        ASSERT_EQ(sample, 0);
    }
    EXPECT_EQ(decoder.renderCalls, 0);
    // The queue is not drained in this state.
    EXPECT_EQ(decoder.dataPortQueue.size(), 1u);
    EXPECT_TRUE(decoder.processedBytes.empty());

    // Only a new boot leaves state 4; once Initialize succeeds, the next call renders frame 1.
    decoder.initializeResult = true;
    decoder.SoftBoot();
    EXPECT_EQ(decoder.runState, 2);
    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, 0));
}

TEST_F(BootTest, RenderIsRetriedUpToFourCallsForOneSample) {
    decoder.SoftBoot();
    // Three resets and then a success: all four renders happen within one GetNextSample, which
    // still returns frame 1's first sample and leaves no error message.
    decoder.resetsToThrow = 3;
    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, 0));
    EXPECT_EQ(decoder.renderCalls, 4);
    EXPECT_EQ(decoder.runState, 2);
    EXPECT_TRUE(decoder.errorMessage.empty());
    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, 1));
}

TEST_F(BootTest, FourthResetGivesUpWithTheSelfResetMessage) {
    decoder.SoftBoot();
    Pull(240);  // one whole frame
    const int32_t position = decoder.samplePosition;
    decoder.resetsToThrow = 4;
    decoder.WriteDataPort(0x55);
    // One earlier render plus four failed ones makes five calls. The fourth reset gives state 3
    // and a silent sample, and the position stays where the whole frame ended. The 0x55 byte was
    // processed before the renders were tried.
    EXPECT_EQ(decoder.GetNextSample(), 0);
    EXPECT_EQ(decoder.renderCalls, 5);
    EXPECT_EQ(decoder.runState, 3);
    EXPECT_EQ(decoder.errorMessage, kSelfResetMessage);
    EXPECT_EQ(decoder.samplePosition, position);
    // The failed renders' changes stay.
    EXPECT_EQ(decoder.frame[0], -1);

    // From now on silence, without calling the decoder kind.
    decoder.WriteDataPort(0x66);
    for (int16_t sample : Pull(1000)) {
        ASSERT_EQ(sample, 0);
    }
    EXPECT_EQ(decoder.renderCalls, 5);
    // In state 3 the queue is no longer drained, so 0x66 stays queued and only 0x55 was ever
    // processed.
    EXPECT_EQ(decoder.processedBytes, std::vector<uint8_t>{0x55});
    EXPECT_EQ(decoder.dataPortQueue.size(), 1u);

    // A later boot recovers; the message stays until the next failure replaces it.
    decoder.SoftBoot();
    EXPECT_EQ(decoder.runState, 2);
    // The test expects frame 2 here, the second render that succeeded.
    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(2, 0));
    EXPECT_EQ(decoder.errorMessage, kSelfResetMessage);
}

TEST_F(BootTest, OtherRenderErrorsPassThroughAndTheNextCallRendersAgain) {
    decoder.SoftBoot();
    decoder.throwOtherError = true;
    // An error other than a reset is not caught: it reaches the caller and the state stays 2. The
    // frame is still due, so the next call renders it and returns frame 1's first sample.
    EXPECT_THROW(decoder.GetNextSample(), std::runtime_error);
    EXPECT_EQ(decoder.runState, 2);
    EXPECT_EQ(decoder.renderCalls, 1);
    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, 0));
    EXPECT_EQ(decoder.renderCalls, 2);
}

TEST_F(BootTest, ProcessDataPortErrorsPassThrough) {
    decoder.SoftBoot();
    decoder.processThrowsLeft = 1;
    decoder.WriteDataPort(1);
    decoder.WriteDataPort(2);
    // The processing error escapes on the first call; by the end both bytes are in processedBytes
    // and rendering has gone ahead, so neither byte is lost.
    EXPECT_THROW(decoder.GetNextSample(), std::runtime_error);
    EXPECT_EQ(decoder.runState, 2);
    EXPECT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, 0));
    EXPECT_EQ(decoder.processedBytes, (std::vector<uint8_t>{1, 2}));
}

TEST_F(BootTest, HardBootRestartsFromAnyState) {
    decoder.SoftBoot();
    decoder.resetsToThrow = 4;
    decoder.GetNextSample();
    ASSERT_EQ(decoder.runState, 3);
    decoder.WriteDataPort(9);
    host.events.clear();

    decoder.HardBoot();
    // HardBoot resets the state, position and queue even from state 3, and announces booting with
    // true; the full delay then ends in the tone state again.
    EXPECT_EQ(decoder.runState, 0);
    EXPECT_EQ(decoder.samplePosition, 0);
    EXPECT_TRUE(decoder.dataPortQueue.empty());
    EXPECT_EQ(host.events, std::vector<TestHost::Event>{TestHost::Booting(true)});
    Pull(kPowerOnCalls);
    EXPECT_EQ(decoder.runState, 1);
}

TEST_F(BootTest, FinishBootOutsideThePowerOnDelayOnlyTellsTheHost) {
    decoder.SoftBoot();
    host.events.clear();
    // While decoding, FinishBoot only sends Booting(false); the state is untouched.
    decoder.FinishBoot();
    EXPECT_EQ(host.events, std::vector<TestHost::Event>{TestHost::Booting(false)});
    EXPECT_EQ(decoder.runState, 2);
}

TEST_F(BootTest, UnknownRunStatesAreSilent) {
    decoder.SoftBoot();
    // A state outside 0-4 gives silence, renders nothing and leaves the queue alone.
    decoder.runState = 77;
    decoder.WriteDataPort(1);
    EXPECT_EQ(decoder.GetNextSample(), 0);
    EXPECT_EQ(decoder.renderCalls, 0);
    EXPECT_EQ(decoder.dataPortQueue.size(), 1u);
}

// Mid-frame, while samples flow from a ready frame, every change of the run state, the host
// byte queue or the output frame takes effect on the very next sample.
TEST(BootPumpTest, ChangesMidFrameTakeEffectOnTheNextSample) {
    // Each case runs after ten samples of frame 1 and is checked on the eleventh call: the sample
    // returned, the render count, the state and the processed bytes.
    struct Case {
        const char* name;
        std::function<void(TestDecoder&)> change;
        int16_t next;  // the sample after the change
        int renderCalls;
        int32_t runState;
        std::vector<uint8_t> processed;
    };
    // Sample index 10 of frame 1 is what the eleventh call returns when nothing disturbs the
    // frame.
    const int16_t eleventh = TestDecoder::ExpectedSample(1, 10);
    const Case cases[] = {
        {"host byte", [](TestDecoder& d) { d.WriteDataPort(0x42); }, eleventh, 1, 2, {0x42}},
        {"queue cleared", [](TestDecoder& d) { d.ClearDataPortQueue(); }, eleventh, 1, 2, {}},
        {"finish boot while running", [](TestDecoder& d) { d.FinishBoot(); }, eleventh, 1, 2, {}},
        {"soft boot", [](TestDecoder& d) { d.SoftBoot(); }, TestDecoder::ExpectedSample(2, 0), 2,
         2, {}},
        {"hard boot", [](TestDecoder& d) { d.HardBoot(); }, 0, 1, 0, {}},
        {"failed initialisation",
         [](TestDecoder& d) {
             d.initializeResult = false;
             d.SoftBoot();
         },
         0, 1, 4, {}},
        // A frame shorter than the position: the next sample renders a new one.
        {"shorter frame",
         [](TestDecoder& d) {
             d.frame.resize(8);
             // Initialize is called directly, outside any boot, and the expected state stays 2.
             d.Initialize();
         },
         TestDecoder::ExpectedSample(2, 0), 2, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        TestDecoder decoder(&host);
        decoder.SoftBoot();
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(decoder.GetNextSample(), TestDecoder::ExpectedSample(1, i));
        }
        c.change(decoder);
        EXPECT_EQ(decoder.GetNextSample(), c.next);
        EXPECT_EQ(decoder.renderCalls, c.renderCalls);
        EXPECT_EQ(decoder.runState, c.runState);
        EXPECT_EQ(decoder.processedBytes, c.processed);
    }
}

}  // namespace
