#pragma once

#include <cstdint>

// Gain factors of the engine's fixed-point volume and level arithmetic.
namespace dsp {

// Start value of the master gain, indexed by volume bits 1 and 0.
inline constexpr uint16_t kMasterAttenuationStart[4] = {15476, 15772, 16075, 16383};

// Master-gain factor (in 1/32768) for each volume bit 2 to 7 that is 0; entries 0 and 1 unused.
inline constexpr uint16_t kMasterAttenuationFactor[8] = {0,     0,     30371, 28149,
                                                         24181, 17844, 9717,  2881};

// Channel-gain factor (in 1/32768) for each channel-level bit that is 0.
inline constexpr uint16_t kLevelAttenuation[8] = {31892, 31039, 29401, 26379,
                                                  21235, 13761, 5778,  1018};

}  // namespace dsp
