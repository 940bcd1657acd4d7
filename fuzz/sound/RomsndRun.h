#pragma once

// One romsnd run over a fuzz input, through romsnd's own set-up: the operating-system version
// index, the frame count, the level and the offset come from the first five bytes, the file
// from the rest. In the stream form the stream is also measured (GetStreamInfo) halfway through
// the rendering.
//
//   byte 0     version index: 5, 2 or 3 (byte % 3)
//   byte 1     frames - 1 (at most `maxFrames`, so that a run stays quick)
//   byte 2     level, signed
//   bytes 3-4  offset, big-endian, taken modulo the file size + 1
//   rest       the file

#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "RenderSetup.h"

// Measuring decodes every frame of the stream; longer streams would cost up to 65,535 frames an
// input and add only more of the same decoding.
constexpr int kMaxMeasuredFrames = 1024;

inline void RunRomsnd(const uint8_t* data, size_t size, bool playlist, int maxFrames) {
    static constexpr int kVersions[] = {5, 2, 3};
    FuzzInput input(data, size);
    const int version = kVersions[input.Byte() % 3];
    const int frames = 1 + input.Byte() % maxFrames;
    const int32_t level = static_cast<int8_t>(input.Byte());
    const uint32_t offsetField = input.Big(2);
    const uint8_t* file = nullptr;
    const size_t fileSize = input.Take(size, &file);
    const uint64_t offset = offsetField % (fileSize + 1);

    // The file in a buffer of its own, so that the sanitizer sees a read past the padded end.
    std::vector<uint8_t> image(file, file + fileSize);
    if (!romsnd::HoldsStartAt(image.size(), offset, playlist)) {
        return;
    }
    DCSDecoder::MinHost host;
    BankDecoder decoder(&host);
    romsnd::StartRender(decoder, image, playlist, offset, level, version);
    try {
        int32_t sum = 0;
        for (int i = 0; i < frames * 240; ++i) {
            if (!playlist && i == frames / 2 * 240 &&
                ((image[offset] << 8) | image[offset + 1]) <= kMaxMeasuredFrames) {
                sum ^= static_cast<int32_t>(
                    decoder.GetStreamInfo(ROMPointer{0, image.data() + offset}).byteCount);
            }
            sum ^= decoder.GetNextSample();
        }
        (void)sum;
    } catch (...) {
        // romsnd's answer to an exception here is exit code 5.
    }
}
