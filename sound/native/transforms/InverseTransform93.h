// Inverse transform of the 1993 formats: the summed spectrum of 256 accumulator elements becomes
// 256 time samples, of which 240 are output after the overlap crossfade. Its butterflies wrap
// modulo 2^16 and never saturate.
#pragma once

#include <cstdint>

namespace dsp {

// Signed magnitude of the mean pair: the sign of x0 and approximately sqrt(x0^2 + x1^2), computed
// with the signal processor's normalise, polynomial and shift steps (wraps for very large pairs).
int16_t MeanMagnitude93(int16_t x0, int16_t x1);

// accumulator: 512 elements; 0 to 255 are read, all 512 are overwritten as work space.
// output: 240 samples. history: the 16 overlap samples, read and renewed. shift: the arithmetic
// right shift applied to every time sample: the engine passes 0 to 8, and the transform clamps
// any value to 0 to 15.
void InverseTransform93(int16_t* accumulator, int16_t* output, int16_t* history, int shift);

}  // namespace dsp
