#pragma once

#include <cstdint>

#include "core/ROMReader.h"

// One 6-byte entry of the U2 chip table: big-endian size in 4 KiB units, slot byte, a byte
// the table leaves unused, big-endian checksum.
struct ChipTableEntry {
    uint16_t sizeUnits = 0;
    uint8_t slotByte = 0;
    uint16_t checksum = 0;
};

// False when the image cannot hold the whole entry at `offset`.
inline bool ReadChipTableEntry(const ROMReader& u2, uint64_t offset, ChipTableEntry& entry) {
    return u2.ReadU16(offset, entry.sizeUnits) && u2.ReadU8(offset + 2, entry.slotByte) &&
           u2.ReadU16(offset + 4, entry.checksum);
}
