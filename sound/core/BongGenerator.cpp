#include "core/BongGenerator.h"

namespace {

// Increment that wraps instead of overflowing, whatever a caller stored in the counter.
int32_t WrapIncrement(int32_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
}

}  // namespace

void BongGenerator::Reset() {
    decayCounter = 0;
    halfPeriodCounter = 0;
    amplitude = 0x0FFF;
}

int16_t BongGenerator::NextSample() {
    const int32_t decay = decayCounter;
    decayCounter = WrapIncrement(decay);
    if (decay >= 31) {
        // Amplitude times 0xFF00 / 65536, computed unsigned on 32 bits.
        amplitude = static_cast<uint16_t>((static_cast<uint32_t>(amplitude) * 0xFF00u) >> 16);
        decayCounter = 0;
    }
    const int32_t half = halfPeriodCounter;
    halfPeriodCounter = WrapIncrement(half);
    if (half >= 80) {
        polarity = static_cast<int32_t>(0u - static_cast<uint32_t>(polarity));
        halfPeriodCounter = 0;
    }
    // Low 16 bits of polarity x amplitude, taken as a signed sample.
    return static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint32_t>(polarity) * static_cast<uint32_t>(amplitude)));
}
