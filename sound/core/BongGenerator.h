#pragma once

#include <cstdint>

// The boot tone: a decaying square wave. Its polarity carries over from tone to tone and from
// boot to boot, so Reset leaves it alone.
class BongGenerator {
public:
    void Reset();
    int16_t NextSample();

    int32_t decayCounter = 0;       // steps since the last amplitude decay
    int32_t halfPeriodCounter = 0;  // steps since the last polarity flip
    uint16_t amplitude = 0;
    int32_t polarity = -1;  // +1 or -1
};
