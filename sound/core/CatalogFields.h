#pragma once

#include <cstdint>

// Fields of the U2 catalog, as byte offsets from the catalog's start. All are big-endian.
namespace CatalogFields {

constexpr uint64_t kTrackIndex = 0x40;  // 24 bits: U2 byte offset of the track index
constexpr uint64_t kDirectory = 0x43;   // 24 bits: the indirect-table directory
constexpr uint64_t kTrackCount = 0x46;  // 16 bits: entries of the track index

// The track index and the indirect-table directory hold 24-bit ROM addresses, one entry of 3
// bytes each; an entry whose first byte is 0xFF is empty. An indirect table holds 16-bit track
// numbers.
constexpr uint64_t kAddressEntrySize = 3;
constexpr uint8_t kEmptyEntry = 0xFF;
constexpr uint64_t kTrackNumberSize = 2;

}  // namespace CatalogFields
