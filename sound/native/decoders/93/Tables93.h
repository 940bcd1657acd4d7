// Constant tables of the 1993 band format (operating-system version 1.0b, and 1.0a streams whose
// header has bit 7 of byte 0 clear).
#pragma once

#include <cstdint>

namespace dsp {

// New predictor state, indexed by the state bit read and the current state (0 plain, 1 running
// sum, 2 second order).
extern const uint16_t PredictorStateTable93[2][3];

// Code tree of the type-1 bit-count changes. An inner node holds the entry for bit 0 in bits 0 to
// 7 and the entry for bit 1 in bits 8 to 15; a leaf has bit 15 set and its symbol (0 to 61) in
// bits 0 to 5. The walk starts from entry 0.
constexpr int kAllocationDeltaTable93Size = 123;
extern const uint32_t AllocationDeltaTable93[kAllocationDeltaTable93Size];

}  // namespace dsp
