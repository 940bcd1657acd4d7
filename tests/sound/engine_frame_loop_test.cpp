/*
 * Checks the native decoder engine's constructed state, the hardware type SetOSVersion picks, its
 * registry entry, and the per-frame loop driven through EngineFixture's Render and StartStream,
 * with a fake decoder that records each call and the gain shift it was given. The stream tests use
 * PutStream to place a frame count and header in the fixture's ROM image, then check the
 * positions, header bytes and band state the fake saw. The queue tests build a track index of
 * three-byte entries that point at four-byte track headers. They fill commandQueue and check which
 * channels gain a program or a deferred track after one frame.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/DecoderRegistry.h"
#include "native/engine/DCSDecoderNative.h"
#include "support/EngineFixture.h"
#include "support/TestHost.h"

namespace {

// Pins the values a new engine holds before Initialize. No host event may be sent during
// construction.
TEST(EngineConstructionTest, FieldsStartAtTheirDocumentedValues) {
    TestHost host;
    DCSDecoderNative engine(&host);
    EXPECT_EQ(engine.volume, 103);
    EXPECT_EQ(engine.masterGain, 0x0391);
    EXPECT_EQ(engine.versionWord, 0x0106);
    EXPECT_EQ(engine.dataPortState, 0);
    EXPECT_EQ(engine.framesSinceHostByte, 0);
    EXPECT_EQ(engine.decoderImpl, nullptr);
    EXPECT_STREQ(engine.Description(), "Universal native decoder");
    for (const ChannelState& ch : engine.channels) {
        EXPECT_EQ(ch.programPosition.data, nullptr);
        EXPECT_EQ(ch.currentFrame.data, nullptr);
        EXPECT_EQ(ch.headerLength, 16u);
        EXPECT_EQ(ch.ownerTrack, -1);
        EXPECT_EQ(ch.frameGain, 0x7FFF);
        EXPECT_EQ(ch.mixLevel, 0xFF);
        EXPECT_EQ(ch.auxLevel, 127);
        EXPECT_EQ(ch.auxHostLevel, 127u);
        EXPECT_EQ(ch.auxRampFrames, 0xFFFF);
    }
    EXPECT_TRUE(host.events.empty());
}

TEST(EngineConstructionTest, OSVersionSetsHardwareTypeOnlyForKnownIndexes) {
    // Indexes 0 to 5 map to these hardware types in order, and indexes 2, 3 and 4 share type 2.
    const int expected[6] = {0, 1, 2, 2, 2, 3};
    TestHost host;
    DCSDecoderNative engine(&host);
    for (int index = 0; index < 6; ++index) {
        engine.SetOSVersion(index);
        EXPECT_EQ(engine.osVersionIndex, index);
        EXPECT_EQ(engine.hardwareType, expected[index]) << index;
    }
    // Out-of-range indexes are still stored, and hardwareType keeps the 3 that index 5 left.
    for (int index : {6, -1, 1000}) {
        engine.SetOSVersion(index);
        EXPECT_EQ(engine.osVersionIndex, index);
        EXPECT_EQ(engine.hardwareType, 3) << index;
    }
}

TEST(EngineConstructionTest, RegistersAsNativeKind) {
    const DecoderRegistry& registry = GetDecoderRegistry();
    const auto found = registry.find("native");
    ASSERT_NE(found, registry.end());
    EXPECT_STREQ(found->second->description, "Universal native decoder");
    TestHost host;
    // The factory receives the host pointer and unique_ptr owns the result. The dynamic_cast shows
    // that the "native" entry builds this engine class.
    std::unique_ptr<DCSDecoder> decoder(found->second->factory(&host));
    ASSERT_NE(dynamic_cast<DCSDecoderNative*>(decoder.get()), nullptr);
    EXPECT_STREQ(decoder->Description(), found->second->description);
    EXPECT_EQ(decoder->host, &host);
}

using EngineLoopTest = EngineFixture;

TEST_F(EngineLoopTest, InitializeResetsMixersAndParserButKeepsPlayback) {
    // PutStream places a 50-frame stream at 0x100. Playback state set here and by StartStream must
    // survive Initialize.
    const ROMPointer stream = PutStream(0x100, 50);
    engine.StartStream(1, stream, 3);
    engine.channels[2].programPosition = At(0x300);
    engine.channels[1].mixLevel = 5;
    engine.channels[1].stopRequest = 1;
    engine.channels[1].auxLevel = 3;
    engine.channels[1].timerPeriod = 9;
    engine.commandQueue.push_back(77);
    engine.dataPortState = 2;
    engine.framesSinceHostByte = 7;
    engine.masterVolume = 64;
    engine.WriteDataPort(0x12);

    ASSERT_TRUE(engine.Initialize());

    // Initialize replaces the fake with its own decoder implementation, so only engine fields are
    // checked from here on.
    EXPECT_NE(engine.decoderImpl.get(), fake);
    EXPECT_EQ(engine.outputBuffer, engine.outputFrame);
    EXPECT_EQ(engine.outputBufferBytes, 480);
    EXPECT_EQ(engine.outputStride, 1);
    // The stored masterVolume of 64 becomes the live volume, giving gain 870 as in the attenuation
    // table.
    EXPECT_EQ(engine.volume, 64);
    EXPECT_EQ(engine.masterGain, 870);
    EXPECT_TRUE(engine.dataPortQueue.empty());
    EXPECT_EQ(engine.dataPortState, 0);
    // The host-byte counter, command queue, timer period and stream position are not reset, while
    // mix level, stop request and aux level return to their constructed values.
    EXPECT_EQ(engine.framesSinceHostByte, 7);
    EXPECT_EQ(engine.commandQueue.size(), 1u);
    const ChannelState& ch = engine.channels[1];
    EXPECT_EQ(ch.mixLevel, 0xFF);
    EXPECT_EQ(ch.stopRequest, 0);
    EXPECT_EQ(ch.auxLevel, 127);
    EXPECT_EQ(ch.timerPeriod, 9);
    // The first frame lies 18 bytes in, after a 2-byte frame count and the 16-byte header.
    EXPECT_EQ(ch.currentFrame.data, stream.data + 18);
    // This is StartStream's level 3 scaled by 64.
    EXPECT_EQ(ch.levels[1].value, 3 * 64);
    EXPECT_EQ(engine.channels[2].programPosition.data, rom.data() + 0x300);
}

TEST_F(EngineLoopTest, IdleFramesAreSilentAndStillCountAndRunTimers) {
    engine.channels[6].timerPeriod = 2;
    engine.channels[6].timerCountdown = 2;
    engine.channels[6].timerByte = 0x42;
    engine.channels[3].framesSinceEvent = 0xFFFF;
    Render(20);
    EXPECT_TRUE(fake->calls.empty());
    ASSERT_EQ(fake->shifts.size(), 20u);
    EXPECT_EQ(fake->shifts[0], 8);  // nothing heard: the largest shift
    for (int16_t sample : engine.outputFrame) {
        EXPECT_EQ(sample, 0);
    }
    // Each channel counts idle frames, so 0xFFFF plus 20 wraps to 19.
    EXPECT_EQ(engine.channels[0].framesSinceEvent, 20);
    EXPECT_EQ(engine.channels[3].framesSinceEvent, 19);  // wrapped at 16 bits
    // After 20 frames the host-byte counter reads 13, so it stops counting there.
    EXPECT_EQ(engine.framesSinceHostByte, 13);
    // A timer of period 2 fires every second frame and sends its byte to the host, so 20 frames
    // give 10 identical events.
    EXPECT_EQ(host.events, std::vector<TestHost::Event>(10, TestHost::Receive(0x42)));
}

TEST_F(EngineLoopTest, FirstFrameStartsFromConstructedGainThenFollowsLevels) {
    engine.StartStream(0, PutStream(0x100, 10), 0);
    Render(2);
    ASSERT_EQ(fake->calls.size(), 2u);
    // 0x7FFF weighed with master gain 32766 needs no shift.
    EXPECT_EQ(fake->shifts[0], 0);
    EXPECT_EQ(fake->calls[0].frameGain, 32765);
    // Level 128 at mix level 0xFF gives 2084, which normalises to shift 3 and 16670.
    EXPECT_EQ(fake->shifts[1], 3);
    EXPECT_EQ(fake->calls[1].frameGain, 16670);
}

TEST_F(EngineLoopTest, OnePassStreamPlaysItsFramesThenFallsSilent) {
    const ROMPointer stream = PutStream(0x100, 3, 0x35);
    engine.StartStream(0, stream, 0);
    // The two frames past the stream's end show that nothing more is decoded.
    Render(5);
    ASSERT_EQ(fake->calls.size(), 3u);
    const uint8_t* first = stream.data + 18;
    for (int i = 0; i < 3; ++i) {
        // Each decode call starts one byte after the previous one here.
        EXPECT_EQ(fake->calls[i].position, first + i);
        EXPECT_EQ(fake->calls[i].header0, 0x35);
    }
    EXPECT_EQ(fake->calls[0].bandState0, 0);  // primed at the first frame only
    EXPECT_EQ(fake->calls[1].bandState0, 7);
    const ChannelState& ch = engine.channels[0];
    EXPECT_EQ(ch.currentFrame.data, nullptr);
    EXPECT_EQ(ch.ownerTrack, -1);
    // After its only pass the channel is silent and unowned, with framesLeft back at the frame
    // count of 3 and passesLeft at 0.
    EXPECT_EQ(ch.framesLeft, 3);
    EXPECT_EQ(ch.passesLeft, 0);
}

TEST_F(EngineLoopTest, EndlessStreamRewindsWithFreshHeaderBandsAndBitReader) {
    const ROMPointer stream = PutStream(0x100, 2, 0x35);
    engine.StartStream(4, stream, 0);
    // Setting passesLeft to 0 after StartStream's 1 makes the stream repeat without end.
    engine.channels[4].passesLeft = 0;
    Render(1);
    engine.channels[4].header[0] = 0;  // a fresh copy must come back at the next pass
    Render(4);
    ASSERT_EQ(fake->calls.size(), 5u);
    const uint8_t* first = stream.data + 18;
    // With two frames the positions alternate, and calls 2 and 4 rewind to the first frame.
    const uint8_t* positions[5] = {first, first + 1, first, first + 1, first};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fake->calls[i].channel, 4);
        EXPECT_EQ(fake->calls[i].position, positions[i]) << i;
    }
    EXPECT_EQ(fake->calls[1].header0, 0);
    EXPECT_EQ(fake->calls[2].header0, 0x35);
    EXPECT_EQ(fake->calls[2].bandState0, 0);
    // The rewind restores header byte 0x35, clears the band state and restarts the bit reader at 0
    // bits, where call 1 saw 5.
    EXPECT_EQ(fake->calls[2].bitCount, 0);
    EXPECT_EQ(fake->calls[1].bitCount, 5);
    EXPECT_EQ(engine.channels[4].ownerTrack, 4);
}

TEST_F(EngineLoopTest, StopRequestEndsStreamProgramAndTimerAtNextFrame) {
    engine.StartStream(2, PutStream(0x100, 10), 10);
    ChannelState& ch = engine.channels[2];
    rom[0x300] = 0xFF;  // the program waits for good
    rom[0x301] = 0xFF;
    ch.programPosition = At(0x300);
    ch.timerPeriod = 5;
    ch.timerCountdown = 5;
    ch.loopStack.push_back(LoopFrame{3, At(0x310)});
    engine.channels[5].levels[2].value = 99;
    engine.channels[5].levels[2].step = 4;
    // stopMask makes the fake report failure for channel 2, and that failure is what raises
    // stopRequest.
    fake->stopMask = 1u << 2;

    Render(1);
    EXPECT_EQ(ch.stopRequest, 1);
    EXPECT_EQ(ch.framesLeft, 9);  // the failing frame still counts
    Render(1);
    // On the next frame the request is carried out before any decode, so the fake saw only the
    // first call.
    EXPECT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(ch.stopRequest, 0);
    EXPECT_EQ(ch.currentFrame.data, nullptr);
    EXPECT_EQ(ch.programPosition.data, nullptr);
    EXPECT_EQ(ch.timerPeriod, 0);
    EXPECT_EQ(ch.timerCountdown, 0);
    // Column 2 of the level contributions is zeroed in every channel, channel 5 included, while
    // each step is kept.
    EXPECT_EQ(ch.levels[2].value, 0);
    EXPECT_EQ(engine.channels[5].levels[2].value, 0);
    EXPECT_EQ(engine.channels[5].levels[2].step, 4);
    // The loop stack, owner and passes stay as they were.
    EXPECT_EQ(ch.loopStack.size(), 1u);
    EXPECT_EQ(ch.ownerTrack, 2);
    EXPECT_EQ(ch.passesLeft, 1);
}

TEST_F(EngineLoopTest, StopRequestOnSilentChannelKeepsLevels) {
    ChannelState& ch = engine.channels[3];
    ch.stopRequest = 1;
    ch.programPosition = At(0x300);
    ch.timerPeriod = 4;
    engine.channels[0].levels[3].value = 50;
    Render(1);
    EXPECT_EQ(ch.programPosition.data, nullptr);
    EXPECT_EQ(ch.timerPeriod, 0);
    // With no stream playing, the level contributions stay, but the program and timer are still
    // cleared.
    EXPECT_EQ(engine.channels[0].levels[3].value, 50);
}

TEST_F(EngineLoopTest, StartStreamSetsOwnerAndLevelEntries) {
    ChannelState& ch = engine.channels[1];
    ch.ownerTrack = 4;
    ch.levels[4] = LevelContribution{300, 400, 7, 2};
    engine.channels[0].levels[4].value = 11;
    ch.programPosition = At(0x300);
    ch.timerPeriod = 6;

    // Starting a stream on a channel owned by track 4 clears that track's value, target and
    // stepsLeft in this channel only, and keeps its step.
    engine.StartStream(1, PutStream(0x100, 5), -128);

    EXPECT_EQ(ch.ownerTrack, 1);
    EXPECT_EQ(ch.passesLeft, 1);
    EXPECT_EQ(ch.levels[4].value, 0);
    EXPECT_EQ(ch.levels[4].target, 0);
    EXPECT_EQ(ch.levels[4].stepsLeft, 0);
    EXPECT_EQ(ch.levels[4].step, 7);
    EXPECT_EQ(engine.channels[0].levels[4].value, 11);
    EXPECT_EQ(ch.levels[1].value, -8192);  // level x 64, not clamped
    EXPECT_EQ(ch.levels[1].target, -8192);
    // Any program on the channel is dropped, while its timer keeps running.
    EXPECT_EQ(ch.programPosition.data, nullptr);
    EXPECT_EQ(ch.timerPeriod, 6);
    EXPECT_EQ(ch.frameCount, 5);
    // streamHeader follows the 2-byte frame count at 0x100.
    EXPECT_EQ(ch.streamHeader.data, rom.data() + 0x102);
}

TEST_F(EngineLoopTest, StartStreamIgnoresChannelsOutsideTheEight) {
    // The channels 8, -1 and 1 << 30 fall outside 0 to 7 and must leave every channel untouched.
    for (int channel : {8, -1, 1 << 30}) {
        engine.StartStream(channel, PutStream(0x100, 5), 1);
    }
    for (const ChannelState& ch : engine.channels) {
        EXPECT_EQ(ch.currentFrame.data, nullptr);
        EXPECT_EQ(ch.ownerTrack, -1);
    }
}

TEST_F(EngineLoopTest, StreamWithoutFramesLeavesChannelSilent) {
    engine.StartStream(0, PutStream(0x100, 4), 0);
    engine.channels[0].passesLeft = 3;
    // The second stream has a count of 0, so the channel stops while the earlier start's passes
    // and owner remain.
    engine.StartStream(0, PutStream(0x200, 0), 2);
    Render(3);
    EXPECT_TRUE(fake->calls.empty());
    EXPECT_EQ(engine.channels[0].currentFrame.data, nullptr);
    EXPECT_EQ(engine.channels[0].passesLeft, 3);  // passes and owner keep their values
    EXPECT_EQ(engine.channels[0].ownerTrack, 0);
}

TEST_F(EngineLoopTest, StreamsThatDoNotFitTheirChipStaySilent) {
    // Count readable but header cut off by the chip's end; a count cut off; an empty slot.
    rom[kRomSize - 10] = 0x00;
    // The count of 5 at kRomSize - 10 is readable, but a 16-byte header after it would run past
    // the end of the image.
    rom[kRomSize - 9] = 0x05;
    engine.StartStream(0, At(kRomSize - 10), 0);
    rom[kRomSize - 1] = 0x01;
    engine.StartStream(1, At(kRomSize - 1), 0);
    // Chip 3 with a null data pointer.
    engine.StartStream(2, ROMPointer{3, nullptr}, 0);
    uint8_t elsewhere[32] = {0, 5};  // a stream that lies outside the chip it names
    engine.StartStream(3, ROMPointer{0, elsewhere}, 0);
    Render(2);
    EXPECT_TRUE(fake->calls.empty());
    for (const ChannelState& ch : engine.channels) {
        EXPECT_EQ(ch.currentFrame.data, nullptr);
    }
}

TEST_F(EngineLoopTest, OneByteHeaderOnlyUnderVersionIndexTwo) {
    const ROMPointer stream = PutStream(0x100, 3, 0x85);
    engine.StartStream(0, stream, 0);
    // Other version indexes use the 16-byte header.
    EXPECT_EQ(engine.channels[0].headerLength, 16u);
    engine.osVersionIndex = 2;
    engine.StartStream(0, stream, 0);
    EXPECT_EQ(engine.channels[0].headerLength, 1u);
    // The first frame follows the 2-byte count and the 1-byte header.
    EXPECT_EQ(engine.channels[0].firstFrame.data, stream.data + 3);
    rom[0x103] = 0x77;  // beyond the 1-byte header: must not reach the copy
    Render(1);
    // Only header byte 0 is copied, so byte 1 stays 0.
    EXPECT_EQ(engine.channels[0].header[0], 0x85);
    EXPECT_EQ(engine.channels[0].header[1], 0);
}

// A small catalog: a track index at 0x80 whose entries point at track headers.
class EngineQueueTest : public EngineFixture {
protected:
    // Points the engine at an index of eight entries at 0x80 in ROM.
    void SetUp() override {
        EngineFixture::SetUp();
        engine.trackIndex = rom.data() + 0x80;
        engine.trackCount = 8;
    }

    // Writes a track's 3-byte big-endian address into its index slot.
    void PutEntry(int track, uint32_t address) {
        rom[0x80 + 3 * track] = static_cast<uint8_t>(address >> 16);
        rom[0x80 + 3 * track + 1] = static_cast<uint8_t>(address >> 8);
        rom[0x80 + 3 * track + 2] = static_cast<uint8_t>(address);
    }

    // Points the track at a 4-byte header made of type, channel and a big-endian 16-bit value.
    void PutHeader(int track, size_t at, uint8_t type, uint8_t channel, uint16_t value = 0) {
        PutEntry(track, static_cast<uint32_t>(at));
        rom[at] = type;
        rom[at + 1] = channel;
        rom[at + 2] = static_cast<uint8_t>(value >> 8);
        rom[at + 3] = static_cast<uint8_t>(value);
    }
};

TEST_F(EngineQueueTest, QueuedTracksStartProgramsAndParkDeferredTracks) {
    PutHeader(0, 0x200, 1, 3, 0xFFFF);  // program: its first event waits forever
    PutHeader(1, 0x210, 2, 4, 0x1234);
    PutHeader(2, 0x220, 3, 5, 0x0502);
    engine.commandQueue = {0, 1, 2};
    Render(1);
    // All three commands run within one frame and leave the queue empty.
    EXPECT_TRUE(engine.commandQueue.empty());
    // Type 1 starts a program on its channel at the byte after the type and channel bytes.
    EXPECT_EQ(engine.channels[3].programPosition.data, rom.data() + 0x202);
    // Types 2 and 3 are parked on their channel together with their value.
    EXPECT_EQ(engine.channels[4].deferredType, 2);
    EXPECT_EQ(engine.channels[4].deferredValue, 0x1234);
    EXPECT_EQ(engine.channels[5].deferredType, 3);
    EXPECT_EQ(engine.channels[5].deferredValue, 0x0502);
}

TEST_F(EngineQueueTest, TypeZeroWithdrawsAParkedTrack) {
    PutHeader(1, 0x210, 2, 4, 0x1234);
    PutHeader(3, 0x230, 0, 4, 0x0009);
    engine.commandQueue = {1, 3};
    Render(1);
    // A type 0 header for the same channel clears the parked type and stores its own value.
    EXPECT_EQ(engine.channels[4].deferredType, 0);
    EXPECT_EQ(engine.channels[4].deferredValue, 0x0009);
}

TEST_F(EngineQueueTest, UnusableCommandsAreDropped) {
    PutHeader(0, 0x200, 2, 9, 0x1111);  // channel byte above 7
    PutEntry(1, 0xFF0000);              // empty index entry
    PutEntry(2, 0x100000);              // header past the image
    PutEntry(3, kRomSize - 1);          // header cut off by the chip's end
    rom[kRomSize - 1] = 2;
    engine.commandQueue = {0, 1, 2, 3, 8, 0xFFFF};  // 8 and up lie beyond the track count
    Render(1);
    // Each unusable command is removed without touching any channel.
    EXPECT_TRUE(engine.commandQueue.empty());
    for (const ChannelState& ch : engine.channels) {
        EXPECT_EQ(ch.deferredType, 0);
        EXPECT_EQ(ch.programPosition.data, nullptr);
    }
}

TEST_F(EngineQueueTest, WithoutCatalogEveryCommandIsDropped) {
    // With a track count of 0, every index is out of range.
    engine.trackCount = 0;
    PutHeader(0, 0x200, 2, 1, 0x1111);
    engine.commandQueue = {0, 1};
    Render(1);
    EXPECT_TRUE(engine.commandQueue.empty());
    EXPECT_EQ(engine.channels[1].deferredType, 0);
}

TEST_F(EngineQueueTest, InvalidTypeThrowsAndLeavesLaterCommandsQueued) {
    PutHeader(0, 0x200, 2, 1, 0x1111);
    PutHeader(1, 0x210, 4, 1);
    PutHeader(2, 0x220, 2, 2, 0x2222);
    engine.commandQueue = {0, 1, 2};
    // Type 4 throws ResetException after track 0 is carried out and track 1 removed, so only track
    // 2 is left.
    EXPECT_THROW(engine.RenderFrame(), DCSDecoder::ResetException);
    EXPECT_EQ(engine.channels[1].deferredType, 2);
    EXPECT_EQ(engine.commandQueue, std::deque<uint16_t>({2}));
    // The pump retries at once: the retry carries out what was left.
    engine.samplePosition = 240;
    // Setting samplePosition to 240, the end of the 480-byte frame of 16-bit samples, makes
    // GetNextSample render a new frame. That frame restores the running state and carries out
    // track 2.
    engine.GetNextSample();
    EXPECT_EQ(engine.runState, DCSDecoder::kRunning);
    EXPECT_EQ(engine.channels[2].deferredType, 2);
}

}  // namespace
