// Inverse transform of the 94x format: a fixed-point inverse real FFT of 256 points that turns
// the spectral accumulator into one frame of 240 samples plus the 16-sample overlap history.
#pragma once

#include <cstdint>

namespace dsp {

// accumulator: 512 elements, of which 0 to 257 are read and used as work space. output: 240
// samples. history: the 16 overlap samples, used and renewed. shift: the gain normalisation's
// shift, by which the result is scaled down: the engine passes 0 to 8, and the transform clamps
// any value to 0 to 15.
void InverseTransform94x(int16_t* accumulator, int16_t* output, int16_t* history, int shift);

// The forms it chooses from, the widest that the processor runs first; each gives the same bits.
// Plain C++, one value at a time: compiled in every build, the yardstick of the others.
void InverseTransform94xPlain(int16_t* accumulator, int16_t* output, int16_t* history, int shift);
// Eight lanes (SSE2), sixteen lanes (AVX2, x86 outside Windows) and thirty-two lanes (AVX-512
// with word instructions, x86-64 outside Windows), the wider two checked at run time: each
// returns false, doing nothing, where it is not available.
bool InverseTransform94xSse2(int16_t* accumulator, int16_t* output, int16_t* history, int shift);
bool InverseTransform94xAvx2(int16_t* accumulator, int16_t* output, int16_t* history, int shift);
bool InverseTransform94xAvx512(int16_t* accumulator, int16_t* output, int16_t* history,
                               int shift);

}  // namespace dsp
