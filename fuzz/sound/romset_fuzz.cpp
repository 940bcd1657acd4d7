// A ROM set built from the input: U2 and one or two more chips of input-chosen sizes go through
// AddROM, the ROM check, a hard boot (through its boot tones when the input asks for them) into a
// few frames (with a few host bytes, which may queue tracks), the track lookup, both listings of
// every track, the two whole-ROM analyses and the stream info of the streams the listings name
// (up to a frame budget).
//
//   byte 0       bit 0: a second extra chip; bits 1 to 3 all set: play the boot tones, which
//                take up to 101,560 samples (rare, so that most inputs reach the analyses)
//   bytes 1-3    U2 size (big-endian, at most 256 KiB)
//   byte 4       first extra chip's number (3 to 9), bytes 5-7 its size
//   byte 8       second extra chip's number, bytes 9-11 its size
//   bytes 12-19  host bytes written once the decoder runs
//   rest         the chips' contents in that order; what the input lacks stays zero
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "core/ROMReader.h"
#include "core/TrackInfo.h"
#include "native/engine/DCSDecoderNative.h"

namespace {

constexpr uint32_t kMaxChipSize = 0x40000;
// The power-on delay and up to four boot tones; a set that asks for more stays in its tones.
constexpr int kMaxBootSamples = 7812 + 4 * 23437;
constexpr int kRunFrames = 6;
constexpr uint8_t kBootTones = 0x0E;
// Measuring decodes every frame of a stream: streams are measured in ascending address order
// while their frame counts fit this many frames an input, so that no input takes seconds.
constexpr uint32_t kMeasuredFrames = 8192;

struct ChipChoice {
    int number;
    uint32_t size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    std::vector<ChipChoice> choices;
    choices.push_back({2, input.Big(3) % (kMaxChipSize + 1)});
    for (int i = 0; i < 2; ++i) {
        const int number = 3 + input.Byte() % 7;
        const uint32_t chipSize = input.Big(3) % (kMaxChipSize + 1);
        if (i == 0 || (flags & 1) != 0) {
            choices.push_back({number, chipSize});
        }
    }
    uint8_t hostBytes[8];
    for (uint8_t& byte : hostBytes) {
        byte = input.Byte();
    }

    // Each chip in a heap buffer of exactly its size, so that the sanitizer sees any read past it.
    std::vector<std::vector<uint8_t>> images;
    for (const ChipChoice& choice : choices) {
        std::vector<uint8_t> image(choice.size, 0);
        const uint8_t* bytes = nullptr;
        const size_t got = input.Take(choice.size, &bytes);
        if (got != 0) {
            std::memcpy(image.data(), bytes, got);
        }
        images.push_back(std::move(image));
    }

    DCSDecoder::MinHost host;
    DCSDecoderNative decoder(&host);
    for (size_t i = 0; i < choices.size(); ++i) {
        decoder.AddROM(choices[i].number, images[i].data(), images[i].size());
    }
    decoder.CheckROMs();

    decoder.skipBootTones = (flags & kBootTones) != kBootTones;
    decoder.HardBoot();
    for (int i = 0; i < kMaxBootSamples && decoder.runState != DCSDecoder::kRunning; ++i) {
        decoder.GetNextSample();
    }
    if (decoder.runState == DCSDecoder::kRunning) {
        for (uint8_t byte : hostBytes) {
            decoder.WriteDataPort(byte);
        }
        for (int i = 0; i < kRunFrames * 240; ++i) {
            decoder.GetNextSample();
        }
    }

    for (uint32_t track = 0; track < decoder.trackCount; ++track) {
        TrackInfo info;
        decoder.GetTrackInfo(static_cast<uint16_t>(track), info);
        decoder.DescribeTrackProgram(static_cast<int>(track));
        decoder.ExplainTrackProgram(static_cast<int>(track), "%s%n|");
    }
    decoder.GetIndirectTableInfo();
    uint32_t framesLeft = kMeasuredFrames;
    for (uint32_t address : decoder.ListStreams()) {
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
