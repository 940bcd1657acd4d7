#pragma once

#include <cstdint>

// Fields of the U2 catalog, as byte offsets from the catalog's start. All are big-endian.
namespace CatalogFields {

constexpr uint64_t kTrackIndex = 0x40;  // 24 bits: U2 byte offset of the track index
constexpr uint64_t kDirectory = 0x43;   // 24 bits: the indirect-table directory
constexpr uint64_t kTrackCount = 0x46;  // 16 bits: entries of the track index

}  // namespace CatalogFields
