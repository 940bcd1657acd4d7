// The whole-ROM analyses and the text listing on ROM images built to make them costly: a track
// index of up to 65,535 entries that name one long program, a few programs round robin, or
// every event of one chain of endless loops; and a program of nested Loop events that fills the
// last 64 KiB of its chip.
//
// An analysis visits every track with GetTrackInfo, which itself walks each program to sum its
// duration. Each analysis is therefore reported as a ratio to a GetTrackInfo pass over the same
// tracks, timed side by side in the same iteration: `list_streams_ratio` and
// `indirect_tables_ratio`. The listing reports the text it makes per record.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/VersionTraits.h"
#include "native/engine/DCSDecoderNative.h"
#include "support/ProgramBuilder.h"
#include "support/ROMSetBuilder.h"

namespace {

constexpr uint32_t kCatalog = 0x3000;
constexpr uint32_t kIndex = 0x4000;
constexpr uint32_t kChipUnit = 0x1000;

// A U2 image with a catalog and a track index at kIndex, the programs right after the index,
// installed on a decoder of the DCS-95 board (every U2 offset below 2 MiB is an address).
class HostileSet {
public:
    // Entry i of the index names the address that `entry` gives for it, relative to the first
    // program byte.
    HostileSet(uint16_t tracks, const std::vector<uint8_t>& programs,
               const std::function<uint32_t(uint32_t)>& entry) {
        const uint32_t programsAt = kIndex + 3u * tracks;
        std::vector<uint8_t> index;
        for (uint32_t track = 0; track < tracks; ++track) {
            const uint32_t address = programsAt + entry(track);
            index.push_back(static_cast<uint8_t>(address >> 16));
            index.push_back(static_cast<uint8_t>(address >> 8));
            index.push_back(static_cast<uint8_t>(address));
        }
        // A power of two, so that the address mask (size - 1) keeps every offset inside it.
        const size_t used = programsAt + programs.size();
        size_t size = kChipUnit;
        while (size < used) {
            size *= 2;
        }
        set_ = romtest::ROMSetBuilder(size)
                   .CatalogAt(kCatalog)
                   .Tracks(kIndex, 0, tracks)
                   .Bytes(kIndex, index)
                   .Bytes(programsAt, programs)
                   .Build();
        set_.InstallInto(decoder_);
        decoder_.hardwareType = kHardwareDCS95;
        decoder_.osVersionIndex = kOSVersion102;
    }

    const DCSDecoderNative& decoder() const { return decoder_; }

private:
    romtest::ROMSet set_;
    DCSDecoder::MinHost host_;
    DCSDecoderNative decoder_{&host_};
};

// A track header: a program track on channel 0.
ProgramBuilder ProgramTrack() {
    ProgramBuilder program;
    program.bytes = {1, 0};
    return program;
}

// One long program track: `nops` NOP events, then End.
std::vector<uint8_t> NopProgram(int nops) {
    ProgramBuilder program = ProgramTrack();
    for (int i = 0; i < nops; ++i) {
        program.Nop(0);
    }
    return program.End().bytes;
}

// `count` program tracks of 1,000 events each: a Play of its own stream, a SetVariable of its
// own variable, NOPs, End.
std::vector<uint8_t> RoundRobinPrograms(int count, size_t& programSize) {
    std::vector<uint8_t> all;
    for (int p = 0; p < count; ++p) {
        ProgramBuilder program = ProgramTrack();
        program.Play(0, 0, 0x100000u + 0x100u * static_cast<uint32_t>(p), 1)
            .Event(0, 0x06, {static_cast<uint8_t>(p), static_cast<uint8_t>(p)});
        for (int i = 0; i < 997; ++i) {
            program.Nop(0);
        }
        program.End();
        programSize = program.bytes.size();
        all.insert(all.end(), program.bytes.begin(), program.bytes.end());
    }
    return all;
}

// A chain of `units` endless loops, each an empty `Loop {` closed at once and followed by a
// SetVariable whose two argument bytes (01 00) read as the header of a program track that
// starts at the next unit; then End. Track i's header lies at kUnitSize * i. The duration walk
// of each track ends at its first loop end; the listing walks on to the chain's End.
constexpr uint32_t kUnitSize = 12;
std::vector<uint8_t> EndlessLoopChain(uint32_t units) {
    ProgramBuilder program = ProgramTrack();
    for (uint32_t i = 0; i < units; ++i) {
        program.Loop(0, 0).LoopEnd(0).Event(0, 0x06, {0x01, 0x00});
    }
    return program.End().bytes;
}

// Times a GetTrackInfo pass over every track, ListStreams and GetIndirectTableInfo, side by side
// in every iteration, and reports the analyses' times as ratios to the pass's.
void MeasureAnalyses(benchmark::State& state, const DCSDecoder& decoder, size_t expectedStreams) {
    if (decoder.ListStreams().size() != expectedStreams) {
        state.SkipWithError("unexpected stream list");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double trackInfo = 0;
    double listStreams = 0;
    double indirectTables = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (uint32_t track = 0; track < decoder.trackCount; ++track) {
            TrackInfo info;
            benchmark::DoNotOptimize(decoder.GetTrackInfo(static_cast<uint16_t>(track), info));
            benchmark::DoNotOptimize(info);
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(decoder.ListStreams());
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(decoder.GetIndirectTableInfo());
        const auto t3 = Clock::now();
        trackInfo += std::chrono::duration<double>(t1 - t0).count();
        listStreams += std::chrono::duration<double>(t2 - t1).count();
        indirectTables += std::chrono::duration<double>(t3 - t2).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["track_info_s"] = trackInfo / iterations;
    state.counters["list_streams_ratio"] = listStreams / trackInfo;
    state.counters["indirect_tables_ratio"] = indirectTables / trackInfo;
}

// Every entry names one program of about 21,800 NOP events.
void BM_AnalysesOneProgramForEveryTrack(benchmark::State& state) {
    const HostileSet set(static_cast<uint16_t>(state.range(0)), NopProgram(21800),
                         [](uint32_t) { return 0u; });
    MeasureAnalyses(state, set.decoder(), 0);
}
BENCHMARK(BM_AnalysesOneProgramForEveryTrack)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond);

// 21 programs of 1,000 events, named round robin.
void BM_AnalysesManyProgramsRoundRobin(benchmark::State& state) {
    constexpr int kPrograms = 21;
    size_t programSize = 0;
    const std::vector<uint8_t> programs = RoundRobinPrograms(kPrograms, programSize);
    const HostileSet set(
        static_cast<uint16_t>(state.range(0)), programs,
        [programSize](uint32_t i) { return static_cast<uint32_t>(i % kPrograms * programSize); });
    MeasureAnalyses(state, set.decoder(), kPrograms);
}
BENCHMARK(BM_AnalysesManyProgramsRoundRobin)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond);

// Entry i names the i-th endless loop of one chain: each lookup is short, each listing walk runs
// to the chain's end.
void BM_AnalysesEndlessLoopChain(benchmark::State& state) {
    const auto tracks = static_cast<uint16_t>(state.range(0));
    const HostileSet set(tracks, EndlessLoopChain(tracks),
                         [](uint32_t i) { return kUnitSize * i; });
    MeasureAnalyses(state, set.decoder(), 0);
}
BENCHMARK(BM_AnalysesEndlessLoopChain)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond);

// The text listing of a program of `Loop (2) {` events, each opening a loop inside the last,
// that fills the last 64 KiB of its chip up to an End.
void BM_ListingOfNestedLoops(benchmark::State& state) {
    constexpr size_t kProgramBytes = 64 * 1024;
    ProgramBuilder program = ProgramTrack();
    while (program.bytes.size() + 4 + 3 <= kProgramBytes) {
        program.Loop(0, 2);
    }
    program.End();
    const HostileSet set(1, program.bytes, [](uint32_t) { return 0u; });
    const DCSDecoder& decoder = set.decoder();
    const size_t records = decoder.DescribeTrackProgram(0).size();
    if (records < kProgramBytes / 4 - 1) {
        state.SkipWithError("the program is not listed whole");
        return;
    }
    size_t textBytes = 0;
    for (auto _ : state) {
        const std::string text = decoder.ExplainTrackProgram(0, "");
        textBytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["text_mib"] = static_cast<double>(textBytes) / (1024.0 * 1024.0);
    state.counters["bytes_per_record"] =
        static_cast<double>(textBytes) / static_cast<double>(records);
}
BENCHMARK(BM_ListingOfNestedLoops)->Unit(benchmark::kMillisecond);

}  // namespace
