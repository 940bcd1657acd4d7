// Frame decoder of the 1993 vector-quantised format (operating-system version 1.0a streams whose
// one-byte header has bit 7 set): each band picks a codebook of value pairs and an exponent coded
// as a change against the previous band, then names one pair for each pair of positions.
#pragma once

#include <cstdint>

#include "native/dsp/BitReader.h"

namespace dsp {

// Header byte 0: bit 7 marks the vector-quantised format, bits 5 and 6 pick the sub-table of the
// codebook choice, bits 0 to 4 give the bands of every frame.
constexpr uint8_t kVectorFormatBit93a = 0x80;

constexpr bool IsVectorFormat93a(uint8_t headerByte) {
    return (headerByte & kVectorFormatBit93a) != 0;
}

// Bands that a frame decodes: the header's count, of which only the 18 that have a size and a
// position count; a frame announcing more ends after band 17.
int VqBandCount93a(uint8_t headerByte);

// header: the stream's one header byte. gain: the channel's gain for this frame. accumulator:
// positions 0 to 253 receive the values; there is no fold of element 1 in this format.
void DecodeFrame93a(BitReader& reader, uint8_t headerByte, uint16_t gain, int16_t* accumulator);

}  // namespace dsp
