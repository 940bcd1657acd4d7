#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ROMChip.h"
#include "core/ROMPointer.h"

// The one bounded reader for ROM data. A position is readable only when its byte pointer is
// non-null and every byte a read needs lies inside the image of the chip it points into. Reads
// report failure instead of going past the end; offsets are relative to the current position.
class ROMReader {
public:
    // An empty reader: nothing is readable.
    ROMReader() = default;

    // A reader over one image of `size` bytes, positioned at `position` inside it. A position
    // outside [data, data + size] leaves nothing readable.
    ROMReader(const uint8_t* data, uint64_t size, const uint8_t* position, int32_t slot = 0)
        : slot_(slot), pos_(position) {
        if (data == nullptr || position == nullptr) {
            pos_ = nullptr;
            return;
        }
        // Compare as integers: the position may come from another image entirely.
        const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
        const uintptr_t at = reinterpret_cast<uintptr_t>(position);
        if (at < begin || at - begin > size) {
            pos_ = nullptr;
            return;
        }
        remaining_ = size - (at - begin);
    }

    // A reader over a whole image, positioned at its first byte.
    ROMReader(const uint8_t* data, uint64_t size) : ROMReader(data, size, data) {}

    // A reader at a resolved ROM position, bounded by the chip of its slot.
    ROMReader(const ROMChip (&chips)[8], ROMPointer p) : slot_(p.slot) {
        if (p.slot < 0 || p.slot > 7) {
            return;
        }
        const ROMChip& chip = chips[p.slot];
        *this = ROMReader(chip.data, chip.size, p.data, p.slot);
    }

    // True when the position lies inside its image (possibly at its very end).
    bool Valid() const { return pos_ != nullptr; }

    // Bytes from the position to the end of its image; 0 when not valid.
    uint64_t Remaining() const { return remaining_; }

    // True when `count` bytes starting `offset` bytes ahead can be read.
    bool CanRead(uint64_t offset, uint64_t count) const {
        return pos_ != nullptr && offset <= remaining_ && count <= remaining_ - offset;
    }

    bool ReadU8(uint64_t offset, uint8_t& out) const {
        if (!CanRead(offset, 1)) {
            return false;
        }
        out = pos_[offset];
        return true;
    }

    // Big-endian 16 bits.
    bool ReadU16(uint64_t offset, uint16_t& out) const {
        if (!CanRead(offset, 2)) {
            return false;
        }
        out = static_cast<uint16_t>((pos_[offset] << 8) | pos_[offset + 1]);
        return true;
    }

    // Big-endian 24 bits.
    bool ReadU24(uint64_t offset, uint32_t& out) const {
        if (!CanRead(offset, 3)) {
            return false;
        }
        out = (static_cast<uint32_t>(pos_[offset]) << 16) |
              (static_cast<uint32_t>(pos_[offset + 1]) << 8) | pos_[offset + 2];
        return true;
    }

    // Pointer to `count` readable bytes `offset` bytes ahead, or null when they don't all fit.
    const uint8_t* Bytes(uint64_t offset, uint64_t count) const {
        return CanRead(offset, count) ? pos_ + offset : nullptr;
    }

    // Moves the position `count` bytes ahead; false (and no move) when that leaves the image.
    bool Advance(uint64_t count) {
        if (!CanRead(0, count)) {
            return false;
        }
        pos_ += count;
        remaining_ -= count;
        return true;
    }

    // The current position as a ROM pointer (null data when not valid).
    ROMPointer Pointer() const { return ROMPointer{slot_, pos_}; }

    const uint8_t* Position() const { return pos_; }
    int32_t Slot() const { return slot_; }

private:
    int32_t slot_ = 0;
    const uint8_t* pos_ = nullptr;
    uint64_t remaining_ = 0;
};
