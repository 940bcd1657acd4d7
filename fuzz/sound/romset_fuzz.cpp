// A ROM set built from the input: U2 and one or two more chips of input-chosen sizes go through
// AddROM, the ROM check, a hard boot (through the power-on delay and the first boot tone when the
// input asks for them) into a few frames (with a few host bytes, which may queue tracks), the track
// lookup and both listings of every track header the index names (up to a record budget), the two
// whole-ROM analyses over every track, checked against the listings' records where every header
// was listed, and the stream info of the streams they name (up to a frame budget).
//
//   byte 0       bit 0: a second extra chip
//                bits 1 to 3 all set, on one such input in sixteen: the whole 7,812-sample power-on
//                delay, whose end checks the ROMs; otherwise a host byte cuts the delay short and
//                the soft boot it starts checks them
//                bit 4 with the whole delay: then the first boot tone, 23,437 samples, whose end
//                soft-boots or starts the second tone (where the boot stops)
//                bits 5 and 6 both set, on one such input in sixteen: the set at its declared size,
//                every chip as large as declared (zero past the input's bytes); otherwise a chip
//                ends at most 4 KiB past the input's bytes
//                bit 7: a ROM check before the boot too (the soft boot then skips its own; the end
//                of the whole delay checks again, finding the empty sockets' placeholder made)
//   bytes 1-3    U2 size (big-endian, at most 256 KiB)
//   byte 4       first extra chip's number (3 to 9), bytes 5-7 its size
//   byte 8       second extra chip's number, bytes 9-11 its size
//   bytes 12-19  host bytes written once the decoder runs
//   rest         the chips' contents in that order
//
// The whole delay (with its tone) and the declared sizes (checking and zero-filling chips of up to
// 256 KiB that the input holds no bytes of) cost an input several to tens of times what the rest
// does. The fuzzer keeps mutating the inputs that reach rare code, and
// a flag passes to most of their mutants: on flags alone these paths took a third to half of a
// run. So of the inputs whose flags ask for one, a hash of all their bytes picks one in sixteen to
// take it, and a hash passes to few mutants.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "FuzzInput.h"
#include "RomSetInput.h"
#include "core/ROMReader.h"
#include "core/TrackInfo.h"
#include "native/engine/DCSDecoderNative.h"
#include "support/RecordFindings.h"

namespace {

using namespace romset_input;

constexpr uint32_t kMaxChipSize = 0x40000;
// How far a chip reaches past the input's bytes at most, unless the set has its declared size: one
// chip-table size unit, so that a short input can still end its last chip at a size the table
// can name.
constexpr uint32_t kZeroTail = 0x1000;
// The listings make text for every record: headers are listed in track order while the records
// made fit this many an input. Tracks that begin inside a long program would otherwise make the
// text grow with the square of the program's length.
constexpr size_t kListedRecords = 16384;
// The power-on delay and the first boot tone, whose end either soft-boots (one tone) or starts the
// next tone: both ends of a tone, without pumping the further tones.
constexpr int kMaxBootSamples = 7812 + 23437;
constexpr int kRunFrames = 6;

// Measuring decodes every frame of a stream: streams are measured in ascending address order
// while their frame counts fit this many frames an input, so that no input takes seconds.
constexpr uint32_t kMeasuredFrames = 8192;

struct ChipChoice {
    int number;
    uint32_t size;
};

struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using Image = std::unique_ptr<uint8_t, FreeBytes>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    std::vector<ChipChoice> choices;
    choices.push_back({2, input.Big(3) % (kMaxChipSize + 1)});
    for (int i = 0; i < 2; ++i) {
        const int number = 3 + input.Byte() % 7;
        const uint32_t chipSize = input.Big(3) % (kMaxChipSize + 1);
        if (i == 0 || (flags & kSecondChip) != 0) {
            choices.push_back({number, chipSize});
        }
    }
    uint8_t hostBytes[8];
    for (uint8_t& byte : hostBytes) {
        byte = input.Byte();
    }

    // Each chip in a heap buffer of exactly its size, so that the sanitizer sees any read past it.
    // A chip mostly past the input's bytes comes from calloc, whose large blocks come zeroed
    // without a fill; the others are filled once.
    const bool declaredSize = TakesCostlyPath(data, size, kDeclaredSize, kDeclaredSizeHashShift);
    std::vector<Image> images;
    for (ChipChoice& choice : choices) {
        const uint8_t* bytes = nullptr;
        const size_t got = input.Take(choice.size, &bytes);
        if (!declaredSize && choice.size > got + kZeroTail) {
            choice.size = static_cast<uint32_t>(got + kZeroTail);
        }
        const size_t zeros = choice.size - got;
        const bool mostlyZeros = zeros > kZeroTail;
        Image image(static_cast<uint8_t*>(mostlyZeros ? std::calloc(choice.size, 1)
                                                      : std::malloc(choice.size)));
        if (got != 0) {
            std::memcpy(image.get(), bytes, got);
        }
        if (!mostlyZeros && zeros != 0) {
            std::memset(image.get() + got, 0, zeros);
        }
        images.push_back(std::move(image));
    }

    DCSDecoder::MinHost host;
    DCSDecoderNative decoder(&host);
    for (size_t i = 0; i < choices.size(); ++i) {
        decoder.AddROM(choices[i].number, images[i].get(), choices[i].size);
    }
    // Every track counts whose index entry U2 holds, and the first one past its end: each later
    // lookup fails as that one does, at the entry's first byte.
    uint64_t entriesInU2 = 0;
    if (decoder.trackIndex != nullptr) {
        const auto indexAt = static_cast<uint64_t>(decoder.trackIndex - decoder.chips[0].data);
        entriesInU2 = (decoder.chips[0].size - indexAt) / 3;
    }
    if (decoder.trackCount > entriesInU2 + 1) {
        decoder.trackCount = static_cast<uint16_t>(entriesInU2 + 1);
    }

    if ((flags & kCheckFirst) != 0) {
        decoder.CheckROMs();
    }
    const bool wholeDelay = TakesCostlyPath(data, size, kWholeDelay, kWholeDelayHashShift);
    decoder.skipBootTones = (flags & kBootTone) == 0;
    decoder.HardBoot();
    if (wholeDelay) {
        for (int i = 0; i < kMaxBootSamples && (decoder.runState == DCSDecoder::kPowerOnDelay ||
                                                decoder.runState == DCSDecoder::kBootTones);
             ++i) {
            decoder.GetNextSample();
        }
    } else {
        // Dropped; the soft boot it starts checks the ROMs unless bit 7 did.
        decoder.WriteDataPort(0);
    }
    if (decoder.runState == DCSDecoder::kRunning) {
        for (uint8_t byte : hostBytes) {
            decoder.WriteDataPort(byte);
        }
        for (int i = 0; i < kRunFrames * 240; ++i) {
            decoder.GetNextSample();
        }
    }

    // A track's lookup, records and text depend only on its header's address (which holds its
    // channel) and the version, so each address is looked up and listed once. What the analyses
    // find must be what these records hold, once every header is listed.
    std::unordered_set<uint32_t> listed;
    size_t records = 0;
    bool everyHeaderListed = true;
    RecordFindings findings;
    for (uint32_t track = 0; track < decoder.trackCount; ++track) {
        uint32_t address = 0;
        TrackInfo info;
        if (!decoder.ReadTrackIndexEntry(static_cast<uint16_t>(track), address) ||
            !listed.insert(address).second ||
            !decoder.GetTrackInfo(static_cast<uint16_t>(track), info)) {
            continue;
        }
        findings.AddTrack(info);
        if (records > kListedRecords) {
            everyHeaderListed = false;
            continue;
        }
        const std::vector<OpInfo> ops = decoder.DescribeTrackProgram(static_cast<int>(track));
        decoder.ExplainTrackProgram(static_cast<int>(track), "%s%n|");
        records += ops.size();
        findings.AddRecords(ops);
    }
    const std::vector<uint32_t> streamList = decoder.ListStreams();
    if (!findings.Match(streamList, decoder.GetIndirectTableInfo()) && everyHeaderListed) {
        std::abort();  // the analyses disagree with the tracks' own records
    }
    uint32_t framesLeft = kMeasuredFrames;
    for (uint32_t address : streamList) {
        const ROMPointer stream = decoder.DecodeAddress(address);
        // The frame count as the measurement reads it: zeros past the chip's end.
        const ROMReader reader(decoder.chips, stream);
        uint8_t count[2] = {};
        reader.ReadU8(0, count[0]);
        reader.ReadU8(1, count[1]);
        const uint32_t frames = (uint32_t{count[0]} << 8) | count[1];
        if (frames <= framesLeft) {
            framesLeft -= frames;
            decoder.GetStreamInfo(stream);
        }
    }
    return 0;
}
