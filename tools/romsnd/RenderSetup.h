#pragma once

// What romsnd does between checking its arguments and pulling the samples: pad the image, set
// the decoder up and start the stream or the track program. The fuzz targets share it so that
// they render exactly what romsnd renders.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BankDecoder.h"
#include "core/VersionTraits.h"
#include "native/engine/StreamContainer.h"

namespace romsnd {

constexpr size_t kImagePadding = 0x10000;
constexpr uint32_t kImageAddressMask = 0x1FFFFF;
constexpr int kOSVersionIndex = kOSVersion102;
constexpr uint64_t kStreamMinBytes =
    StreamContainer::kFrameCountSize + StreamContainer::kHeaderSize;
constexpr uint64_t kProgramMinBytes = 3;  // first event's delay and opcode

// True when the stream header (or the first event) lies whole at and after `offset`, for any
// offset, without wrap-around.
inline bool HoldsStartAt(size_t imageSize, uint64_t offset, bool playlist) {
    const uint64_t needed = playlist ? kProgramMinBytes : kStreamMinBytes;
    return imageSize >= needed && offset <= imageSize - needed;
}

// Pads `image` and starts the work on channel 0 of `decoder` at `offset`. The image must hold
// its start there (HoldsStartAt) and must not move while the decoder runs: it may grow only
// within its capacity.
// `Image` is a vector of bytes with any allocator.
template <class Image>
void StartRender(BankDecoder& decoder, Image& image, bool playlist, uint64_t offset, int32_t level,
                 int osVersionIndex = kOSVersionIndex) {
    image.resize(image.size() + kImagePadding, 0);
    decoder.SetOSVersion(osVersionIndex);
    decoder.masterVolume = 255;
    decoder.SoftBoot();

    // Slot 0 is the padded image in both forms: the track program's addresses are offsets
    // into the file, and every read knows where the image ends.
    decoder.chips[0].data = image.data();
    decoder.chips[0].size = image.size();
    decoder.chips[0].mask = kImageAddressMask;
    const ROMPointer start{0, image.data() + offset};
    if (playlist) {
        decoder.StartTrackProgram(0, start);
    } else {
        decoder.StartStream(0, start, level);
    }
}

}  // namespace romsnd
