// Writes the seed corpus of the sound fuzz targets from the test builders:
//   make_sound_seeds OUTDIR   (OUTDIR/<target>/<seed> for each target; fuzz/sound/corpus holds
//                              the committed result)
// Every seed is a small, well-formed input in the layout its target reads, so that the fuzzer
// starts from streams that decode, programs that play and ROM sets that pass their check.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "RomSetInput.h"
#include "support/ProgramBuilder.h"
#include "support/ROMSetBuilder.h"
#include "support/StreamWriter93.h"
#include "support/StreamWriter94x.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool WriteSeed(const std::string& dir, const std::string& name, const Bytes& bytes) {
    const std::string path = dir + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_sound_seeds: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// The five parameter bytes of the romsnd targets, then the file.
Bytes RomsndSeed(uint8_t versionChoice, uint8_t frames, int8_t level, uint16_t offset,
                 const Bytes& file) {
    Bytes seed{versionChoice, static_cast<uint8_t>(frames - 1), static_cast<uint8_t>(level),
               static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset)};
    seed.insert(seed.end(), file.begin(), file.end());
    return seed;
}

void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Streams of the two 1993 formats: the band format (version index 3) and the vector-quantised
// one with its one-byte header (index 2). Frames mix the coded fields with plain bits.
Bytes BandStream93(int frames) {
    testsupport::BitWriter bits;
    for (int f = 0; f < frames; ++f) {
        testsupport::PutAllocationDelta93(bits, f == 0 ? 6 : 0);
        testsupport::PutAllocationDelta93(bits, f == 0 ? 4 : -1, f == 2);
        for (int i = 0; i < 12; ++i) {
            bits.Put(static_cast<uint32_t>((f * 53 + i * 29) & 0x3F), 6);
        }
    }
    return testsupport::Stream93(static_cast<uint16_t>(frames),
                                 testsupport::BandHeader93({0x00, 0x00}), bits);
}

Bytes VqStream93a(int frames) {
    testsupport::BitWriter bits;
    for (int f = 0; f < frames; ++f) {
        for (int band = 0; band < 3; ++band) {
            testsupport::PutExponentChange93a(bits, 20 + band + f);
            testsupport::PutBandCode93a(bits, 1, 1 + (band + f) % 9);
            bits.Put(static_cast<uint32_t>((f * 97 + band * 31) & 0x1FF), 9);
        }
        testsupport::PutBandCode93a(bits, 1, testsupport::kEndOfFrame93a);
    }
    return testsupport::Stream93(static_cast<uint16_t>(frames), {testsupport::VqHeader93a(1, 3)},
                                 bits);
}

// The 1993 decoders' own target: byte 0 bit 0 picks 1.0a (vector-quantised) over 1.0b.
bool Frames93Seeds(const std::string& dir) {
    Bytes band{0x00};
    Append(band, BandStream93(4));
    Bytes vq{0x41};
    Append(vq, VqStream93a(4));
    return WriteSeed(dir, "band_93", band) && WriteSeed(dir, "vq_93a", vq);
}

bool StreamSeeds(const std::string& dir) {
    // A stream with a one-byte header (top bit set), as the oldest software version reads it.
    Bytes shortHeader{0x00, 0x04, 0x80};
    for (int i = 0; i < 64; ++i) {
        shortHeader.push_back(static_cast<uint8_t>(i * 37 + 11));
    }
    Bytes behindJunk(40, 0xA5);
    Append(behindJunk, testsupport::DenseStream94x(3, 7));
    return WriteSeed(dir, "dc_v5", RomsndSeed(0, 4, 64, 0, testsupport::DcStream94x(4, 40))) &&
           WriteSeed(dir, "dense_v5",
                     RomsndSeed(0, 4, -20, 0, testsupport::DenseStream94x(4, 1))) &&
           WriteSeed(dir, "dense_v2",
                     RomsndSeed(1, 4, 127, 0, testsupport::DenseStream94x(4, 2))) &&
           WriteSeed(dir, "dc_v3",
                     RomsndSeed(2, 3, -128, 0, testsupport::DcStream94x(3, -90, 9))) &&
           WriteSeed(dir, "short_header_v2", RomsndSeed(1, 4, 0, 0, shortHeader)) &&
           WriteSeed(dir, "offset_v5", RomsndSeed(0, 3, 10, 40, behindJunk)) &&
           WriteSeed(dir, "band_v3", RomsndSeed(2, 4, 30, 0, BandStream93(4))) &&
           WriteSeed(dir, "vq_v2", RomsndSeed(1, 4, -30, 0, VqStream93a(4)));
}

bool ProgramSeeds(const std::string& dir) {
    // Programs at offset 0 whose Play events name streams placed behind them in the same file.
    const Bytes stream = testsupport::DenseStream94x(6, 3);
    ProgramBuilder play;
    play.Play(0, 0, 0x40, 1).Level(1, 0x0A, 0, -40, 3).Stop(4, 0).End(1);
    play.bytes.resize(0x40, 0);
    Append(play.bytes, stream);

    ProgramBuilder loop;
    loop.Loop(0, 3)
        .Play(0, 1, 0x60, 0)
        .Nop(2)
        .Level(0, 0x08, 1, 5)
        .LoopEnd(1)
        .Queue(0, 2)
        .Event(0, 0x04, {0x5A, 0x00, 0x10})
        .Event(0, 0x06, {1, 2})
        .Event(0, 0x05, {1})
        .Event(0, 0x10, {1, 3})
        .Event(0, 0x11, {1, 4, 0, 2})
        .Event(0, 0x12, {1, 4, 0, 2})
        .WaitForever();
    loop.bytes.resize(0x60, 0);
    Append(loop.bytes, testsupport::DcStream94x(4, 30));

    ProgramBuilder invalid;
    invalid.Play(0, 0, 0x20, 2).Event(2, 0x13);
    invalid.bytes.resize(0x20, 0);
    Append(invalid.bytes, stream);

    return WriteSeed(dir, "play_v5", RomsndSeed(0, 8, 0, 0, play.bytes)) &&
           WriteSeed(dir, "loop_v5", RomsndSeed(0, 12, 0, 0, loop.bytes)) &&
           WriteSeed(dir, "loop_v2", RomsndSeed(1, 12, 0, 0, loop.bytes)) &&
           WriteSeed(dir, "loop_v3", RomsndSeed(2, 12, 0, 0, loop.bytes)) &&
           WriteSeed(dir, "play_v3", RomsndSeed(2, 6, 0, 0, play.bytes)) &&
           WriteSeed(dir, "invalid_opcode_v5", RomsndSeed(0, 6, 0, 0, invalid.bytes));
}

void Put24(Bytes& to, uint32_t value) {
    to.push_back(static_cast<uint8_t>(value >> 16));
    to.push_back(static_cast<uint8_t>(value >> 8));
    to.push_back(static_cast<uint8_t>(value));
}

// What a ROM-set seed varies.
struct RomSetShape {
    uint32_t catalogOffset;
    int chipNumber;
    // Names a game early in the game table: identifying a game tries the table's patterns in
    // order, which costs the sanitizer build more than the rest of AddROM.
    std::string signature;
    uint8_t flags = 0;
    // Track 0 meets an invalid opcode right after its Play, with no delay between: every retry of
    // the frame fails again, and the decoder gives up with a self-reset.
    bool invalidOpcode = false;
    // The track index starts 7 bytes before U2's end: entry 2 runs past it, entry 3 lies past it.
    bool indexPastEnd = false;
    // Track 0 plays, for ever, a two-frame stream that ends at U2's last byte: it starts again
    // every two frames, and the read-ahead of its last frame runs past U2's end.
    bool shortStreamAtEnd = false;
    // Host bytes: tracks 0 and 2, then the master volume.
    Bytes hostBytes{0x00, 0x00, 0x00, 0x02, 0x55, 0xAA, 0xC0, 0x3F};
};

// A ROM set with a catalog, four tracks (a program playing a stream in U2, a deferred track, a
// looping program that sets a variable, and a deferred indirect track on table 0 of the
// directory) and one extra chip.
Bytes RomSetSeed(const RomSetShape& shape) {
    constexpr uint32_t kU2Size = 0x8000;
    const uint32_t index = shape.indexPastEnd ? kU2Size - 7 : 0x7000;
    constexpr uint32_t kDirectory = 0x7100;
    constexpr uint32_t kHeaders = 0x7200;
    constexpr uint32_t kTable = 0x7180;
    constexpr uint32_t kStream = 0x7400;
    const Bytes shortStream = testsupport::DcStream94x(2, -70, 0, 0);
    const uint32_t shortStreamAt = kU2Size - static_cast<uint32_t>(shortStream.size());

    ProgramBuilder track0;
    if (shape.invalidOpcode) {
        track0.Play(0, 0, kStream, 1).Event(0, 0x13);
    } else if (shape.shortStreamAtEnd) {
        track0.Play(0, 0, shortStreamAt, 0).Level(2, 0x07, 0, 90).End(3);
    } else {
        track0.Play(0, 0, kStream, 1).Level(2, 0x07, 0, 90).End(3);
    }
    ProgramBuilder track2;
    track2.Loop(0, 2)
        .Play(0, 2, kStream, 1)
        .Nop(2)
        .LoopEnd(0)
        .Queue(0, 1)
        .Event(0, 0x06, {1, 2})
        .Event(0, 0x05, {2})
        .End(0);
    Bytes headers{0x01, 0x00};
    Append(headers, track0.bytes);
    const uint32_t header1 = kHeaders + static_cast<uint32_t>(headers.size());
    Append(headers, {0x02, 0x01, 0x00, 0x00});
    const uint32_t header2 = kHeaders + static_cast<uint32_t>(headers.size());
    Append(headers, {0x01, 0x02});
    Append(headers, track2.bytes);
    const uint32_t header3 = kHeaders + static_cast<uint32_t>(headers.size());
    Append(headers, {0x03, 0x03, 0x01, 0x00});
    Bytes entries;
    Put24(entries, kHeaders);
    Put24(entries, header1);
    Put24(entries, header2);
    Put24(entries, header3);
    entries.resize(std::min<size_t>(entries.size(), kU2Size - index));
    Bytes directory;
    Put24(directory, kTable);

    romtest::ROMSetBuilder builder(kU2Size);
    if (shape.shortStreamAtEnd) {
        builder.Bytes(shortStreamAt, shortStream);
    }
    const romtest::ROMSet set = builder.Signature(shape.signature)
                                    .CatalogAt(shape.catalogOffset)
                                    .Chip(shape.chipNumber, 0x1000)
                                    .Tracks(index, kDirectory, 4)
                                    .Bytes(index, entries)
                                    .Bytes(kDirectory, directory)
                                    .Bytes(kTable, {0x00, 0x00, 0x00, 0x02, 0x00, 0x01})
                                    .Bytes(kHeaders, headers)
                                    .Bytes(kStream, testsupport::DcStream94x(5, 50))
                                    .Build();
    const romtest::ROMImage& chip = set.chips.at(shape.chipNumber);
    // No second extra chip.
    Bytes seed{shape.flags};
    Put24(seed, static_cast<uint32_t>(set.u2.size()));
    seed.push_back(static_cast<uint8_t>(shape.chipNumber - 3));
    Put24(seed, static_cast<uint32_t>(chip.size()));
    seed.push_back(0);
    Put24(seed, 0);
    Append(seed, shape.hostBytes);
    seed.insert(seed.end(), set.u2.data(), set.u2.data() + set.u2.size());
    seed.insert(seed.end(), chip.data(), chip.data() + chip.size());
    return seed;
}

// The seed followed by the first byte (past the chips, read by nothing) that makes it one of the
// inputs that take the costly path it asks for.
Bytes TakingCostlyPath(Bytes seed, uint8_t wanted, int hashShift) {
    seed.push_back(0);
    while (!romset_input::TakesCostlyPath(seed.data(), seed.size(), wanted, hashShift)) {
        ++seed.back();
    }
    return seed;
}

// A U2 of a header and a signature alone (or no U2 at all), no catalog, and a small extra chip: a
// check that finds no chip table (or no U2). Small, so that mutation soon reaches the flags byte.
Bytes BareSeed(bool withU2) {
    Bytes u2;
    if (withU2) {
        u2 = {0x18, 0x00, 0x0F, 0x00};
        const std::string signature = "Attack from Mars";
        u2.insert(u2.end(), signature.begin(), signature.end());
        u2.resize(0x40, 0);
    }
    Bytes seed{0x00};
    Put24(seed, static_cast<uint32_t>(u2.size()));
    seed.push_back(0);
    Put24(seed, 0x20);
    seed.push_back(0);
    Put24(seed, 0);
    Append(seed, {0x00, 0x00, 0x00, 0x02, 0x55, 0xAA, 0xC0, 0x3F});
    Append(seed, u2);
    seed.resize(seed.size() + 0x20, 0x5A);
    return seed;
}

// Most seeds cut the power-on delay short: mutation reaches the other flags, and seeds that
// pumped the delay or the tones on all their mutants would spend most of the run in them. One
// seed takes the whole boot itself (its mutants mostly do not): a check ahead of it, the delay,
// whose end checks again, and the one tone of a set whose check passes.
bool RomSetSeeds(const std::string& dir) {
    using namespace romset_input;
    // Track 0, the version's low byte, channel 0's aux level 0x40.
    RomSetShape checkedFirst{0x4000, 4, "Cactus Canyon", kCheckFirst};
    checkedFirst.hostBytes = {0x00, 0x00, 0x55, 0xC3, 0x55, 0xBA, 0x40, 0xBF};
    RomSetShape dcs95{0x6000, 5, "The Champion Pub"};
    dcs95.shortStreamAtEnd = true;
    // Track 2, the version's high byte, channel 0's mixing level 0x60.
    RomSetShape wholeBoot{0x3000, 3, "Attack from Mars", kCheckFirst | kWholeDelay | kBootTone};
    wholeBoot.hostBytes = {0x00, 0x02, 0x55, 0xC2, 0x55, 0xAB, 0x60, 0x9F};
    RomSetShape faults{0x6000, 5, "The Champion Pub"};
    faults.invalidOpcode = true;
    faults.indexPastEnd = true;
    return WriteSeed(dir, "catalog_3000", RomSetSeed({0x3000, 3, "Attack from Mars"})) &&
           WriteSeed(dir, "catalog_4000", RomSetSeed(checkedFirst)) &&
           WriteSeed(dir, "catalog_6000", RomSetSeed(dcs95)) &&
           WriteSeed(dir, "catalog_3000_whole_boot",
                     TakingCostlyPath(RomSetSeed(wholeBoot), kWholeDelay, kWholeDelayHashShift)) &&
           WriteSeed(dir, "catalog_6000_faults", RomSetSeed(faults)) &&
           WriteSeed(dir, "bare_u2", BareSeed(true)) && WriteSeed(dir, "no_u2", BareSeed(false));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sound_seeds OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    return StreamSeeds(out + "/romsnd_stream_fuzz") && ProgramSeeds(out + "/romsnd_program_fuzz") &&
                   RomSetSeeds(out + "/romset_fuzz") && Frames93Seeds(out + "/frames93_fuzz")
               ? 0
               : 1;
}
