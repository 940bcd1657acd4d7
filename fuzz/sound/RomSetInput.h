#pragma once

// The flags byte (byte 0) of the ROM-set target's input and the choice among the inputs that ask
// for a costly path of the ones that take it: shared by the target and the seed writer.

#include <cstddef>
#include <cstdint>

namespace romset_input {

constexpr uint8_t kSecondChip = 0x01;
constexpr uint8_t kWholeDelay = 0x0E;  // all three bits
constexpr uint8_t kBootTone = 0x10;
constexpr uint8_t kDeclaredSize = 0x60;  // both bits
constexpr uint8_t kCheckFirst = 0x80;

// The hash bits that choose the one input in sixteen for each costly path.
constexpr uint32_t kCostlyPathMask = 15;
constexpr int kWholeDelayHashShift = 0;
constexpr int kDeclaredSizeHashShift = 4;

// Whether byte 0 has all the bits of `wanted` and the input is the one in sixteen that the FNV-1a
// hash bits at `shift` choose (hashed only when the flags ask).
inline bool TakesCostlyPath(const uint8_t* data, size_t size, uint8_t wanted, int shift) {
    if (size == 0 || (data[0] & wanted) != wanted) {
        return false;
    }
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 16777619u;
    }
    return ((hash >> shift) & kCostlyPathMask) == 0;
}

}  // namespace romset_input
