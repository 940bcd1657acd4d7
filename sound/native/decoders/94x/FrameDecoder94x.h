// Frame decoder of the 94x format: reads one compressed frame through a channel's bit reader and
// mixes its spectral coefficients, scaled per band and by the channel's gain, into the
// accumulator.
#pragma once

#include <cstdint>

#include "native/dsp/BitReader.h"

namespace dsp {

// header: the stream's 16 per-band bytes. bandState: the 16 band states carried from frame to
// frame, updated here. gain: the channel's gain for this frame. accumulator: elements 0 to 255
// receive the coefficients. Returns false when the frame held data that it cannot use (the
// channel must stop); the frame's bits are read to its end all the same.
bool DecodeFrame94x(BitReader& reader, const uint8_t* header, uint16_t* bandState, uint16_t gain,
                    int16_t* accumulator);

}  // namespace dsp
