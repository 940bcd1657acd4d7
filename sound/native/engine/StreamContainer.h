#pragma once

#include <cstdint>

#include "core/VersionTraits.h"

// The stream container in ROM: a big-endian 16-bit frame count, the stream header, then the
// compressed frames as one continuous bit string.
namespace StreamContainer {

constexpr uint64_t kFrameCountSize = 2;
constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kShortHeaderSize = 1;
// Marks a one-byte header in its first byte, where the version has such headers.
constexpr uint8_t kShortHeaderFlag = 0x80;

// Length of the header whose first byte is `firstHeaderByte`, under a version index.
constexpr uint32_t HeaderLength(int32_t osVersionIndex, uint8_t firstHeaderByte) {
    return TraitsOfVersion(osVersionIndex).oneByteHeaders &&
                   (firstHeaderByte & kShortHeaderFlag) != 0
               ? kShortHeaderSize
               : kHeaderSize;
}

}  // namespace StreamContainer
