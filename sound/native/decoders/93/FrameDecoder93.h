// Frame decoder of the 1993 band format (operating-system version 1.0b, and 1.0a streams whose
// header has bit 7 of byte 0 clear): reads one compressed frame through a channel's bit reader and
// mixes its spectral values, scaled per band and by the channel's gain, into the accumulator.
//
// Each band carries a bit count and fixed-width values that a per-frame predictor turns into
// spectral values; type-1 streams code the bit counts as changes against the previous frame.
#pragma once

#include <cstdint>

#include "native/dsp/BitReader.h"

namespace dsp {

// A header byte whose low seven bits are all set ends the band list.
constexpr uint8_t kEndOfBands93 = 0x7F;

// Reads one type-1 allocation code and returns the change of the band's bit count (-16 to 15);
// half of the codes also toggle `predictorState` between 0 and a non-zero state.
int ReadAllocationDelta93(BitReader& reader, int& predictorState);

// header: the stream's 16 per-band bytes (end-of-bands bytes where the stream's chip ends).
// bandState: the 16 bit counts of a type-1 stream, carried from frame to frame and updated here.
// gain: the channel's gain for this frame. accumulator: 512 elements, of which positions 1 up
// receive the values; element 1's contribution then moves into element 0. Returns false when a
// type-1 band's values would be wider than the bit reader's widest field: the rest of the frame
// can't be found, so nothing more is added and the channel must stop.
bool DecodeFrame93(BitReader& reader, const uint8_t* header, uint16_t* bandState, uint16_t gain,
                   int16_t* accumulator);

}  // namespace dsp
