#pragma once

#include <cstdint>

#include "native/decoders/93/DecoderImpl93.h"

// Frame decoder of operating-system version 1.0a. A stream whose header has bit 7 of byte 0 set
// is in the vector-quantised format: each band picks a codebook of value pairs and an exponent
// coded as a change against the previous band, then names one pair for each pair of positions.
// Other streams are in the band format of version 1.0b. The transform is 1.0b's.
class DCSDecoderNative::DecoderImpl93a : public DCSDecoderNative::DecoderImpl93 {
public:
    using DecoderImpl93::DecoderImpl93;

    void DecodeFrame(ChannelState& channel, int16_t* accumulator) override;
};
