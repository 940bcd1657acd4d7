// The track-program interpreter, event by event, on the engine with a fake frame decoder.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "native/engine/DCSDecoderNative.h"
#include "support/EngineFixture.h"
#include "support/ProgramBuilder.h"

namespace {

class TrackProgramTest : public EngineFixture {
protected:
    // Default offset for programs; tests that need a second program or a stream pick other offsets
    // (0x100, 0x300, 0x500) so the bytes do not overlap.
    static constexpr size_t kProgram = 0x400;

    // Writes `program` at `offset` and makes it track k's program.
    ROMPointer Start(int k, const ProgramBuilder& program, size_t offset = kProgram) {
        // Start returns the pointer it installed so tests can check that programPosition has or
        // has not moved.
        Put(offset, program.bytes);
        engine.StartTrackProgram(k, At(offset));
        return At(offset);
    }
    void Put(size_t offset, const std::vector<uint8_t>& bytes) {
        // A failed bound check returns from Put before the memcpy, so no bytes are written past
        // the image.
        ASSERT_LE(offset + bytes.size(), rom.size());
        std::memcpy(rom.data() + offset, bytes.data(), bytes.size());
    }
    // The bytes the host received, in order.
    std::vector<int> Received() const {
        std::vector<int> bytes;
        // host.events also records other kinds of event; only kReceive entries carry bytes sent
        // through the data port.
        for (const TestHost::Event& e : host.events) {
            if (e.kind == TestHost::Event::kReceive) {
                bytes.push_back(e.value);
            }
        }
        return bytes;
    }
    // A WriteDataPort event: the easiest way to see that an event ran, and when.
    static ProgramBuilder& Mark(ProgramBuilder& p, uint16_t delay, uint8_t byte) {
        // Opcode 0x04 with a single argument byte sends that byte to the host, so the order of
        // Received() shows the order the events ran in.
        return p.Event(delay, 0x04, {byte});
    }
};

using Bytes = std::vector<int>;

// ---- Timing ----

TEST_F(TrackProgramTest, DelayZeroEventsRunTogetherAndDelaysCountFromThePreviousEvent) {
    // Three delay-0 marks, then one with delay 3 counted from the third mark rather than from the
    // start of the program.
    ProgramBuilder p;
    Mark(p, 0, 1);
    Mark(p, 0, 2);
    Mark(p, 0, 3);
    Mark(p, 3, 4);
    p.WaitForever();
    Start(0, p);
    Render(1);
    EXPECT_EQ(Received(), Bytes({1, 2, 3}));
    // Two more frames are not enough for the delay of 3; the fourth mark is due only in the fourth
    // frame overall.
    Render(2);
    EXPECT_EQ(Received(), Bytes({1, 2, 3}));
    Render(1);
    EXPECT_EQ(Received(), Bytes({1, 2, 3, 4}));
}

TEST_F(TrackProgramTest, ForeverDelayNeverRunsHoweverLongTheCounterRuns) {
    ProgramBuilder p;
    p.Event(ProgramBuilder::kForever, 0x04, {9});
    const ROMPointer at = Start(0, p);
    // 0xFFFE plus three frames is 0x10001, which wraps to 1 in the 16-bit counter, yet the forever
    // delay is still never reached.
    engine.channels[0].framesSinceEvent = 0xFFFE;
    Render(3);  // the counter passes 0xFFFF and wraps
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(engine.channels[0].programPosition.data, at.data);
    EXPECT_EQ(engine.channels[0].framesSinceEvent, 1);
}

TEST_F(TrackProgramTest, QueuedProgramRunsItsFirstEventInTheSameFrame) {
    // Track 0's index entry 00 03 00 points at 0x300. The program there starts with a two-byte
    // header (type 1, channel 2) followed by a four-byte mark (delay 00 00, opcode 04, byte 42).
    // The position therefore ends at 0x306, on the WaitForever.
    engine.trackIndex = rom.data() + 0x80;
    engine.trackCount = 1;
    Put(0x80, {0x00, 0x03, 0x00});
    ProgramBuilder p;
    p.bytes = {0x01, 0x02};  // type 1, channel 2
    Mark(p, 0, 0x42).WaitForever();
    Put(0x300, p.bytes);
    // Command 0 is the track number, read through trackIndex.
    engine.commandQueue.push_back(0);
    Render(1);
    EXPECT_EQ(Received(), Bytes({0x42}));
    EXPECT_EQ(engine.channels[2].programPosition.data, rom.data() + 0x306);
}

// ---- End, Stop, Play ----

TEST_F(TrackProgramTest, StopOfItsOwnChannelEndsTheRunAtOnce) {
    ProgramBuilder p;
    // Track 1 stops channel 1, its own channel, so the mark after the Stop must not run in this
    // frame or any later one.
    p.Stop(0, 1);
    Mark(p, 0, 9);
    Start(1, p);
    Render(2);
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(engine.channels[1].programPosition.data, nullptr);
}

TEST_F(TrackProgramTest, StopOfAnotherChannel) {
    engine.StartStream(3, PutStream(0x100, 50), 0);
    ChannelState& c3 = engine.channels[3];
    Put(0x300, ProgramBuilder().WaitForever().bytes);
    c3.programPosition = At(0x300);
    c3.timerPeriod = 4;
    c3.timerCountdown = 2;
    // State that the Stop is expected to leave alone: the loop stack, the owner and the parked
    // track.
    c3.loopStack.push_back(LoopFrame{2, At(0x310)});
    c3.deferredType = 2;
    // LevelContribution fields run value, target, step, stepsLeft. This is track 3's share in
    // channel 1, which the Stop clears except for its step.
    engine.channels[1].levels[3] = LevelContribution{500, 600, 7, 3};
    // Track 2's share belongs to another track and must survive.
    engine.channels[6].levels[2].value = 77;

    Start(0, ProgramBuilder().Stop(0, 3).WaitForever());
    Render(1);
    EXPECT_EQ(c3.currentFrame.data, nullptr);
    EXPECT_EQ(c3.programPosition.data, nullptr);
    EXPECT_EQ(c3.timerPeriod, 0);
    EXPECT_EQ(c3.timerCountdown, 0);
    EXPECT_EQ(c3.loopStack.size(), 1u);
    EXPECT_EQ(c3.ownerTrack, 3);
    EXPECT_EQ(c3.deferredType, 2);
    const LevelContribution& cleared = engine.channels[1].levels[3];
    EXPECT_EQ(cleared.value, 0);
    EXPECT_EQ(cleared.target, 0);
    EXPECT_EQ(cleared.stepsLeft, 0);
    EXPECT_EQ(cleared.step, 7);
    EXPECT_EQ(engine.channels[6].levels[2].value, 77);
}

TEST_F(TrackProgramTest, StopOfASilentChannelKeepsItsLevels) {
    // Channel 3 plays no stream, so stopping it leaves track 3's shares in other channels
    // untouched.
    engine.channels[1].levels[3].value = 500;
    Start(0, ProgramBuilder().Stop(0, 3).WaitForever());
    Render(1);
    EXPECT_EQ(engine.channels[1].levels[3].value, 500);
}

TEST_F(TrackProgramTest, EndStopsItsOwnChannelOnlyAndClearsItsTrack) {
    const ROMPointer stream = PutStream(0x100, 50);
    // First frame: stream on channel 6, track 2's level 10 × 64 = 640 in channel 4, and one loop
    // opened. The End has delay 1, so it runs a frame later.
    Start(2, ProgramBuilder().Play(0, 6, 0x100, 0).Level(0, 0x07, 4, 10).Loop(0, 3).End(1));
    Render(1);
    ChannelState& c2 = engine.channels[2];
    ASSERT_NE(engine.channels[6].currentFrame.data, nullptr);
    ASSERT_EQ(engine.channels[4].levels[2].value, 640);
    ASSERT_EQ(c2.loopStack.size(), 1u);
    // Channel 2 now plays a stream that another track started; the program waits at End.
    const ROMPointer atEnd = c2.programPosition;
    // End stops channel 2's stream even though the ownerTrack set next names track 5.
    engine.StartStream(2, stream, 0);
    c2.ownerTrack = 5;
    c2.programPosition = atEnd;
    c2.timerPeriod = 9;
    Render(1);
    EXPECT_EQ(c2.programPosition.data, nullptr);
    EXPECT_EQ(c2.currentFrame.data, nullptr);
    EXPECT_NE(engine.channels[6].currentFrame.data, nullptr);  // track 2's other stream plays on
    EXPECT_TRUE(c2.loopStack.empty());
    EXPECT_EQ(c2.timerPeriod, 0);
    EXPECT_EQ(engine.channels[4].levels[2].value, 0);
}

TEST_F(TrackProgramTest, PlaySetsUpTheStreamAndTakesOwnership) {
    PutStream(0x100, 50);
    ChannelState& c4 = engine.channels[4];
    Start(0, ProgramBuilder().Play(0, 4, 0x100, 3).WaitForever());
    // Track 2 owns the channel before track 0's Play takes it, so track 2's share is cleared and
    // track 0's own share is kept.
    c4.ownerTrack = 2;
    c4.levels[2] = LevelContribution{500, 500, 3, 0};
    c4.levels[0].value = 320;
    Render(1);
    EXPECT_EQ(c4.ownerTrack, 0);
    EXPECT_EQ(c4.passesLeft, 3);
    EXPECT_EQ(c4.frameCount, 50);
    // Play decodes the first frame in the same frame, so 50 frames leave 49.
    EXPECT_EQ(c4.framesLeft, 49);  // decoded once in the same frame
    // The first frame begins 0x12 bytes after the stream at 0x100.
    EXPECT_EQ(c4.firstFrame.data, rom.data() + 0x112);
    EXPECT_EQ(c4.levels[2].value, 0);
    EXPECT_EQ(c4.levels[2].step, 3);
    EXPECT_EQ(c4.levels[0].value, 320);  // the player's own share is left alone
    // Channel 4 never had a program of its own, and Play does not give it one.
    EXPECT_EQ(c4.programPosition.data, nullptr);
}

TEST_F(TrackProgramTest, PlayByTheOwnerOrOfAnEmptyStreamClearsNothing) {
    PutStream(0x100, 50);
    PutStream(0x200, 0);
    ChannelState& c4 = engine.channels[4];
    // Track 2 already owns channel 4, so replaying on it clears none of track 2's share.
    Start(2, ProgramBuilder().Play(0, 4, 0x100, 3).WaitForever());
    c4.ownerTrack = 2;
    c4.levels[2].value = 500;
    engine.RunTrackProgram(2);
    EXPECT_EQ(c4.levels[2].value, 500);
    EXPECT_EQ(c4.ownerTrack, 2);
    EXPECT_EQ(c4.passesLeft, 3);

    // A stream without frames silences the channel but keeps its passes and owner.
    Start(0, ProgramBuilder().Play(0, 4, 0x200, 1).WaitForever(), 0x500);
    engine.RunTrackProgram(0);
    EXPECT_EQ(c4.currentFrame.data, nullptr);
    EXPECT_EQ(c4.ownerTrack, 2);
    EXPECT_EQ(c4.passesLeft, 3);
    EXPECT_EQ(c4.levels[2].value, 500);
}

TEST_F(TrackProgramTest, PlayOnChannelFiveClearsFullLevelAtEveryVersion) {
    PutStream(0x100, 50);
    // Version indexes 2, 3 and 5 all clear channel 5's fullLevel on Play.
    for (int index : {2, 3, 5}) {
        engine.osVersionIndex = index;
        engine.channels[5].fullLevel = 1;
        Start(0, ProgramBuilder().Play(0, 5, 0x100, 1).WaitForever());
        engine.RunTrackProgram(0);
        EXPECT_EQ(engine.channels[5].fullLevel, 0) << index;
    }
}

// ---- Queue, deferred and indirect tracks, variables ----

TEST_F(TrackProgramTest, QueueAppendsTrackNumbers) {
    // Values are pushed as full 16-bit numbers, in event order.
    Start(0, ProgramBuilder().Queue(0, 0x1234).Queue(0, 7).WaitForever());
    engine.RunTrackProgram(0);
    EXPECT_EQ(engine.commandQueue, std::deque<uint16_t>({0x1234, 7}));
}

TEST_F(TrackProgramTest, StartDeferredQueuesAParkedTrackOnce) {
    engine.channels[3].deferredType = 2;
    engine.channels[3].deferredValue = 0x0123;
    // Channel 4 has nothing parked, so its StartDeferred does nothing. The second StartDeferred of
    // channel 3 finds deferredType already 0 and queues nothing more.
    Start(
        0,
        ProgramBuilder().Event(0, 0x05, {4}).Event(0, 0x05, {3}).Event(0, 0x05, {3}).WaitForever());
    engine.RunTrackProgram(0);
    EXPECT_EQ(engine.commandQueue, std::deque<uint16_t>({0x0123}));
    EXPECT_EQ(engine.channels[3].deferredType, 0);
}

class IndirectTrackTest : public TrackProgramTest {
protected:
    void SetUp() override {
        TrackProgramTest::SetUp();
        // The directory has three-byte entries. Entry 2, at 0x86, reads 00 06 00 and so points at
        // the table at 0x600.
        engine.indirectTableDirectory = rom.data() + 0x80;
        Put(0x80 + 3 * 2, {0x00, 0x06, 0x00});  // table 2 at 0x600
        // The table holds 16-bit big-endian track numbers: 0x0010, 0x0011, 0x0012, 0xABCD.
        Put(0x600, {0x00, 0x10, 0x00, 0x11, 0x00, 0x12, 0xAB, 0xCD});
        engine.variables[5] = 3;
        // Parked value 0x0502: the high byte 5 picks variables[5], which is 3, and the low byte 2
        // picks table 2. Entry 3 of table 2 is 0xABCD.
        Park(0x0502);
    }
    void Park(uint16_t value) {
        engine.channels[1].deferredType = 3;
        engine.channels[1].deferredValue = value;
    }
    void RunStartDeferred() {
        Start(0, ProgramBuilder().Event(0, 0x05, {1}).WaitForever());
        engine.RunTrackProgram(0);
    }
};

TEST_F(IndirectTrackTest, VariableSelectsTheTableEntry) {
    RunStartDeferred();
    EXPECT_EQ(engine.commandQueue, std::deque<uint16_t>({0xABCD}));
    EXPECT_EQ(engine.channels[1].deferredType, 0);
}

TEST_F(IndirectTrackTest, UnreadableTargetsDoNothing) {
    // Each target fails in its own way; the parked track stays parked and nothing is queued.
    auto expectNothing = [&](const char* what) {
        // Re-parks with the current value before each attempt and empties the queue, so each case
        // starts from the same parked state.
        Park(engine.channels[1].deferredValue);
        engine.commandQueue.clear();
        RunStartDeferred();
        EXPECT_TRUE(engine.commandQueue.empty()) << what;
        EXPECT_EQ(engine.channels[1].deferredType, 3) << what;
    };
    engine.indirectTableDirectory = nullptr;
    expectNothing("no directory");

    engine.indirectTableDirectory = rom.data() + 0x80;
    // Directory entry 7 at 0x95 reads FF FF FF.
    Put(0x80 + 3 * 7, {0xFF, 0xFF, 0xFF});
    Park(0x0507);
    expectNothing("directory entry naming an empty chip slot");

    // With variable 255 the entry lies 510 bytes after 0xFF0.
    Put(0x80 + 3 * 2, {0x00, 0x0F, 0xF0});  // table 2 at 0xFF0: entry 255 lies past the image
    Park(0x0502);
    engine.variables[5] = 255;
    expectNothing("variable beyond the image");

    // The directory now starts two bytes before the end, so a three-byte entry does not fit.
    engine.indirectTableDirectory = rom.data() + kRomSize - 2;
    engine.variables[5] = 0;
    expectNothing("directory entry past the image");
}

TEST_F(TrackProgramTest, SetVariableDependsOnTheVersion) {
    // At index 3 opcode 0x06 is a bare 3-byte event: its "arguments" 00 01 are the next delay.
    ProgramBuilder p;
    // At index 3 only the opcode byte belongs to this event. Its two argument bytes become the
    // next event's delay of 1, which is why the 0x33 arrives in the second frame.
    p.Event(0, 0x06, {0x00, 0x01});
    p.bytes.push_back(0x04);  // ... and this the next opcode: WriteDataPort 0x33
    p.bytes.push_back(0x33);
    p.WaitForever();
    engine.osVersionIndex = 3;
    Start(0, p);
    engine.variables[0] = 0x44;
    Render(2);
    EXPECT_EQ(engine.variables[0], 0x44);
    EXPECT_EQ(Received(), Bytes({0x33}));

    engine.osVersionIndex = 5;
    // At index 5 opcode 0x06 takes a variable number and a value: variables[9] = 0x77.
    Start(0, ProgramBuilder().Event(0, 0x06, {0x09, 0x77}).WaitForever());
    engine.RunTrackProgram(0);
    EXPECT_EQ(engine.variables[9], 0x77);
}

// ---- Host bytes and channel timers ----

TEST_F(TrackProgramTest, WriteDataPortSendsEveryByteAndTogglesFullLevelOn105) {
    ProgramBuilder p;
    Mark(p, 0, 0);
    // Byte 0 is sent like any other byte.
    Mark(p, 0, 0x69);
    p.WaitForever();
    Start(0, p);
    engine.RunTrackProgram(0);
    EXPECT_EQ(Received(), Bytes({0, 0x69}));
    EXPECT_EQ(engine.channels[5].fullLevel, 0);  // only version 1.05 listens

    // Only with osVersionNumber 0x0105 does byte 0x69 set channel 5's fullLevel and byte 0x6A
    // clear it.
    engine.osVersionNumber = 0x0105;
    Start(0, p);
    engine.RunTrackProgram(0);
    EXPECT_EQ(engine.channels[5].fullLevel, 1);
    ProgramBuilder off;
    Mark(off, 0, 0x6A).WaitForever();
    Start(0, off);
    engine.RunTrackProgram(0);
    EXPECT_EQ(engine.channels[5].fullLevel, 0);
}

TEST_F(TrackProgramTest, ChannelTimerOnTheEarliestSoftware) {
    engine.osVersionIndex = 2;
    ChannelState& self = engine.channels[1];
    // At index 2 opcode 0x04 takes three bytes: the data byte and a 16-bit period, 00 03. The
    // period loads both timerPeriod and timerCountdown.
    Start(1, ProgramBuilder().Event(0, 0x04, {0x21, 0x00, 0x03}).WaitForever());
    engine.RunTrackProgram(1);
    EXPECT_EQ(Received(), Bytes({0x21}));
    EXPECT_EQ(self.timerByte, 0x21);
    EXPECT_EQ(self.timerPeriod, 3);
    EXPECT_EQ(self.timerCountdown, 3);

    // Byte 0: the timer stops and nothing is sent. Counter 0: sent, then the timer stops.
    for (const std::vector<uint8_t>& args :
         {std::vector<uint8_t>{0x00, 0x00, 0x05}, std::vector<uint8_t>{0x22, 0x00, 0x00}}) {
        host.events.clear();
        Start(1, ProgramBuilder().Event(0, 0x04, {args[0], args[1], args[2]}).WaitForever());
        // A timer is armed first, so the test shows that each event form stops it.
        self.timerPeriod = 3;
        self.timerCountdown = 3;
        engine.RunTrackProgram(1);
        EXPECT_EQ(Received(), args[0] == 0 ? Bytes{} : Bytes({args[0]}));
        EXPECT_EQ(self.timerPeriod, 0);
        EXPECT_EQ(self.timerCountdown, 0);
    }
}

// ---- Mixing levels ----

TEST_F(TrackProgramTest, LevelEventsSetAndClamp) {
    // One event per frame; after each, track 1's share in channel 2.
    struct Step {
        uint8_t opcode;
        int8_t amount;
        int32_t value;
    };
    // Amounts are scaled by 64. Set 127 gives 8128. Add 10 gives 8768, clamped to 8191. Subtract
    // 100 gives 8191 − 6400 = 1791. Subtract −20 gives 1791 + 1280 = 3071. Set −128 gives −8192,
    // clamped to −8191. Add −1 is clamped again.
    const Step steps[] = {
        {0x07, 127, 8128}, {0x08, 10, 8191},    {0x09, 100, 1791},
        {0x09, -20, 3071}, {0x07, -128, -8191}, {0x08, -1, -8191},
    };
    ProgramBuilder p;
    for (const Step& s : steps) {
        p.Level(1, s.opcode, 2, s.amount);
    }
    Start(1, p.WaitForever());
    LevelContribution& level = engine.channels[2].levels[1];
    // Plain level events leave step alone; the 13 must survive every one of them.
    level.step = 13;
    // Every event has delay 1, so the first frame runs none; after that each frame runs exactly
    // one.
    Render(1);
    for (const Step& s : steps) {
        Render(1);
        EXPECT_EQ(level.value, s.value) << int{s.opcode} << " " << int{s.amount};
        EXPECT_EQ(level.target, s.value);
        EXPECT_EQ(level.stepsLeft, 0);
        EXPECT_EQ(level.step, 13);
    }
}

TEST_F(TrackProgramTest, RampsTruncateTheirStepAndLandOnTheTarget) {
    LevelContribution& level = engine.channels[2].levels[0];
    Start(0, ProgramBuilder().Level(0, 0x0A, 2, 100, 3).WaitForever());
    engine.RunTrackProgram(0);
    EXPECT_EQ(level.target, 6400);
    // 6400 / 3 truncates to 2133.
    EXPECT_EQ(level.step, 2133);
    EXPECT_EQ(level.stepsLeft, 3);
    EXPECT_EQ(level.value, 0);
    std::vector<int32_t> values;
    for (int i = 0; i < 4; ++i) {
        engine.UpdateMixingLevels();
        values.push_back(level.value);
    }
    // Two steps reach 4266. The third lands exactly on 6400 rather than 6399, and the level then
    // stays there.
    EXPECT_EQ(values, std::vector<int32_t>({2133, 4266, 6400, 6400}));

    Start(0, ProgramBuilder().Level(0, 0x0C, 2, 1, 3).WaitForever());
    engine.RunTrackProgram(0);
    EXPECT_EQ(level.step, -21);  // -64 / 3 truncated toward zero
    EXPECT_EQ(level.target, -64);

    // A ramp from the middle of another: increase starts from the current value.
    Start(0, ProgramBuilder().Level(0, 0x0B, 2, 127, 2).WaitForever());
    // The increase starts from the current 1000, not from the old target 6400. The aim 1000 + 8128
    // = 9128 is clamped to 8191 as the target, while the step is (9128 − 1000) / 2 = 4064.
    level = LevelContribution{1000, 6400, 100, 5};
    engine.RunTrackProgram(0);
    EXPECT_EQ(level.target, 8191);
    EXPECT_EQ(level.step, (1000 + 8128 - 1000) / 2);  // from the unclamped aim

    // Zero steps jump to the target and keep the old step.
    Start(0, ProgramBuilder().Level(0, 0x0A, 2, 1, 0).WaitForever());
    // A ramp of zero steps sets the value straight to 1 × 64 and keeps this step.
    level.step = 4064;
    engine.RunTrackProgram(0);
    EXPECT_EQ(level.value, 64);
    EXPECT_EQ(level.step, 4064);
}

TEST_F(TrackProgramTest, NegativeLevelSumsShiftArithmetically) {
    // -21 after the first ramp step: (-21 >> 6) + 128 = 127, not the 128 that truncation gives.
    Start(0, ProgramBuilder().Level(0, 0x0C, 1, 1, 3).WaitForever());
    Render(1);
    EXPECT_EQ(engine.channels[1].levels[0].value, -21);
    EXPECT_EQ(engine.channels[1].frameGain, 2028);  // level 127 at mixing level 0xFF
    EXPECT_EQ(engine.channels[2].frameGain, 2084);  // level 128
}

// ---- Loops ----

TEST_F(TrackProgramTest, LoopsRunTheirBodyExactlyCountTimes) {
    for (int count : {1, 3, 255}) {
        host.events.clear();
        ProgramBuilder p;
        // The loop body waits one frame per pass; after the count is used up the 0x22 mark follows
        // at once. count + 3 frames leave room for all of this.
        p.Loop(0, static_cast<uint8_t>(count));
        Mark(p, 1, 0x11);
        p.LoopEnd(0);
        Mark(p, 0, 0x22);
        p.End();
        Start(0, p);
        Render(count + 3);
        Bytes expected(static_cast<size_t>(count), 0x11);
        expected.push_back(0x22);
        EXPECT_EQ(Received(), expected) << count;
        EXPECT_TRUE(engine.channels[0].loopStack.empty());
    }
}

TEST_F(TrackProgramTest, ForeverLoopRepeatsUntilStopped) {
    ProgramBuilder p;
    // Count 0 repeats without end. The first frame's mark has delay 1, so 301 frames give 300
    // marks.
    p.Loop(0, 0);
    Mark(p, 1, 0x11);
    p.LoopEnd(0).End();
    Start(0, p);
    Render(301);
    EXPECT_EQ(Received(), Bytes(300, 0x11));
    EXPECT_EQ(engine.channels[0].loopStack.size(), 1u);
    EXPECT_EQ(engine.channels[0].loopStack.back().count, 0);
}

TEST_F(TrackProgramTest, NestedLoopsAndAStrayLoopEnd) {
    ProgramBuilder p;
    // The leading LoopEnd has no open loop and is stepped over. The outer loop of 2 then runs the
    // inner loop of 3 each time, then the 0x22 mark.
    p.LoopEnd(0).Loop(0, 2).Loop(0, 3);
    Mark(p, 1, 0x11);
    p.LoopEnd(0);
    Mark(p, 0, 0x22);
    p.LoopEnd(0).End();
    Start(0, p);
    Render(10);
    EXPECT_EQ(Received(), Bytes({0x11, 0x11, 0x11, 0x22, 0x11, 0x11, 0x11, 0x22}));
}

// ---- Opcodes 0x10 to 0x12 ----

TEST_F(TrackProgramTest, AuxLevelEvents) {
    ChannelState& c2 = engine.channels[2];
    // Arguments are channel, amount, and 16-bit frames. 127 + 10 = 137 is reached over 4 frames,
    // at 10 / 4 = 2.5 per frame.
    Start(0, ProgramBuilder().Event(0, 0x11, {2, 10, 0, 4}).WaitForever());
    engine.RunTrackProgram(0);
    EXPECT_EQ(c2.auxLevel, 137);
    EXPECT_EQ(c2.auxRampFrames, 4);
    EXPECT_EQ(c2.auxRampStep, 2.5f);

    // Opcode 0x12 resets the level to 127 and the host level to 0. Ramp frames 0xFFFF with step 0
    // mean no ramp is running.
    Start(0, ProgramBuilder().Event(0, 0x12, {2, 10, 0, 4}).WaitForever());
    engine.RunTrackProgram(0);
    EXPECT_EQ(c2.auxLevel, 127);
    EXPECT_EQ(c2.auxHostLevel, 0u);
    EXPECT_EQ(c2.auxRampFrames, 0xFFFF);
    EXPECT_EQ(c2.auxRampStep, 0.0f);

    Start(0, ProgramBuilder().Event(0, 0x11, {2, 200, 0, 1}).WaitForever());
    engine.RunTrackProgram(0);
    // 127 + 200 = 327 is clamped to 255.
    EXPECT_EQ(c2.auxLevel, 255);

    // Opcode 0x10 sets both the base and the current aux level of channel 7, and clears the host
    // level.
    Start(0, ProgramBuilder().Event(0, 0x10, {7, 40}).WaitForever());
    engine.RunTrackProgram(0);
    EXPECT_EQ(engine.channels[7].auxLevelBase, 40);
    EXPECT_EQ(engine.channels[7].auxLevel, 40);
    EXPECT_EQ(engine.channels[7].auxHostLevel, 0u);
}

// ---- Starting, clearing, stopping ----

TEST_F(TrackProgramTest, StartTrackProgramResetsTheTrackButKeepsItsParkedState) {
    engine.StartStream(3, PutStream(0x100, 50), 5);
    ChannelState& c3 = engine.channels[3];
    c3.framesSinceEvent = 9;
    c3.timerPeriod = 2;
    c3.timerCountdown = 1;
    c3.loopStack.push_back(LoopFrame{});
    c3.deferredType = 2;
    c3.fullLevel = 1;
    c3.stopRequest = 1;
    c3.auxLevel = 3;
    // Track 3's share in channel 0: value 10, target 20, step 30, stepsLeft 4.
    engine.channels[0].levels[3] = LevelContribution{10, 20, 30, 4};
    engine.tracksRunMask = 0xFF;

    engine.StartTrackProgram(3, At(kProgram));
    EXPECT_EQ(c3.programPosition.data, rom.data() + kProgram);
    EXPECT_EQ(c3.currentFrame.data, nullptr);
    EXPECT_EQ(c3.framesSinceEvent, 0);
    EXPECT_EQ(c3.timerPeriod, 0);
    EXPECT_EQ(c3.timerCountdown, 0);
    EXPECT_TRUE(c3.loopStack.empty());
    // Only bit 3, track 3's bit, is cleared from the run mask: 0xFF becomes 0xF7.
    EXPECT_EQ(engine.tracksRunMask, 0xF7u);
    EXPECT_EQ(c3.levels[3].value, 0);
    // Track 3's shares are zeroed in every channel, but each keeps its step.
    EXPECT_EQ(engine.channels[0].levels[3].value, 0);
    EXPECT_EQ(engine.channels[0].levels[3].step, 30);
    // Deferred state, owner, fullLevel, stopRequest and aux level all survive the restart.
    EXPECT_EQ(c3.deferredType, 2);
    EXPECT_EQ(c3.ownerTrack, 3);
    EXPECT_EQ(c3.fullLevel, 1);
    EXPECT_EQ(c3.stopRequest, 1);
    EXPECT_EQ(c3.auxLevel, 3);
}

TEST_F(TrackProgramTest, StopAllChannelsClearsPositionsOnly) {
    engine.StartStream(3, PutStream(0x100, 50), 5);
    engine.StartTrackProgram(1, At(kProgram));
    engine.channels[1].timerPeriod = 4;
    engine.StopAllChannels();
    for (const ChannelState& ch : engine.channels) {
        EXPECT_EQ(ch.programPosition.data, nullptr);
        EXPECT_EQ(ch.streamHeader.data, nullptr);
        EXPECT_EQ(ch.firstFrame.data, nullptr);
        EXPECT_EQ(ch.currentFrame.data, nullptr);
    }
    // 320 is 5 × 64, the level StartStream's last argument gave. StopAllChannels clears only the
    // pointers, never levels, owners or timers.
    EXPECT_EQ(engine.channels[3].levels[3].value, 320);
    EXPECT_EQ(engine.channels[3].ownerTrack, 3);
    EXPECT_EQ(engine.channels[1].timerPeriod, 4);
}

}  // namespace
