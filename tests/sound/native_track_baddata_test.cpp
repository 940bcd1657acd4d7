// Track programs made of bad data: invalid opcodes, channel bytes beyond the eight channels,
// unreadable targets, events cut off by the end of their chip, and runs that never come to a
// wait. Each gets an answer (an event stepped over, or invalid track data), never a stray read.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/EngineFixture.h"
#include "support/ProgramBuilder.h"

namespace {

class TrackBadDataTest : public EngineFixture {
protected:
    static constexpr size_t kProgram = 0x400;

    ROMPointer Start(int k, const ProgramBuilder& program, size_t offset = kProgram) {
        EXPECT_LE(offset + program.bytes.size(), rom.size());
        std::memcpy(rom.data() + offset, program.bytes.data(), program.bytes.size());
        engine.StartTrackProgram(k, At(offset));
        return At(offset);
    }
    // Pulls `frames` frames of samples through the base's pump, as romsnd does.
    std::vector<int16_t> Pull(int frames) {
        std::vector<int16_t> out;
        for (int i = 0; i < frames * 240; ++i) {
            out.push_back(engine.GetNextSample());
        }
        return out;
    }
    size_t ReceivedCount() const {
        size_t n = 0;
        for (const TestHost::Event& e : host.events) {
            n += e.kind == TestHost::Event::kReceive ? 1 : 0;
        }
        return n;
    }
};

TEST_F(TrackBadDataTest, InvalidOpcodeThrowsAndKeepsTheRunsStartingPoint) {
    ProgramBuilder p;
    p.Nop(2).Queue(0, 7).Event(0, 0x13);
    const ROMPointer start = Start(0, p);
    engine.RunTrackProgram(0);
    engine.channels[0].framesSinceEvent = 2;
    EXPECT_THROW(engine.RunTrackProgram(0), DCSDecoder::ResetException);
    EXPECT_EQ(engine.commandQueue, std::deque<uint16_t>({7}));
    EXPECT_EQ(engine.channels[0].programPosition.data, start.data);
    EXPECT_EQ(engine.channels[0].framesSinceEvent, 0);
    // The retry finds the event not due (its delay is 2) and returns normally.
    engine.RunTrackProgram(0);
    EXPECT_EQ(engine.channels[0].programPosition.data, start.data);
}

TEST_F(TrackBadDataTest, InvalidOpcodeBehindAWaitOrEndIsNeverReached) {
    Start(0, ProgramBuilder().Nop(0).End().Event(0, 0xFF));
    Start(1, ProgramBuilder().WaitForever().Event(0, 0x13), 0x500);
    EXPECT_NO_THROW(Render(3));
}

TEST_F(TrackBadDataTest, RetriedFrameRecoversWhenTheFailingEventIsNotDueAgain) {
    // Every other frame the program sends a byte and then hits an invalid opcode; the retry
    // finds the first event not due, so each frame is rendered and the decoder keeps running.
    ProgramBuilder p;
    p.Event(2, 0x04, {0x5A}).Event(0, 0x13);
    Start(0, p);
    Pull(11);
    EXPECT_EQ(engine.runState, DCSDecoder::kRunning);
    EXPECT_EQ(ReceivedCount(), 5u);
}

TEST_F(TrackBadDataTest, InvalidOpcodeThatIsDueAgainMakesTheDecoderGiveUp) {
    PutStream(0x100, 50);
    Start(0, ProgramBuilder().Play(0, 1, 0x100, 0).Event(0, 0x40));
    const std::vector<int16_t> samples = Pull(3);
    EXPECT_EQ(engine.runState, DCSDecoder::kFailed);
    EXPECT_EQ(engine.errorMessage,
              "The decoder performed a self-reset after encountering multiple fatal errors "
              "decoding track data.  This usually indicates that the ROM image is invalid or "
              "corrupted.");
    EXPECT_EQ(samples, std::vector<int16_t>(3 * 240, 0));
}

TEST_F(TrackBadDataTest, ChannelBytesBeyondTheEightStepOverTheirEvent) {
    PutStream(0x100, 50);
    engine.channels[5].fullLevel = 1;
    ProgramBuilder p;
    for (uint8_t c : {8, 9, 0x80, 0xFF}) {
        p.Play(0, c, 0x100, 0).Stop(0, c).Event(0, 0x05, {c});
        for (uint8_t opcode = 0x07; opcode <= 0x0C; ++opcode) {
            p.Level(0, opcode, c, 100, 3);
        }
        p.Event(0, 0x10, {c, 50});
    }
    p.Event(0, 0x11, {6, 50, 0, 2}).Event(0, 0x12, {7, 50, 0, 2});
    p.Event(0, 0x04, {0x55}).WaitForever();
    Start(2, p);
    Render(1);
    EXPECT_EQ(ReceivedCount(), 1u);  // the last event ran: everything before was stepped over
    for (int c = 0; c < 8; ++c) {
        const ChannelState& ch = engine.channels[c];
        EXPECT_EQ(ch.currentFrame.data, nullptr) << c;
        EXPECT_EQ(ch.ownerTrack, -1) << c;
        EXPECT_EQ(ch.auxLevel, 127) << c;
        EXPECT_EQ(ch.auxRampFrames, 0xFFFF) << c;
        for (const LevelContribution& level : ch.levels) {
            EXPECT_EQ(level.value, 0) << c;
            EXPECT_EQ(level.stepsLeft, 0) << c;
        }
    }
    EXPECT_EQ(engine.channels[5].fullLevel, 1);
    EXPECT_NE(engine.channels[2].programPosition.data, nullptr);
}

TEST_F(TrackBadDataTest, PlayOfAnUnreadableStreamDoesNothing) {
    const uint32_t targets[] = {
        0x200000,                              // slot 1: empty
        0xE00100,                              // slot 7: empty
        static_cast<uint32_t>(kRomSize),       // just past the image
        static_cast<uint32_t>(kRomSize - 10),  // frame count readable, header cut off
        0x1FFFFF,                              // far past the image under the wide mask
    };
    for (uint32_t target : targets) {
        engine.channels[5].fullLevel = 1;
        engine.channels[5].ownerTrack = 3;
        engine.channels[5].passesLeft = 9;
        Start(0, ProgramBuilder().Play(0, 5, target, 0).WaitForever());
        Render(1);
        EXPECT_EQ(engine.channels[5].currentFrame.data, nullptr) << target;
        EXPECT_EQ(engine.channels[5].fullLevel, 1) << target;
        EXPECT_EQ(engine.channels[5].ownerTrack, 3) << target;
        EXPECT_EQ(engine.channels[5].passesLeft, 9) << target;
    }
}

TEST_F(TrackBadDataTest, EventsCutOffByTheChipEndAreInvalid) {
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;  // the last bytes of the chip
    };
    const Case cases[] = {
        {"one byte of a delay", {0x00}},
        {"a delay without its opcode", {0x00, 0x00}},
        {"a Play without its repeat count", {0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00}},
        {"a ramp without its low step byte", {0x00, 0x00, 0x0A, 0x00, 0x10, 0x00}},
    };
    for (const Case& c : cases) {
        const size_t at = kRomSize - c.tail.size();
        std::memcpy(rom.data() + at, c.tail.data(), c.tail.size());
        engine.StartTrackProgram(0, At(at));
        EXPECT_THROW(engine.RunTrackProgram(0), DCSDecoder::ResetException) << c.name;
        EXPECT_EQ(engine.channels[0].programPosition.data, rom.data() + at) << c.name;
    }
    // A program that runs up to the very end of the chip and then needs another event.
    Start(0, ProgramBuilder().Nop(0), kRomSize - 3);
    EXPECT_THROW(engine.RunTrackProgram(0), DCSDecoder::ResetException);

    // A position that lies in no chip at all is never read.
    uint8_t elsewhere[8] = {0, 0, 0x04, 0x11, 0, 0, 0, 0};
    engine.StartTrackProgram(0, ROMPointer{0, elsewhere});
    EXPECT_THROW(engine.RunTrackProgram(0), DCSDecoder::ResetException);
    engine.StartTrackProgram(0, ROMPointer{6, rom.data()});
    EXPECT_THROW(engine.RunTrackProgram(0), DCSDecoder::ResetException);
    EXPECT_EQ(ReceivedCount(), 0u);
}

TEST_F(TrackBadDataTest, ZeroDelayCyclesEndTheRunWithoutGrowingMemory) {
    const ProgramBuilder cycles[] = {
        ProgramBuilder().Loop(0, 0).Nop(0).LoopEnd(0),
        ProgramBuilder().Loop(0, 0).Queue(0, 3).LoopEnd(0),
    };
    for (const ProgramBuilder& cycle : cycles) {
        SetUp();
        Start(0, cycle);
        const std::vector<int16_t> samples = Pull(3);
        EXPECT_EQ(engine.runState, DCSDecoder::kFailed);
        EXPECT_EQ(samples, std::vector<int16_t>(3 * 240, 0));
        EXPECT_LE(engine.channels[0].loopStack.size(), 4u);
        EXPECT_LE(engine.commandQueue.size(), 65536u);
    }
}

TEST_F(TrackBadDataTest, CycleBehindADelayIsCutOnEveryVisitAndStaysBounded) {
    // Each visit opens a loop whose LoopEnd returns to itself. The retry finds the Loop not
    // due, so the decoder keeps running, and the depth limit keeps the stack from growing.
    Start(0, ProgramBuilder().Loop(1, 0).LoopEnd(0));
    engine.channels[0].loopStack.resize(60);  // as left by earlier visits
    Pull(20);
    EXPECT_EQ(engine.runState, DCSDecoder::kRunning);
    EXPECT_EQ(engine.channels[0].loopStack.size(), 64u);
}

TEST_F(TrackBadDataTest, LoopStackHasADepthLimit) {
    ProgramBuilder p;
    for (int i = 0; i < 100; ++i) {
        p.Loop(0, 1);
    }
    p.WaitForever();
    Start(0, p);
    EXPECT_THROW(engine.RunTrackProgram(0), DCSDecoder::ResetException);
    EXPECT_EQ(engine.channels[0].loopStack.size(), 64u);
    // A replayed run cannot push past the limit either.
    EXPECT_THROW(engine.RunTrackProgram(0), DCSDecoder::ResetException);
    EXPECT_EQ(engine.channels[0].loopStack.size(), 64u);

    // Sixty-four open loops are fine.
    ProgramBuilder deep;
    for (int i = 0; i < 64; ++i) {
        deep.Loop(0, 1);
    }
    deep.WaitForever();
    Start(1, deep);
    EXPECT_NO_THROW(engine.RunTrackProgram(1));
    EXPECT_EQ(engine.channels[1].loopStack.size(), 64u);
}

TEST_F(TrackBadDataTest, TrackNumbersOutsideTheEightAreRefused) {
    for (int k : {-1, 8, 1000}) {
        engine.StartTrackProgram(k, At(kProgram));
        engine.RunTrackProgram(k);
        engine.ClearTrackLevels(k);
        engine.PlayStream(k, 0, 1, PutStream(0x100, 5));
        engine.PlayStream(0, k, 1, PutStream(0x100, 5));
    }
    EXPECT_EQ(engine.tracksRunMask, 0u);
    for (const ChannelState& ch : engine.channels) {
        EXPECT_EQ(ch.programPosition.data, nullptr);
        EXPECT_EQ(ch.currentFrame.data, nullptr);
    }
}

}  // namespace
