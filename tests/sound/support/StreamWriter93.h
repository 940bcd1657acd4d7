// Builds streams of the 1993 formats for tests: the band format's allocation codes and the
// vector-quantised format's codebook-choice and exponent codes, written with
// testsupport::BitWriter, and the stream container around the frame bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "support/StreamWriter94x.h"

namespace testsupport {

// The 16 header bytes of a band-format stream: the given bytes, then end-of-list bytes (0x7F).
std::vector<uint8_t> BandHeader93(std::initializer_list<uint8_t> bands);

// Frame count (big-endian), the header bytes (16, or 1 for a vector-quantised stream), the frame
// bits and `padding` zero bytes.
std::vector<uint8_t> Stream93(uint16_t frameCount, const std::vector<uint8_t>& header,
                              const BitWriter& frames, size_t padding = 8);

// Header byte of a vector-quantised stream with codebook-choice sub-table t and `bands` bands.
inline uint8_t VqHeader93a(int t, int bands) {
    return static_cast<uint8_t>(0x80 | (t << 5) | bands);
}

// Code of a type-1 bit-count change: -15 to 14 without a predictor toggle, -16 to 15 with one.
void PutAllocationDelta93(BitWriter& out, int delta, bool toggle = false);

// Codebook choice of a vector-quantised band in sub-table `subTable`: `indexBits` 1 to 9,
// kSkip or kEnd.
constexpr int kSkipBand93a = 0;
constexpr int kEndOfFrame93a = -1;
void PutBandCode93a(BitWriter& out, int subTable, int indexBits);

// Exponent change 0 to 53 of a vector-quantised band.
void PutExponentChange93a(BitWriter& out, int change);

}  // namespace testsupport
