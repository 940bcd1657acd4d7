/*
 * Tests the two program listings DCSDecoder produces for a track. DescribeTrackProgram returns one
 * OpInfo record per event, with its offset, loop depth, matching loop start, opcode, arguments,
 * description and hex. ExplainTrackProgram turns those records into lines with a first column
 * padded to 60 characters, four blanks and a comment. The fixture appends headers one after
 * another through SetTrack, so tests can lay out several tracks without tracking offsets. Tests
 * cover a worked program byte for byte, each opcode's text by version index, loop nesting and
 * indentation, prefixes, deferred and invalid tracks, the chip's end, and the printf-like Format.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/DCSDecoder.h"
#include "support/ProgramBuilder.h"
#include "support/TestDecoder.h"
#include "support/TestHost.h"

namespace {

// A 4 KiB U2 image on a DCS-95 board with the track index at 0x10 and the track headers from
// 0x100 on, each placed after the one before.
class TrackListingTest : public ::testing::Test {
protected:
    static constexpr size_t kRomSize = 0x1000;
    static constexpr uint32_t kIndex = 0x10;
    static constexpr uint32_t kHeaders = 0x100;

    void SetUp() override {
        rom.assign(kRomSize, 0);
        // UseImage points chip 0 and the index at the given vector; the mask stays kRomSize - 1
        // even for images of other sizes.
        UseImage(rom);
        decoder.hardwareType = 3;
        decoder.osVersionIndex = 5;
        // Eight tracks, numbered 0 to 7.
        decoder.trackCount = 8;
    }

    void UseImage(std::vector<uint8_t>& image) {
        decoder.chips[0] = ROMChip{0, image.data(), image.size(), kRomSize - 1, false};
        decoder.trackIndex = image.data() + kIndex;
    }

    // Writes a 3-byte big-endian index entry into whichever image is given, so tests can build
    // vectors other than rom.
    void SetEntry(std::vector<uint8_t>& image, int track, uint32_t address) {
        image[kIndex + 3 * track] = static_cast<uint8_t>(address >> 16);
        image[kIndex + 3 * track + 1] = static_cast<uint8_t>(address >> 8);
        image[kIndex + 3 * track + 2] = static_cast<uint8_t>(address);
    }

    // Track `track` gets a header of `type` and `channel` followed by `rest`.
    void SetTrack(int track, uint8_t type, uint8_t channel, const std::vector<uint8_t>& rest) {
        // Each header goes at next_, and next_ then moves past the 2 header bytes and rest. Calls
        // therefore lay tracks out in call order, all inside rom.
        SetEntry(rom, track, next_);
        rom[next_] = type;
        rom[next_ + 1] = channel;
        std::memcpy(rom.data() + next_ + 2, rest.data(), rest.size());
        next_ += static_cast<uint32_t>(2 + rest.size());
    }
    void SetProgram(int track, uint8_t channel, const ProgramBuilder& program) {
        SetTrack(track, 1, channel, program.bytes);
    }

    std::vector<uint8_t> rom;
    TestHost host;
    TestDecoder decoder{&host};

private:
    // Where the next header goes: it starts at kHeaders and only grows, and SetTrack does not
    // compare it with kRomSize.
    uint32_t next_ = kHeaders;
};

// The program track of channel 0 that the worked listing shows.
ProgramBuilder WorkedProgram() {
    ProgramBuilder program;
    program.Play(0, 0, 0x012345, 1)
        .Loop(0, 2)
        .Event(30, 0x07, {0x01, 0xC8})
        .LoopEnd(10)
        .LoopEnd(0)
        .Event(ProgramBuilder::kForever, 0x00);
    return program;
}

// ---- The worked listing ----

TEST_F(TrackListingTest, WorkedListingByteForByte) {
    // The first LoopEnd has a delay, so it takes two lines: a Wait line inside the loop carrying
    // its hex, then a brace one level out with no comment.
    SetProgram(0, 0, WorkedProgram());
    // Every line is its first column filled to 60 characters, four blanks and the comment; the
    // fifth line ends in 63 blanks and the last has no line feed.
    // clang-format off
    const std::string expected =
        "Play(stream $012345);                                           // 0000 01 00 012345 01\n"
        "Loop (2) {                                                      // 0000 0E 02\n"
        "  Wait(30) SetMixingLevel(channel 1, level 200);                // 001E 07 01 C8\n"
        "  Wait(10)                                                      // 000A 0F\n"
        "}                                                               \n"
        "LoopEnd                                                         // 0000 0F Unmatched loop end opcode (0x0F)\n"
        "Wait(Forever) End;                                              // FFFF 00";
    // clang-format on
    EXPECT_EQ(decoder.ExplainTrackProgram(0, ""), expected);
    // The same bytes must give the same text at these other indexes; index 2, where opcode 0x04
    // changes size, is not among them.
    for (int index : {0, 1, 3, 4, 6}) {
        decoder.osVersionIndex = index;
        EXPECT_EQ(decoder.ExplainTrackProgram(0, ""), expected) << index;
    }
}

TEST_F(TrackListingTest, WorkedListingRecords) {
    SetProgram(0, 0, WorkedProgram());
    const std::vector<OpInfo> records = decoder.DescribeTrackProgram(0);
    ASSERT_EQ(records.size(), 6u);
    // Offsets count from the header's first byte and point at each event's delay. Play takes 8
    // bytes (2 to 9), Loop 4 (10 to 13) and the level event 5 (14 to 18), then each LoopEnd takes
    // 3.
    const uint32_t offsets[] = {2, 10, 14, 19, 22, 25};
    const uint32_t depths[] = {0, 0, 1, 1, 0, 0};
    // loopStartIndex is one more than the record index of the innermost open Loop: the Loop is
    // record 1, so its body and closing brace carry 2. The second LoopEnd closes nothing and stays
    // at depth 0 with -1.
    const int32_t loopStarts[] = {-1, -1, 2, 2, -1, -1};
    const int32_t argCounts[] = {5, 1, 2, 0, 0, 0};
    const uint16_t delays[] = {0, 0, 30, 10, 0, 0xFFFF};
    const uint8_t opcodes[] = {0x01, 0x0E, 0x07, 0x0F, 0x0F, 0x00};
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].offset, offsets[i]) << i;
        EXPECT_EQ(records[i].loopDepth, depths[i]) << i;
        EXPECT_EQ(records[i].loopStartIndex, loopStarts[i]) << i;
        EXPECT_EQ(records[i].argCount, argCounts[i]) << i;
        EXPECT_EQ(records[i].delay, delays[i]) << i;
        EXPECT_EQ(records[i].opcode, opcodes[i]) << i;
    }
    // args holds the argument bytes in ROM order, zero-filled to 8: Play's channel, 3-byte stream
    // address and repeat count.
    const uint8_t playArgs[8] = {0x00, 0x01, 0x23, 0x45, 0x01, 0, 0, 0};
    EXPECT_EQ(std::memcmp(records[0].args, playArgs, 8), 0);
    const uint8_t levelArgs[8] = {0x01, 0xC8, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(records[2].args, levelArgs, 8), 0);
    // Descriptions carry no Wait text; ExplainTrackProgram adds it from the delay, as the worked
    // listing's last line shows.
    EXPECT_EQ(records[0].description, "Play(stream $012345);");
    EXPECT_EQ(records[0].hex, "0000 01 00 012345 01");
    EXPECT_EQ(records[3].description, "}");
    EXPECT_EQ(records[4].description, "LoopEnd");
    EXPECT_EQ(records[5].description, "End;");
}

// ---- Single events ----

struct EventCase {
    const char* name;
    int versionIndex;
    std::vector<uint8_t> event;  // delay, opcode and argument bytes
    std::string description;
    std::string hex;
    // The number of bytes after the opcode that belong to the event; args entries past it must
    // read 0.
    int32_t argCount;
};

class SingleEventTest : public TrackListingTest, public ::testing::WithParamInterface<EventCase> {};

// Every opcode but 0x04 reads the same at index 2 and at the others: each case runs at its own
// index and, for those opcodes, at the other side of that line too.
TEST_P(SingleEventTest, DescriptionHexAndArguments) {
    const EventCase& c = GetParam();
    // Track 0 runs on channel 0; an End follows so that every event has a successor.
    std::vector<uint8_t> program = c.event;
    program.insert(program.end(), {0x00, 0x00, 0x00});
    SetTrack(0, 1, 0, program);
    std::vector<int> indexes = {c.versionIndex};
    // c.event[2] is the opcode that follows the 2 delay bytes. Other opcodes also run at 4 when
    // their own index is 2, and at 2 otherwise, so each crosses the index-2 line.
    if (c.event[2] != 0x04) {
        indexes.push_back(c.versionIndex == 2 ? 4 : 2);
    }
    for (int index : indexes) {
        decoder.osVersionIndex = index;
        const std::vector<OpInfo> records = decoder.DescribeTrackProgram(0);
        ASSERT_FALSE(records.empty()) << index;
        EXPECT_EQ(records[0].description, c.description) << index;
        EXPECT_EQ(records[0].hex, c.hex) << index;
        EXPECT_EQ(records[0].argCount, c.argCount) << index;
        for (int i = 0; i < 8; ++i) {
            // Event bytes 0 and 1 are the delay and byte 2 the opcode, so argument i is event byte
            // 3 + i.
            const uint8_t expected = i < c.argCount ? c.event[static_cast<size_t>(3 + i)] : 0;
            EXPECT_EQ(records[0].args[i], expected) << index << ": " << i;
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Events, SingleEventTest,
    ::testing::Values(
        EventCase{"End", 5, {0, 0, 0x00}, "End;", "0000 00", 0},
        EventCase{"PlayOnce", 5, {0, 0, 0x01, 0, 0x01, 0x23, 0x45, 1},
                  "Play(stream $012345);", "0000 01 00 012345 01", 5},
        EventCase{"PlayForever", 5, {0, 0, 0x01, 0, 0x00, 0x00, 0x10, 0},
                  "Play(stream $000010, repeat forever);", "0000 01 00 000010 00", 5},
        EventCase{"PlayRepeat255", 5, {0, 0, 0x01, 0, 0xAB, 0xCD, 0xEF, 0xFF},
                  "Play(stream $ABCDEF, repeat 255);", "0000 01 00 ABCDEF FF", 5},
        EventCase{"PlayOtherChannel", 5, {0, 0, 0x01, 3, 0x01, 0x23, 0x45, 2},
                  "Play(channel 3,stream $012345, repeat 2);", "0000 01 03 012345 02", 5},
        EventCase{"Stop", 5, {0, 0, 0x02, 2}, "Stop(channel 2);", "0000 02 02", 1},
        EventCase{"Queue", 5, {0, 0, 0x03, 0x00, 0xAB}, "Queue(track $AB);", "0000 03 00AB", 2},
        EventCase{"QueueZero", 5, {0, 0, 0x03, 0x00, 0x00}, "Queue(track $0);", "0000 03 0000", 2},
        EventCase{"QueueWide", 5, {0, 0, 0x03, 0x12, 0x34}, "Queue(track $1234);", "0000 03 1234",
                  2},
        EventCase{"WriteDataPort", 5, {0, 0, 0x04, 0x7F}, "WriteDataPort(byte $7F);",
                  "0000 04 7F", 1},
        EventCase{"WriteDataPortIndex3", 3, {0, 0, 0x04, 0x0A}, "WriteDataPort(byte $0A);",
                  "0000 04 0A", 1},
        EventCase{"SetChannelTimerIndex2", 2, {0, 0, 0x04, 0x12, 0x34, 0x56},
                  "SetChannelTimer(byte $12, counter $3456);", "0000 04 12 3456", 3},
        EventCase{"StartDeferred", 5, {0, 0, 0x05, 4}, "StartDeferred(channel 4);", "0000 05 04",
                  1},
        EventCase{"SetVariable", 5, {0, 0, 0x06, 0x05, 0x03},
                  "SetVariable(var $05, value $03);", "0000 06 05 03", 2},
        EventCase{"SetVariableIndex2", 2, {0, 0, 0x06, 0xFE, 0x80},
                  "SetVariable(var $FE, value $80);", "0000 06 FE 80", 2},
        EventCase{"SetVariableIndex3", 3, {0, 0, 0x06, 0x01, 0x02},
                  "SetVariable(var $01, value $02);", "0000 06 01 02", 2},
        EventCase{"SetLevelOwnChannel", 5, {0, 0, 0x07, 0, 0xC8}, "SetMixingLevel(level 200);",
                  "0000 07 00 C8", 2},
        EventCase{"SetLevelOtherChannel", 5, {0, 0, 0x07, 1, 0xC8},
                  "SetMixingLevel(channel 1, level 200);", "0000 07 01 C8", 2},
        EventCase{"Increase", 5, {0, 0, 0x08, 0, 0x05}, "SetMixingLevel(increase 5);",
                  "0000 08 00 05", 2},
        EventCase{"Decrease", 5, {0, 0, 0x09, 7, 0xFF},
                  "SetMixingLevel(channel 7, decrease 255);", "0000 09 07 FF", 2},
        EventCase{"RampLevel", 5, {0, 0, 0x0A, 0, 0xC8, 0xFF, 0xFF},
                  "SetMixingLevel(level 200, steps 65535);", "0000 0A 00 C8 FFFF", 4},
        EventCase{"RampIncrease", 5, {0, 0, 0x0B, 2, 0x10, 0x00, 0x20},
                  "SetMixingLevel(channel 2, increase 16, steps 32);", "0000 0B 02 10 0020", 4},
        EventCase{"RampDecrease", 5, {0, 0, 0x0C, 0, 0x80, 0x01, 0x00},
                  "SetMixingLevel(decrease 128, steps 256);", "0000 0C 00 80 0100", 4},
        EventCase{"Nop", 5, {0, 0, 0x0D}, "NOP;", "0000 0D", 0},
        EventCase{"LoopCounted", 5, {0, 0, 0x0E, 3}, "Loop (3) {", "0000 0E 03", 1},
        EventCase{"LoopForever", 5, {0, 0, 0x0E, 0}, "Loop {", "0000 0E 00", 1},
        EventCase{"LoopEndUnmatched", 5, {0, 0, 0x0F}, "LoopEnd", "0000 0F", 0},
        EventCase{"Opcode10", 5, {0, 0, 0x10, 2, 0x7F}, "Opcode$10($02,$7F);", "0000 10 02 7F",
                  2},
        EventCase{"Opcode11", 5, {0, 0, 0x11, 2, 0x80, 0x01, 0x02},
                  "Opcode$11($02,$80,$0102);", "0000 11 02 80 0102", 4},
        EventCase{"Opcode12", 5, {0, 0, 0x12, 0, 0xFF, 0xAB, 0xCD},
                  "Opcode$12($00,$FF,$ABCD);", "0000 12 00 FF ABCD", 4},
        EventCase{"Invalid13", 5, {0, 0, 0x13, 0x44, 0x55}, "InvalidOpcode$13;", "0000 13", 0},
        EventCase{"InvalidFF", 2, {0x12, 0x34, 0xFF}, "InvalidOpcode$FF;", "1234 FF", 0},
        EventCase{"DelayedNop", 5, {0x00, 0x1E, 0x0D}, "NOP;", "001E 0D", 0}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(TrackListingTest, OpcodeFourTakesThreeBytesOnlyAtIndexTwo) {
    // 04 12, then End at index 5; 04 12 0000, then End at index 2.
    SetTrack(0, 1, 0, {0x00, 0x00, 0x04, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00});
    for (int index : {2, 3, 5}) {
        decoder.osVersionIndex = index;
        const std::vector<OpInfo> records = decoder.DescribeTrackProgram(0);
        ASSERT_EQ(records.size(), 2u) << index;
        // At index 2 opcode 0x04 takes three argument bytes, so the End starts at 2 + 6 = 8; at
        // the others it takes one, so the End starts at 2 + 4 = 6.
        EXPECT_EQ(records[1].offset, index == 2 ? 8u : 6u) << index;
        EXPECT_EQ(records[1].opcode, 0x00) << index;
    }
}

TEST_F(TrackListingTest, EventsThatEndTheWalk) {
    // Delay 0xFFFF (whatever the opcode), End and an invalid opcode are the last records;
    // nothing after them is read.
    SetProgram(0, 0, ProgramBuilder().Nop(1).Event(0xFFFF, 0x01, {2, 0, 0, 0x40, 0}).Nop(2));
    SetProgram(1, 0, ProgramBuilder().Nop(1).End(3).Nop(2));
    SetProgram(2, 0, ProgramBuilder().Nop(1).Event(4, 0x13).Nop(2).End());
    // Each track lists its Nop(1) and the ending event; the Nop(2) after that never appears.
    const size_t counts[] = {2, 2, 2};
    for (int track = 0; track < 3; ++track) {
        EXPECT_EQ(decoder.DescribeTrackProgram(track).size(), counts[track]) << track;
    }
    EXPECT_EQ(decoder.DescribeTrackProgram(0)[1].description,
              "Play(channel 2,stream $000040, repeat forever);");
    // Only the second line is compared: an invalid opcode keeps its Wait, and its hex shows only
    // the delay and opcode.
    const std::string text = decoder.ExplainTrackProgram(2, "");
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "Wait(4) InvalidOpcode$13;                                       // 0004 13");
}

TEST_F(TrackListingTest, WaitTexts) {
    // 65534 is the largest delay printed as a number; the 0xFFFF from WaitForever prints as
    // Forever.
    SetProgram(0, 0, ProgramBuilder().Nop(65534).Nop(1).WaitForever());
    const std::string text = decoder.ExplainTrackProgram(0, "");
    const std::string lines[] = {
        "Wait(65534) NOP;                                                // FFFE 0D",
        "Wait(1) NOP;                                                    // 0001 0D",
        "Wait(Forever) NOP;                                              // FFFF 0D"};
    // Lines are joined with a line feed, and none follows the last.
    EXPECT_EQ(text, lines[0] + "\n" + lines[1] + "\n" + lines[2]);
}

// ---- Loops ----

TEST_F(TrackListingTest, NestedLoopsIndentAndMatchTheInnermost) {
    SetProgram(0, 0, ProgramBuilder().Loop(0, 2).Loop(0, 3).Nop(5).LoopEnd(0).LoopEnd(0).End());
    const std::vector<OpInfo> records = decoder.DescribeTrackProgram(0);
    ASSERT_EQ(records.size(), 6u);
    // A Loop record carries the depth outside it, while body and closing records carry the depth
    // inside. In the text a closing brace is therefore indented one level less than its record's
    // depth.
    const uint32_t depths[] = {0, 1, 2, 2, 1, 0};
    const int32_t loopStarts[] = {-1, 1, 2, 2, 1, -1};
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].loopDepth, depths[i]) << i;
        EXPECT_EQ(records[i].loopStartIndex, loopStarts[i]) << i;
    }
    // clang-format off
    const std::string expected =
        "Loop (2) {                                                      // 0000 0E 02\n"
        "  Loop (3) {                                                    // 0000 0E 03\n"
        "    Wait(5) NOP;                                                // 0005 0D\n"
        "  }                                                             // 0000 0F\n"
        "}                                                               // 0000 0F\n"
        "End;                                                            // 0000 00";
    // clang-format on
    EXPECT_EQ(decoder.ExplainTrackProgram(0, ""), expected);
}

TEST_F(TrackListingTest, LoopWithoutEndIsMatchedLikeAnyOther) {
    // A count-0 loop stops the duration walk, but the listing closes it at its LoopEnd like any
    // other loop and goes on.
    SetProgram(0, 0, ProgramBuilder().Loop(0, 0).Nop(1).LoopEnd(0).Nop(2).End());
    const std::vector<OpInfo> records = decoder.DescribeTrackProgram(0);
    ASSERT_EQ(records.size(), 5u);  // the walk lists past a loop without end
    EXPECT_EQ(records[0].description, "Loop {");
    EXPECT_EQ(records[2].description, "}");
    EXPECT_EQ(records[2].loopStartIndex, 1);
    EXPECT_EQ(records[3].loopDepth, 0u);
    EXPECT_EQ(records[3].loopStartIndex, -1);
}

TEST_F(TrackListingTest, LoopsStillOpenAtTheEndAddNothing) {
    SetProgram(0, 0, ProgramBuilder().Loop(0, 2).Nop(1).End());
    const std::vector<OpInfo> records = decoder.DescribeTrackProgram(0);
    ASSERT_EQ(records.size(), 3u);
    // The End inside the unclosed loop stays at depth 1 and is indented, and no closing brace is
    // added at the end.
    EXPECT_EQ(records[2].loopDepth, 1u);
    EXPECT_EQ(records[2].loopStartIndex, 1);
    // clang-format off
    EXPECT_EQ(decoder.ExplainTrackProgram(0, ""),
              "Loop (2) {                                                      // 0000 0E 02\n"
              "  Wait(1) NOP;                                                  // 0001 0D\n"
              "  End;                                                          // 0000 00");
    // clang-format on
}

TEST_F(TrackListingTest, UnmatchedLoopEndKeepsItsWaitAndLeavesTheDepth) {
    // An unmatched LoopEnd stays on one line, with its Wait before the name and a note after the
    // hex. The depth does not drop below 0, as the NOP after it starts at column 0.
    SetProgram(0, 0, ProgramBuilder().LoopEnd(4).Nop(0).End());
    // clang-format off
    EXPECT_EQ(decoder.ExplainTrackProgram(0, ""),
              "Wait(4) LoopEnd                                                 // 0004 0F Unmatched loop end opcode (0x0F)\n"
              "NOP;                                                            // 0000 0D\n"
              "End;                                                            // 0000 00");
    // clang-format on
}

TEST_F(TrackListingTest, IndentationStopsAtTheDeepestNestingAProgramMayHold) {
    // Seventy loops, one inside the next, around a NOP; the innermost closes after a wait. Lines
    // below depth 64 stand two blanks a loop deep as always, deeper ones at depth 64, while the
    // records keep their true depths.
    constexpr uint32_t kLoops = 70;
    // Declared static so that the lambda below can use it without a capture.
    static constexpr uint32_t kDeepest = 64;
    ProgramBuilder program;
    for (uint32_t i = 0; i < kLoops; ++i) {
        program.Loop(0, 2);
    }
    program.Nop(5).LoopEnd(3);
    for (uint32_t i = 1; i < kLoops; ++i) {
        program.LoopEnd(0);
    }
    SetProgram(0, 0, program.End());

    const std::vector<OpInfo> records = decoder.DescribeTrackProgram(0);
    // 70 Loops, 70 LoopEnds, the NOP and the End make 2 × 70 + 2 records.
    ASSERT_EQ(records.size(), 2 * kLoops + 2);
    EXPECT_EQ(records[kLoops - 1].loopDepth, kLoops - 1);
    EXPECT_EQ(records[kLoops].loopDepth, kLoops);  // the NOP
    EXPECT_EQ(records[kLoops + 1].loopDepth, kLoops);
    EXPECT_EQ(records[kLoops + 1].description, "}");

    // Builds one expected line: 2 × min(depth, 64) blanks, the text padded to at least 60
    // characters, four blanks and the comment. An empty comment leaves the line ending in blanks.
    const auto line = [](uint32_t depth, const std::string& text, const std::string& comment) {
        std::string column = std::string(2 * std::min(depth, kDeepest), ' ') + text;
        column.resize(std::max<size_t>(column.size(), 60), ' ');
        return column + "    " + comment;
    };
    std::string expected;
    for (uint32_t depth = 0; depth < kLoops; ++depth) {
        expected += line(depth, "Loop (2) {", "// 0000 0E 02") + "\n";
    }
    expected += line(kLoops, "Wait(5) NOP;", "// 0005 0D") + "\n";
    // The innermost LoopEnd has a delay, so it splits into a Wait line at the body depth and a
    // brace line without a comment one level out.
    expected += line(kLoops, "Wait(3) ", "// 0003 0F") + "\n";
    expected += line(kLoops - 1, "}", "") + "\n";
    // The other 69 LoopEnds close loops at depths 68 down to 0, each brace indented one level less
    // than the body it closes.
    for (uint32_t depth = kLoops - 1; depth > 0; --depth) {
        expected += line(depth - 1, "}", "// 0000 0F") + "\n";
    }
    expected += line(0, "End;", "// 0000 00");
    const std::string text = decoder.ExplainTrackProgram(0, "");
    EXPECT_EQ(text, expected);
    // The boundary as plain text: the line at depth 63 has 126 blanks, those at 64 and 65 128.
    EXPECT_NE(text.find("\n" + std::string(126, ' ') + "Loop (2) {"), std::string::npos);
    EXPECT_EQ(text.find(std::string(129, ' ') + "Loop"), std::string::npos);
    // Past 60 characters no padding is added, so the four blanks follow the text directly.
    EXPECT_NE(text.find("\n" + std::string(128, ' ') + "Wait(5) NOP;    // 0005 0D\n"),
              std::string::npos);
}

TEST_F(TrackListingTest, LongFirstColumnIsNotCut) {
    // Inside a loop, the 2-blank indent plus the Wait and Play text exceed 60 characters; the line
    // keeps all of it and adds only the four blanks.
    SetProgram(0, 0, ProgramBuilder().Loop(0, 1).Play(65534, 3, 0x012345, 0).LoopEnd(0).End());
    const std::string text = decoder.ExplainTrackProgram(0, "");
    EXPECT_NE(text.find("\n  Wait(65534) Play(channel 3,stream $012345, repeat forever);    "
                        "// FFFE 01 03 012345 00\n"),
              std::string::npos)
        << text;
}

// ---- Prefixes, deferred and invalid tracks ----

TEST_F(TrackListingTest, PrefixIsTextOnEveryLine) {
    SetProgram(0, 0, ProgramBuilder().Loop(0, 2).LoopEnd(3).End());
    // The prefix contains %s and %n, which must appear as plain text at the start of every line
    // rather than be expanded.
    const std::string prefix = "%s%n|";
    const std::string text = decoder.ExplainTrackProgram(0, prefix.c_str());
    size_t lines = 0;
    // Lines are split at each line feed; the start <= size bound also checks the text after the
    // last one.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        EXPECT_EQ(text.compare(start, prefix.size(), prefix), 0) << text.substr(start, end);
        ++lines;
        start = end + 1;
    }
    EXPECT_EQ(lines, 4u);  // the delayed loop end takes two lines
    // The last line is the prefix directly followed by End; with no indent, because the loop has
    // closed.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1, prefix.size() + 4), prefix + "End;");
}

TEST_F(TrackListingTest, DeferredTracks) {
    // The arguments are type, then channel, then rest: type 2 takes a 16-bit value, and type 3 a
    // variable byte and a table byte.
    SetTrack(0, 2, 3, {0x00, 0x12});
    SetTrack(1, 3, 1, {0x05, 0x03});  // variable 5, table 3
    SetTrack(2, 3, 0, {0x85, 0xF0});  // variable 0x85, table 0xF0
    SetTrack(3, 2, 0, {0xFF, 0xFE});
    EXPECT_EQ(decoder.ExplainTrackProgram(0, ""), "Deferred ($0012)");
    EXPECT_EQ(decoder.ExplainTrackProgram(0, "%s> "), "%s> Deferred ($0012)");
    EXPECT_EQ(decoder.ExplainTrackProgram(1, ""), "Deferred Indirect ($03[$05])");
    // Deferred texts print their hex values in lowercase, unlike the uppercase used in program
    // listings.
    EXPECT_EQ(decoder.ExplainTrackProgram(2, "  "), "  Deferred Indirect ($f0[$85])");
    EXPECT_EQ(decoder.ExplainTrackProgram(3, ""), "Deferred ($fffe)");
    // Deferred tracks have no program, so no records come back.
    for (int track = 0; track < 4; ++track) {
        EXPECT_TRUE(decoder.DescribeTrackProgram(track).empty()) << track;
    }
}

TEST_F(TrackListingTest, InvalidTracks) {
    SetProgram(0, 0, ProgramBuilder().End());
    // A first entry byte of 0xFF marks the slot empty.
    SetEntry(rom, 1, 0xFF0100);  // empty slot
    SetTrack(2, 4, 0, {0x00, 0x00, 0x00});
    SetTrack(3, 1, 8, {0x00, 0x00, 0x00});
    // Track 8 is one past trackCount; types 4 and channel 8 make tracks 2 and 3 invalid.
    for (int track : {1, 2, 3, 8, 0xFFFF, -1}) {
        EXPECT_TRUE(decoder.DescribeTrackProgram(track).empty()) << track;
        // The invalid-track text is returned without the prefix.
        EXPECT_EQ(decoder.ExplainTrackProgram(track, "> "), "[Invalid track]") << track;
    }
    // A number above 65,535 names the track of its low 16 bits.
    EXPECT_EQ(decoder.DescribeTrackProgram(0x10000).size(), 1u);
    EXPECT_EQ(decoder.ExplainTrackProgram(0x10000, ""), decoder.ExplainTrackProgram(0, ""));

    decoder.trackCount = 0;  // no catalog
    EXPECT_TRUE(decoder.DescribeTrackProgram(0).empty());
    EXPECT_EQ(decoder.ExplainTrackProgram(0, ""), "[Invalid track]");
}

TEST_F(TrackListingTest, OneEventGivesOneLineWithoutLineFeed) {
    SetProgram(0, 0, ProgramBuilder().End(7));
    // With one event the text is a single line, because lines are joined rather than each
    // terminated.
    EXPECT_EQ(decoder.ExplainTrackProgram(0, ""),
              "Wait(7) End;                                                    // 0007 00");
}

// ---- The chip's end ----

TEST_F(TrackListingTest, ProgramRunningToTheChipsLastByteListsWhatFits) {
    // A loop without end stops the duration walk, so the lookup succeeds; the listing walks on
    // through the events behind it up to the last byte of an image of exactly its size.
    ProgramBuilder program;
    program.Loop(0, 0).Nop(1).LoopEnd(0).Nop(2).Nop(3);
    // The image ends exactly at the program's last byte: 0x100 bytes before the header, the 2
    // header bytes, then the program.
    std::vector<uint8_t> image(kHeaders + 2 + program.bytes.size());
    SetEntry(image, 0, kHeaders);
    // Type 1 marks a program track; the channel byte stays 0.
    image[kHeaders] = 0x01;
    std::memcpy(image.data() + kHeaders + 2, program.bytes.data(), program.bytes.size());
    UseImage(image);
    std::vector<OpInfo> records = decoder.DescribeTrackProgram(0);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records.back().description, "NOP;");
    // The final NOP's 3 bytes end on the image's last byte, measured from the header as record
    // offsets are.
    EXPECT_EQ(records.back().offset + 3, image.size() - kHeaders);
    const std::string text = decoder.ExplainTrackProgram(0, "");
    EXPECT_EQ(text.substr(text.rfind('\n') + 1),
              "Wait(3) NOP;                                                    // 0003 0D");

    // An event whose argument bytes are cut by the chip's end is not listed.
    program.Play(0, 0, 0x40, 1);
    std::vector<uint8_t> cut(kHeaders + 2 + program.bytes.size() - 2);
    std::memcpy(cut.data(), image.data(), kHeaders + 2);
    std::memcpy(cut.data() + kHeaders + 2, program.bytes.data(), program.bytes.size() - 2);
    UseImage(cut);
    records = decoder.DescribeTrackProgram(0);
    // The cut Play is dropped, and the listing ends at the NOP before it.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records.back().description, "NOP;");
}

// ---- Formatting ----

TEST(TextFormat, FormatsLikePrintf) {
    // Format takes printf-style arguments and returns a std::string; these cases cover width, zero
    // padding, left alignment, hex case and a zero printed with %0X.
    EXPECT_EQ(DCSDecoder::Format("%s-%d-%u-%04X-%02x-%0X-%06X", "ab", -5, 200u, 0x1Fu, 0xAu, 0u,
                                 0x12345u),
              "ab--5-200-001F-0a-0-012345");
    EXPECT_EQ(DCSDecoder::Format("%-6s|", "ab"), "ab    |");
    EXPECT_EQ(DCSDecoder::Format("%s", ""), "");
    // The second pass sees every argument again, also past what one register pass holds.
    EXPECT_EQ(DCSDecoder::Format("%d %d %d %d %d %d %d %d %s", 1, 2, 3, 4, 5, 6, 7, 8, "nine"),
              "1 2 3 4 5 6 7 8 nine");
    // A 5000-character argument checks that the output is not cut at some fixed length.
    const std::string longText(5000, 'x');
    EXPECT_EQ(DCSDecoder::Format("[%s]", longText.c_str()), "[" + longText + "]");
}

TEST(TextFormat, TextEndsAtTheFirstNul) {
    // %c with 0 writes a NUL into the output; the returned string stops there, so "de" is lost.
    EXPECT_EQ(DCSDecoder::Format("ab%cde", 0), "ab");
}

TEST(TextFormat, ConversionFailureGivesFormatError) {
    // In the C locale a wide character outside ASCII cannot be converted.
    EXPECT_EQ(DCSDecoder::Format("%ls", L"\u263A"), "[Format Error]");
}

}  // namespace
