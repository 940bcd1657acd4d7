// Constant tables of the 94x frame decoder.
#pragma once

#include <cstdint>

namespace dsp {

// Coefficients per band, bands 0 to 15 (255 in all).
extern const int32_t BandWidths94x[16];

// Scale-index offsets for bands 0 to 2 of type-1 frames, indexed by band state. Table 0 serves
// streams whose header bytes 1 and 2 both have bit 7 clear, table 1 all others.
extern const uint16_t ScaleOffsets94x[2][16];

// {bit count, scale-index offset} of a type-1 band, by band group (bands 0-2, 3-5, 6-15) and state.
struct AllocationPair94x {
    int32_t bitCount;
    int32_t exponentOffset;
};
extern const AllocationPair94x AllocationPairs94x[3][16];

// Prefix-code tree of the per-band allocation deltas. Bit 15 clear: inner node whose value is the
// distance to its 1-child (the 0-child is the next entry); bit 15 set: leaf, symbol in bits 0-7.
extern const uint16_t AllocationTree94x[64];
constexpr int kAllocationSymbolBias94x = 46;  // symbol 46 is a delta of 0

// Bits peeked for a coefficient code, by bit count 1 to 6 (entry 0 unused).
inline constexpr int32_t PeekWidths94x[7] = {0, 2, 3, 5, 7, 8, 9};

// Direct-lookup coefficient code tables, by bit count 1 to 6 (entry 0 null), each of
// 2^PeekWidths94x[c] entries: bits 8-15 code length; bit 7 set marks the two-zeros code;
// otherwise bits 0-6 hold the value plus 2^(c-1).
extern const uint16_t* const CoefficientTables94x[7];
constexpr uint16_t kTwoZerosFlag94x = 0x80;

// Widest band state a type-0 frame can use as a bit count (the bit reader's widest field), and
// the number of entries of the tables that type-1 band states index.
constexpr int kMaxBitCount94x = 24;
constexpr int kBandStates94x = 16;

}  // namespace dsp
