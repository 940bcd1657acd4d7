// Constant tables shared by the frame decoders, the inverse transforms and the gain code.
#pragma once

#include <cstdint>

namespace dsp {

// round(32768 * 2^(k/4)), k = 0 to 3: the mantissas of the band scales.
extern const uint16_t ScaleMantissas[4];

// Window of the 16-sample overlap crossfade; values above 32767 are multipliers just above 1.0.
extern const uint16_t CrossfadeWindow[16];

// Combined twiddle table: entries 0 to 127 are NegSinTable, 128 to 255 NegCosTable, both indexed
// by a 7-bit group number whose bits are reversed to give the angle pi * r / 128.
extern const int16_t TwiddleTable[256];
inline const int16_t* const NegSinTable = TwiddleTable;
inline const int16_t* const NegCosTable = TwiddleTable + 128;

// Entry i is i with its 9 low bits reversed.
extern const int32_t BitReverse512[512];

}  // namespace dsp
