#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/DCSDecoder.h"
#include "support/ProgramBuilder.h"
#include "support/ROMSetBuilder.h"
#include "support/RecordFindings.h"
#include "support/TestDecoder.h"
#include "support/TestHost.h"

namespace {

using romtest::ROMImage;
using romtest::ROMSet;
using romtest::ROMSetBuilder;

// A ROM set with a catalog at 0x3000: the track index at 0x7000, the indirect-table directory
// at 0x7100, track headers from 0x7200 on and indirect tables from 0x7800 on, in a U2 of 32 KiB,
// and a 4 KiB U3. Addresses select the chip by bits 20 to 22.
class ROMAnalysesTest : public ::testing::Test {
protected:
    static constexpr uint32_t kIndex = 0x7000;
    static constexpr uint32_t kDirectory = 0x7100;
    static constexpr uint32_t kHeaders = 0x7200;
    static constexpr uint32_t kTables = 0x7800;
    static constexpr uint32_t kU3 = 0x100000;

    void AddTrack(uint8_t type, uint8_t channel, const std::vector<uint8_t>& rest) {
        Put24(index_, next_);
        headers_.push_back(type);
        headers_.push_back(channel);
        headers_.insert(headers_.end(), rest.begin(), rest.end());
        next_ = kHeaders + static_cast<uint32_t>(headers_.size());
    }
    void AddProgram(const ProgramBuilder& program) { AddTrack(1, 0, program.bytes); }
    void AddDeferredIndirect(uint8_t variable, uint8_t table) { AddTrack(3, 0, {variable, table}); }
    void AddEmptySlot() { Put24(index_, 0xFF0000); }
    // An index entry that names `address`, wherever it lies.
    void AddEntry(uint32_t address) { Put24(index_, address); }
    // Where the next track header goes.
    uint32_t NextHeader() const { return next_; }
    // Starts a new set: no tracks, directory entries or tables.
    void Clear() {
        index_.clear();
        headers_.clear();
        directory_.clear();
        tables_.clear();
        next_ = kHeaders;
    }

    // Directory entry `n` holds `address`; table contents are the track numbers 0x100 * n + i.
    void SetDirectoryEntry(uint8_t n, uint32_t address) {
        if (directory_.size() < 3u * (n + 1u)) {
            directory_.resize(3u * (n + 1u), 0xFF);
        }
        directory_[3u * n] = static_cast<uint8_t>(address >> 16);
        directory_[3u * n + 1] = static_cast<uint8_t>(address >> 8);
        directory_[3u * n + 2] = static_cast<uint8_t>(address);
    }
    // Table `n` at kTables + 0x40 * n with 32 entries 0x100 * n + i.
    void AddTable(uint8_t n) {
        SetDirectoryEntry(n, kTables + 0x40u * n);
        for (uint16_t i = 0; i < 32; ++i) {
            tables_.push_back({kTables + 0x40u * n + 2u * i, static_cast<uint16_t>(0x100 * n + i)});
        }
    }
    static std::vector<uint16_t> TableTracks(uint8_t n, size_t count) {
        std::vector<uint16_t> tracks;
        for (size_t i = 0; i < count; ++i) {
            tracks.push_back(static_cast<uint16_t>(0x100 * n + i));
        }
        return tracks;
    }

    // Builds the set and installs it.
    void Install() {
        ROMSetBuilder builder(0x8000);
        builder.CatalogAt(0x3000)
            .Chip(3, 0x1000)
            .Tracks(kIndex, kDirectory, static_cast<uint16_t>(index_.size() / 3))
            .Bytes(kIndex, index_)
            .Bytes(kHeaders, headers_);
        if (!directory_.empty()) {
            builder.Bytes(kDirectory, directory_);
        }
        for (const auto& [offset, value] : tables_) {
            builder.Bytes(offset, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
        }
        set = builder.Build();
        set.InstallInto(decoder);
    }

    static void Put24(std::vector<uint8_t>& to, uint32_t value) {
        to.push_back(static_cast<uint8_t>(value >> 16));
        to.push_back(static_cast<uint8_t>(value >> 8));
        to.push_back(static_cast<uint8_t>(value));
    }

    ROMSet set;
    TestHost host;
    TestDecoder decoder{&host};

private:
    std::vector<uint8_t> index_;
    std::vector<uint8_t> headers_;
    std::vector<uint8_t> directory_;
    std::vector<std::pair<uint32_t, uint16_t>> tables_;
    uint32_t next_ = kHeaders;
};

struct Var {
    uint32_t number;
    uint32_t maxValue;
    bool operator==(const Var& o) const { return number == o.number && maxValue == o.maxValue; }
};

std::vector<Var> Variables(const IndirectTableInfo& info) {
    std::vector<Var> out;
    for (const IndirectTableInfo::Variable& v : info.variables) {
        out.push_back({v.number, v.maxValue});
    }
    return out;
}

// ---- Streams ----

TEST_F(ROMAnalysesTest, StreamsOnceEachInAscendingOrder) {
    AddProgram(ProgramBuilder().Play(0, 0, 0x5000, 1).Play(0, 1, 0x4000, 0).End());
    AddProgram(ProgramBuilder().Play(0, 2, 0x5000, 2).Play(3, 3, 0x5000, 1).End());
    AddTrack(2, 0, {0x00, 0x01});  // deferred: nothing
    AddDeferredIndirect(1, 0);
    AddEmptySlot();
    AddProgram(ProgramBuilder().Play(0, 0, kU3 + 0x10, 1).End().Play(0, 0, 0x1000, 1));
    AddProgram(ProgramBuilder().Event(0xFFFF, 0x01, {0, 0x00, 0x60, 0x00, 0}));
    Install();
    // The Play behind End is not listed; the one in the event that waits for good is.
    EXPECT_EQ(decoder.ListStreams(), (std::vector<uint32_t>{0x4000, 0x5000, 0x6000, kU3 + 0x10}));
}

TEST_F(ROMAnalysesTest, NothingWithoutTracks) {
    TestDecoder empty{&host};
    EXPECT_TRUE(empty.ListStreams().empty());
    const IndirectTableInfo info = empty.GetIndirectTableInfo();
    EXPECT_TRUE(info.variables.empty());
    EXPECT_TRUE(info.tables.empty());
}

// ---- Indirect tables ----

TEST_F(ROMAnalysesTest, VariableMaximumSizesItsTable) {
    AddProgram(ProgramBuilder().Event(0, 0x06, {5, 3}).Event(0, 0x06, {5, 1}).End());
    AddDeferredIndirect(5, 2);
    AddTable(2);
    Install();
    const IndirectTableInfo info = decoder.GetIndirectTableInfo();
    EXPECT_EQ(Variables(info), (std::vector<Var>{{5, 3}}));
    ASSERT_EQ(info.tables.size(), 1u);
    EXPECT_EQ(info.tables[0].number, 2);
    EXPECT_EQ(info.tables[0].tracks, TableTracks(2, 4));
    EXPECT_EQ(info.tables[0].variables, std::vector<uint8_t>{5});
}

TEST_F(ROMAnalysesTest, TablesAndVariablesInAscendingOrder) {
    // Table 4 is used with variable 9 (maximum 7) and variable 3 (maximum 3), table 1 with
    // variable 0x85, which no program sets; variable 3 is named twice on table 4; variable 6 is
    // set but read by no deferred indirect track.
    AddDeferredIndirect(9, 4);
    AddDeferredIndirect(0x85, 1);
    AddProgram(ProgramBuilder().Event(0, 0x06, {9, 7}).Event(0, 0x06, {3, 3}).End());
    AddDeferredIndirect(3, 4);
    AddDeferredIndirect(3, 4);
    AddProgram(ProgramBuilder().Event(0, 0x06, {6, 0xC8}).Event(0xFFFF, 0x06, {3, 2}));
    AddTable(1);
    AddTable(4);
    Install();
    const IndirectTableInfo info = decoder.GetIndirectTableInfo();
    EXPECT_EQ(Variables(info), (std::vector<Var>{{3, 3}, {6, 200}, {9, 7}, {133, 0}}));
    ASSERT_EQ(info.tables.size(), 2u);
    EXPECT_EQ(info.tables[0].number, 1);
    EXPECT_EQ(info.tables[0].tracks, TableTracks(1, 1));
    EXPECT_EQ(info.tables[0].variables, std::vector<uint8_t>{0x85});
    EXPECT_EQ(info.tables[1].number, 4);
    EXPECT_EQ(info.tables[1].tracks, TableTracks(4, 8));
    EXPECT_EQ(info.tables[1].variables, (std::vector<uint8_t>{3, 9}));
}

TEST_F(ROMAnalysesTest, SetVariableWhereTheProgramWaitsForGoodCounts) {
    AddProgram(ProgramBuilder().Event(0, 0x06, {5, 1}).Event(0xFFFF, 0x06, {5, 6}));
    AddProgram(ProgramBuilder().End().Event(0, 0x06, {5, 9}));  // behind End: not counted
    AddDeferredIndirect(5, 0);
    AddTable(0);
    Install();
    const IndirectTableInfo info = decoder.GetIndirectTableInfo();
    EXPECT_EQ(Variables(info), (std::vector<Var>{{5, 6}}));
    ASSERT_EQ(info.tables.size(), 1u);
    EXPECT_EQ(info.tables[0].tracks.size(), 7u);
}

TEST_F(ROMAnalysesTest, SetVariableCountsAtEveryVersionIndex) {
    AddProgram(ProgramBuilder().Event(0, 0x06, {5, 3}).End());
    Install();
    for (int index : {2, 3, 5}) {
        decoder.osVersionIndex = index;
        EXPECT_EQ(Variables(decoder.GetIndirectTableInfo()), (std::vector<Var>{{5, 3}})) << index;
    }
}

TEST_F(ROMAnalysesTest, AbsentDirectoryEntryLeavesItsTableOut) {
    AddDeferredIndirect(5, 2);
    AddDeferredIndirect(6, 3);
    AddTable(3);
    SetDirectoryEntry(2, 0xFF1234);
    Install();
    const IndirectTableInfo info = decoder.GetIndirectTableInfo();
    EXPECT_EQ(Variables(info), (std::vector<Var>{{5, 0}, {6, 0}}));
    ASSERT_EQ(info.tables.size(), 1u);
    EXPECT_EQ(info.tables[0].number, 3);
}

TEST_F(ROMAnalysesTest, DirectoryFoundThroughTheCatalogFieldAsAROMAddress) {
    // The catalog names a directory in U3, where no U2 offset reaches; a table in U3 too.
    AddProgram(ProgramBuilder().Event(0, 0x06, {1, 2}).End());
    AddDeferredIndirect(1, 1);
    Install();
    ROMImage& u3 = set.chips.at(3);
    u3.Put24(0x800 + 3, kU3 + 0x900);  // entry 1
    for (uint16_t i = 0; i < 3; ++i) {
        u3.Put16(0x900 + 2u * i, static_cast<uint16_t>(0xA0 + i));
    }
    set.u2.Put24(0x3000 + 0x43, kU3 + 0x800);
    set.InstallInto(decoder);
    const IndirectTableInfo info = decoder.GetIndirectTableInfo();
    ASSERT_EQ(info.tables.size(), 1u);
    EXPECT_EQ(info.tables[0].number, 1);
    EXPECT_EQ(info.tables[0].tracks, (std::vector<uint16_t>{0xA0, 0xA1, 0xA2}));
}

TEST_F(ROMAnalysesTest, TablesThatDoNotLieInsideTheirChipAreLeftOut) {
    // Table 0 ends exactly at U3's end and stays; table 1 runs one entry across it; table 2 lies
    // in an empty slot.
    AddProgram(ProgramBuilder().Event(0, 0x06, {7, 3}).End());
    for (uint8_t table = 0; table < 3; ++table) {
        AddDeferredIndirect(7, table);
    }
    SetDirectoryEntry(0, kU3 + 0x1000 - 8);
    SetDirectoryEntry(1, kU3 + 0x1000 - 6);
    SetDirectoryEntry(2, 0x500000);
    Install();
    IndirectTableInfo info = decoder.GetIndirectTableInfo();
    EXPECT_EQ(Variables(info), (std::vector<Var>{{7, 3}}));
    ASSERT_EQ(info.tables.size(), 1u);
    EXPECT_EQ(info.tables[0].number, 0);
    EXPECT_EQ(info.tables[0].tracks.size(), 4u);

    // A directory at U2's last byte has no whole entry: every table is left out.
    set.u2.Put24(0x3000 + 0x43, 0x7FFF);
    set.InstallInto(decoder);
    info = decoder.GetIndirectTableInfo();
    EXPECT_TRUE(info.tables.empty());
    EXPECT_EQ(Variables(info), (std::vector<Var>{{7, 3}}));
}

TEST_F(ROMAnalysesTest, DirectoryEntryAcrossU2sEndIsLeftOut) {
    // The directory's last entry is cut by the end of U2 (an exact-size image).
    AddDeferredIndirect(1, 2);
    Install();
    set.u2.Put24(0x3000 + 0x43, 0x8000 - 3 * 2 - 2);  // entry 2 has two bytes inside U2
    set.InstallInto(decoder);
    EXPECT_TRUE(decoder.GetIndirectTableInfo().tables.empty());
}

TEST_F(ROMAnalysesTest, NoDeferredIndirectTrackNoTables) {
    AddProgram(ProgramBuilder().Event(0, 0x06, {2, 9}).End());
    AddTable(0);
    Install();
    const IndirectTableInfo info = decoder.GetIndirectTableInfo();
    EXPECT_TRUE(info.tables.empty());
    EXPECT_EQ(Variables(info), (std::vector<Var>{{2, 9}}));
}

// ---- Tracks that share a program ----

// The analyses the long way: every track's own records, one track after the other.
struct TrackByTrack {
    std::vector<uint32_t> streams;
    std::vector<Var> variables;
};

TrackByTrack AnalyseTrackByTrack(const DCSDecoder& decoder) {
    RecordFindings findings;
    for (uint32_t track = 0; track < decoder.trackCount; ++track) {
        TrackInfo info;
        if (decoder.GetTrackInfo(static_cast<uint16_t>(track), info)) {
            findings.AddTrack(info);
            findings.AddRecords(decoder.DescribeTrackProgram(static_cast<int>(track)));
        }
    }
    TrackByTrack result;
    result.streams.assign(findings.streams.begin(), findings.streams.end());
    for (const auto& [number, maximum] : findings.maxima) {
        result.variables.push_back({number, maximum});
    }
    return result;
}

TEST_F(ROMAnalysesTest, TracksThatShareAProgramOrBeginInsideOneCountItsEventsOnce) {
    // One program; the two argument bytes of its second SetVariable (01 00) read as the header
    // of a program track that begins at the Play after them. Track 0 names that tail, tracks 1
    // to 3 and 5 the whole program and the tail again, track 4 is deferred indirect.
    const uint32_t program = NextHeader();
    const uint32_t tail = program + 2 + 8 + 5 + 3;
    AddEntry(tail);
    AddProgram(ProgramBuilder()
                   .Play(0, 0, 0x5000, 1)
                   .Event(0, 0x06, {5, 3})
                   .Event(0, 0x06, {1, 0})
                   .Play(0, 0, 0x4000, 0)
                   .Event(0, 0x06, {5, 1})
                   .End());
    AddEntry(program);
    AddEntry(program);
    AddDeferredIndirect(5, 2);
    AddEntry(tail);
    AddTable(2);
    Install();

    TrackInfo info;
    ASSERT_TRUE(decoder.GetTrackInfo(0, info));
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(decoder.DescribeTrackProgram(0).size(), 3u);

    EXPECT_EQ(decoder.ListStreams(), (std::vector<uint32_t>{0x4000, 0x5000}));
    const IndirectTableInfo tables = decoder.GetIndirectTableInfo();
    EXPECT_EQ(Variables(tables), (std::vector<Var>{{1, 0}, {5, 3}}));
    ASSERT_EQ(tables.tables.size(), 1u);
    EXPECT_EQ(tables.tables[0].tracks, TableTracks(2, 4));

    const TrackByTrack expected = AnalyseTrackByTrack(decoder);
    EXPECT_EQ(decoder.ListStreams(), expected.streams);
    EXPECT_EQ(Variables(tables), expected.variables);
}

TEST_F(ROMAnalysesTest, RandomProgramsNamedFromManyPlacesGiveWhatEachTrackGivesAlone) {
    // Random events with SetVariable(1, c) here and there, whose argument bytes read as the
    // header of a track that begins right after them. The index names the program's start, such
    // inner starts and random bytes, in random order, so that walks begin inside programs other
    // walks went through, endless loops end lookups early and opcode 0x04 takes one or three
    // bytes by version.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(seed);
        ProgramBuilder program;
        std::vector<uint32_t> innerHeaders;  // offsets from the program's first event
        while (program.bytes.size() < 1400) {
            const auto byte = [&random](uint32_t below) {
                return static_cast<uint8_t>(random() % below);
            };
            switch (random() % 9) {
                case 0:
                    program.Play(0, byte(8), 0x100u * byte(255), byte(3));
                    break;
                case 1:
                    program.Event(0, 0x06, {byte(64), byte(16)});
                    break;
                case 2:
                    program.Loop(0, byte(3));
                    break;
                case 3:
                    program.LoopEnd(0);
                    break;
                case 4:
                    program.Event(0, 0x04, {byte(255)});
                    break;
                case 5:
                case 6:
                    program.Event(0, 0x06, {1, byte(8)});
                    innerHeaders.push_back(static_cast<uint32_t>(program.bytes.size()) - 2);
                    break;
                case 7:
                    program.Nop(byte(4));
                    break;
                default:
                    if (byte(6) == 0) {
                        program.End();
                    } else {
                        program.Nop(0);
                    }
                    break;
            }
        }
        program.End();

        Clear();
        const uint32_t start = NextHeader();
        AddProgram(program);
        for (int entry = 0; entry < 80; ++entry) {  // the index has room for 85
            const uint32_t pick = random() % 8;
            if (pick == 0) {
                AddEntry(start);
            } else if (pick == 1) {
                AddEntry(start + 2 + random() % static_cast<uint32_t>(program.bytes.size()));
            } else {
                AddEntry(start + 2 + innerHeaders[random() % innerHeaders.size()]);
            }
        }
        AddDeferredIndirect(static_cast<uint8_t>(random() % 8), 0);
        Install();
        for (int index : {2, 3, 5}) {
            decoder.osVersionIndex = index;
            const TrackByTrack expected = AnalyseTrackByTrack(decoder);
            EXPECT_EQ(decoder.ListStreams(), expected.streams) << seed << " " << index;
            EXPECT_EQ(Variables(decoder.GetIndirectTableInfo()), expected.variables)
                << seed << " " << index;
        }
    }
}

}  // namespace
