/*
 * Tests DCSDecoder::GetTrackInfo, which looks a track number up in the track index and reads that
 * track's header. For program tracks it also walks the event program to total a duration and a
 * forever flag. The fixture makes a zeroed image chip 0, points the decoder's trackIndex into it,
 * and writes 3-byte big-endian index entries and headers through small helpers. SetProgram turns
 * track 0 into a type 1 track on channel 0. The tests cover rejected numbers, entries and headers,
 * deferred headers of types 2 and 3, reads that would run past the chip, and a table of programs
 * with their expected durations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/DCSDecoder.h"
#include "support/ProgramBuilder.h"
#include "support/TestDecoder.h"
#include "support/TestHost.h"

namespace {

// A 4 KiB U2 image on a DCS-95 board: track index at 0x10, headers and programs behind it,
// streams at 0x800 (500 frames) and 0x900 (100 frames).
class TrackInfoTest : public ::testing::Test {
protected:
    static constexpr size_t kRomSize = 0x1000;
    static constexpr uint32_t kIndex = 0x10;
    static constexpr uint32_t kHeader = 0x200;
    static constexpr uint32_t kStream500 = 0x800;
    static constexpr uint32_t kStream100 = 0x900;

    void SetUp() override {
        rom.assign(kRomSize, 0);
        // Chip 0 covers the whole image, and kRomSize - 1 acts as its address mask, so index
        // addresses are reduced to 4 KiB offsets as the masking test shows.
        decoder.chips[0] = ROMChip{0, rom.data(), rom.size(), kRomSize - 1, false};
        decoder.hardwareType = 3;
        // The duration table overrides this index per row, to check event sizes that depend on it.
        decoder.osVersionIndex = 5;
        decoder.trackIndex = rom.data() + kIndex;
        // With a count of 4, numbers 0 to 3 are tracks and 4 or more are rejected.
        decoder.trackCount = 4;
        // Each stream starts with its frame count as two big-endian bytes: 0x01F4 is 500 and
        // 0x0064 is 100.
        Put(kStream500, {0x01, 0xF4});
        Put(kStream100, {0x00, 0x64});
    }

    // offset plus the byte count must stay within kRomSize, because memcpy writes straight into
    // the image.
    void Put(size_t offset, const std::vector<uint8_t>& bytes) {
        std::memcpy(rom.data() + offset, bytes.data(), bytes.size());
    }
    // Entries are 3 bytes each, address high byte first, so track t sits at kIndex + 3t. For
    // example, track 1 with 0x300 writes 00 03 00 at 0x13.
    void SetEntry(int track, uint32_t address) {
        Put(kIndex + 3 * track,
            {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
             static_cast<uint8_t>(address)});
    }
    // Track 0 becomes a program track on channel 0 with this program.
    void SetProgram(const std::vector<uint8_t>& program, size_t at = kHeader) {
        SetEntry(0, static_cast<uint32_t>(at));
        // The header is type 1 then channel 0, and the program follows directly, so its first
        // event starts at at + 2.
        std::vector<uint8_t> header = {0x01, 0x00};
        header.insert(header.end(), program.begin(), program.end());
        Put(at, header);
    }

    std::vector<uint8_t> rom;
    TestHost host;
    TestDecoder decoder{&host};
};

// ---- Lookup ----

TEST_F(TrackInfoTest, NumbersAtOrBeyondTheCountAreNotTracks) {
    // Track 3 is the last valid number; its header is type 2 on channel 1 with value 0x0007, so no
    // program walk is needed.
    SetEntry(3, kHeader);
    Put(kHeader, {0x02, 0x01, 0x00, 0x07});
    TrackInfo info;
    EXPECT_TRUE(decoder.GetTrackInfo(3, info));
    // A failed lookup leaves deferredValue alone (see the next test), so the -1 checked here is
    // the value a fresh TrackInfo starts with.
    TrackInfo fresh;
    EXPECT_FALSE(decoder.GetTrackInfo(4, fresh));
    EXPECT_EQ(fresh.deferredValue, -1);
    // 0xFFFF, the largest 16-bit number, is also out of range.
    EXPECT_FALSE(decoder.GetTrackInfo(0xFFFF, fresh));
}

TEST_F(TrackInfoTest, InvalidEntriesAndHeadersGiveFalse) {
    struct Case {
        const char* name;
        std::vector<uint8_t> entry;
        std::vector<uint8_t> header;
    };
    // Each case changes one thing from a valid deferred header at kHeader. A first entry byte of
    // 0xFF marks an empty entry whatever follows, channels run 0 to 7, and only types 1 to 3 are
    // accepted. The last two addresses lie outside the data chip 0 holds; the wider mask keeps
    // 0x1000 from folding back to 0.
    const Case cases[] = {
        {"empty entry, address bytes not 0xFF", {0xFF, 0x12, 0x34}, {0x02, 0x00, 0x00, 0x01}},
        {"channel 8", {0x00, 0x02, 0x00}, {0x02, 0x08, 0x00, 0x01}},
        {"type 0", {0x00, 0x02, 0x00}, {0x00, 0x00, 0x00, 0x01}},
        {"type 4", {0x00, 0x02, 0x00}, {0x04, 0x00, 0x00, 0x01}},
        {"header in an empty chip slot", {0x20, 0x02, 0x00}, {0x02, 0x00, 0x00, 0x01}},
        {"header past the image", {0x00, 0x10, 0x00}, {0x02, 0x00, 0x00, 0x01}},
    };
    // Set beforehand so that the reset of the fields after a failure shows.
    decoder.chips[0].mask = 0x1FFFFF;
    for (const Case& c : cases) {
        Put(kIndex, c.entry);
        Put(kHeader, c.header);
        // Every field starts non-zero so the checks show what a failed lookup clears: every field
        // returns to zero or false except deferredValue, which keeps 0x55.
        TrackInfo info{0x123, 5, 2, 0x55, 9, true};
        EXPECT_FALSE(decoder.GetTrackInfo(0, info)) << c.name;
        EXPECT_EQ(info.address, 0u) << c.name;
        EXPECT_EQ(info.channel, 0u) << c.name;
        EXPECT_EQ(info.type, 0) << c.name;
        EXPECT_EQ(info.duration, 0) << c.name;
        EXPECT_FALSE(info.forever) << c.name;
        EXPECT_EQ(info.deferredValue, 0x55) << c.name;
    }
}

// Types 2 and 3 are deferred. The two bytes after the channel are read big-endian into
// deferredValue, and the duration stays 0; for example, 12 34 gives 0x1234.
TEST_F(TrackInfoTest, DeferredHeadersGiveTheirValue) {
    SetEntry(1, 0x300);
    Put(0x300, {0x02, 0x03, 0x12, 0x34});
    SetEntry(2, 0x304);
    Put(0x304, {0x03, 0x01, 0x05, 0x02});
    SetEntry(3, 0x308);
    Put(0x308, {0x02, 0x07, 0xFE, 0xDC});

    TrackInfo info;
    ASSERT_TRUE(decoder.GetTrackInfo(1, info));
    EXPECT_EQ(info.address, 0x300u);
    EXPECT_EQ(info.channel, 3u);
    EXPECT_EQ(info.type, 2);
    EXPECT_EQ(info.deferredValue, 0x1234);
    EXPECT_EQ(info.duration, 0);
    EXPECT_FALSE(info.forever);

    ASSERT_TRUE(decoder.GetTrackInfo(2, info));
    EXPECT_EQ(info.type, 3);
    EXPECT_EQ(info.channel, 1u);
    EXPECT_EQ(info.deferredValue, 0x0502);

    ASSERT_TRUE(decoder.GetTrackInfo(3, info));
    // Only the low 16 bits are compared, which holds whether or not 0xFEDC is sign-extended in the
    // signed field.
    EXPECT_EQ(static_cast<uint16_t>(info.deferredValue), 0xFEDC);
}

TEST_F(TrackInfoTest, AddressIsKeptAsTheIndexHoldsIt) {
    // 0x001300 masked by the 4 KiB chip's mask is offset 0x300.
    SetEntry(0, 0x001300);
    // The program is a single End event with delay 0x000A, so the duration is 10 and deferredValue
    // keeps its -1.
    Put(0x300, {0x01, 0x06, 0x00, 0x0A, 0x00});
    TrackInfo info;
    ASSERT_TRUE(decoder.GetTrackInfo(0, info));
    // The address is returned as the index holds it, unmasked.
    EXPECT_EQ(info.address, 0x001300u);
    EXPECT_EQ(info.channel, 6u);
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.deferredValue, -1);
    EXPECT_EQ(info.duration, 10);
}

TEST_F(TrackInfoTest, DataThatDoesNotFitItsChipGivesFalse) {
    TrackInfo info;
    // No index at all.
    decoder.trackIndex = nullptr;
    EXPECT_FALSE(decoder.GetTrackInfo(0, info));

    // An index that starts inside U2 but whose entry runs past its end.
    decoder.trackIndex = rom.data() + kRomSize - 2;
    EXPECT_FALSE(decoder.GetTrackInfo(0, info));
    decoder.trackIndex = rom.data() + kIndex;

    // A deferred header cut off after its channel byte.
    SetEntry(0, kRomSize - 2);
    // A deferred header needs two value bytes after the channel, but only the type and channel
    // bytes fit before the end.
    Put(kRomSize - 2, {0x02, 0x00});
    EXPECT_FALSE(decoder.GetTrackInfo(0, info));

    // A program whose last event runs past the end of the chip.
    SetEntry(0, kRomSize - 8);
    // After the header come a NOP with delay 1 and then, in the last three bytes, delay 2 with
    // opcode 0x10, an event that needs five bytes.
    Put(kRomSize - 8, {0x01, 0x00, 0x00, 0x01, 0x0D, 0x00, 0x02, 0x10});
    EXPECT_FALSE(decoder.GetTrackInfo(0, info));
    // The same program with room for its last event fits.
    Put(kRomSize - 8, {0x01, 0x00, 0x00, 0x01, 0x0D, 0x00, 0x02, 0x00});
    ASSERT_TRUE(decoder.GetTrackInfo(0, info));
    // The total is 1 from the NOP plus 2 from the End's delay.
    EXPECT_EQ(info.duration, 3);
}

// ---- Duration walk ----

struct DurationCase {
    const char* name;
    std::vector<uint8_t> program;
    int32_t duration;
    bool forever;
    // Most rows keep the fixture's version index 5; rows that check version-dependent event sizes
    // set 2 or 3.
    int32_t osVersionIndex = 5;
};

// The walk adds each event's delay, multiplies a loop body by its count, and counts an endless
// stream's frames when the program then waits forever. For example, Loop(5, 3), Nop(10),
// LoopEnd(2), End(0) gives 5 + 3 × (10 + 2) = 41. Nested counts 2 and 3 around Nop(5), with Nop(1)
// after the inner loop, give 2 × (3 × 5 + 1) = 32. A count of 0 never ends, so the walk stops at
// its LoopEnd with forever set.
TEST_F(TrackInfoTest, DurationWalk) {
    using P = ProgramBuilder;
    // Every case is laid out so that a wrongly sized event would change the result.
    const DurationCase cases[] = {
        {"stays for good at once", P().WaitForever().bytes, 0, true},
        {"delays up to End", P().Nop(10).End(20).bytes, 30, false},
        {"endless stream, then a wait", P().Play(0, 0, kStream500, 0).WaitForever().bytes, 500,
         true},
        {"counted stream adds nothing", P().Play(0, 0, kStream500, 1).WaitForever().bytes, 0, true},
        {"later counted play clears pending",
         P().Play(0, 0, kStream500, 0).Play(3, 1, kStream100, 2).WaitForever().bytes, 3, true},
        {"loop of three", P().Loop(5, 3).Nop(10).LoopEnd(2).End(0).bytes, 41, false},
        {"forever loop ends the walk", P().Loop(0, 0).Nop(10).LoopEnd(2).End(7).bytes, 12, true},
        {"open loop folded at End", P().Loop(0, 2).Nop(10).End(0).bytes, 20, false},
        {"base pending dropped inside a loop",
         P().Play(0, 0, kStream100, 0).Loop(0, 2).Nop(10).WaitForever().bytes, 20, true},
        {"pending of an open loop is multiplied",
         P().Loop(0, 3).Play(0, 0, kStream100, 0).WaitForever().bytes, 300, true},
        {"nested loops", P().Loop(0, 2).Loop(0, 3).Nop(5).LoopEnd(0).Nop(1).LoopEnd(0).End().bytes,
         32, false},
        {"LoopEnd without a loop", P().LoopEnd(4).End(6).bytes, 10, false},
        {"invalid opcode stepped over", P().Event(1, 0x13).End(2).bytes, 3, false},
        {"invalid opcode 0xFF stepped over", P().Event(1, 0xFF).End(2).bytes, 3, false},
        {"unreadable stream counts 0 frames",
         P().Play(0, 0, 0x200000, 0).Play(0, 0, 0x0FFF, 0).WaitForever().bytes, 0, true},
        {"opcodes 0x10 to 0x12 are 5, 7, 7 bytes",
         P().Event(1, 0x10, {0, 0})
             .Event(1, 0x11, {0, 0, 0, 0})
             .Event(1, 0x12, {0, 0, 0, 0})
             .Event(1, 0x0D)
             .End()
             .bytes,
         4, false},
        {"0x04 is 4 bytes past the earliest software", P().Event(1, 0x04, {0}).Nop(1).End().bytes,
         2, false},
        {"0x04 is 6 bytes on the earliest software",
         P().Event(1, 0x04, {9, 0, 0}).Nop(1).End().bytes, 2, false, 2},
        {"0x06 is 5 bytes at index 2", P().Event(1, 0x06, {0, 0}).Nop(1).End().bytes, 2, false, 2},
        {"0x06 is 5 bytes at index 3", P().Event(1, 0x06, {0, 0}).Nop(1).End().bytes, 2, false, 3},
        {"level events are 5 and 7 bytes",
         P().Level(1, 0x07, 0, 1).Level(1, 0x0C, 0, 1, 2).Event(1, 0x0D).End().bytes, 3, false},
    };
    // Every row ends in an End or a forever wait, where the walk stops, so bytes left behind a
    // shorter program by an earlier, longer row are never reached.
    for (const DurationCase& c : cases) {
        decoder.osVersionIndex = c.osVersionIndex;
        SetProgram(c.program);
        TrackInfo info;
        ASSERT_TRUE(decoder.GetTrackInfo(0, info)) << c.name;
        EXPECT_EQ(info.duration, c.duration) << c.name;
        EXPECT_EQ(info.forever, c.forever) << c.name;
        EXPECT_EQ(info.deferredValue, -1) << c.name;
    }
}

TEST_F(TrackInfoTest, ForeverLoopReadsNothingAfterItsLoopEnd) {
    // The program ends exactly at the end of the chip: a walk that went on would run off it.
    const std::vector<uint8_t> program = ProgramBuilder().Loop(0, 0).Nop(10).LoopEnd(2).bytes;
    // The program is placed so that its last byte is the chip's last: kRomSize minus the 2 header
    // bytes minus the program length.
    SetProgram(program, kRomSize - 2 - program.size());
    TrackInfo info;
    ASSERT_TRUE(decoder.GetTrackInfo(0, info));
    // The total is 10 from the NOP plus 2 from the LoopEnd, counted once because the loop never
    // ends.
    EXPECT_EQ(info.duration, 12);
    EXPECT_TRUE(info.forever);
}

TEST_F(TrackInfoTest, SumsWrapModulo32Bits) {
    const std::vector<uint8_t> program = ProgramBuilder()
                                             .Loop(0, 255)
                                             .Loop(0, 255)
                                             .Loop(0, 255)
                                             .Nop(0xFFFE)
                                             .LoopEnd(0)
                                             .LoopEnd(0)
                                             .LoopEnd(0)
                                             .End()
                                             .bytes;
    SetProgram(program);
    TrackInfo info;
    ASSERT_TRUE(decoder.GetTrackInfo(0, info));
    // 0xFFFE × 255³ is about 1.09 × 10¹², far beyond 32 bits, so the expected value wraps in
    // uint32_t and the result is compared as unsigned.
    const uint32_t expected = uint32_t{0xFFFE} * 255u * 255u * 255u;
    EXPECT_EQ(static_cast<uint32_t>(info.duration), expected);
    EXPECT_FALSE(info.forever);
}

}  // namespace
