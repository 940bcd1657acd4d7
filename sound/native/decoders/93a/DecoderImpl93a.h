#pragma once

#include <cstdint>

#include "native/decoders/93/DecoderImpl93.h"

// Frame decoder of operating-system version 1.0a: the engine's adapter over FrameDecoder93a for
// streams in the vector-quantised format (bit 7 of header byte 0 set), and over the band format of
// version 1.0b for the others. The transform is 1.0b's.
class DCSDecoderNative::DecoderImpl93a : public DCSDecoderNative::DecoderImpl93 {
public:
    using DecoderImpl93::DecoderImpl93;

    void DecodeFrame(ChannelState& channel, int16_t* accumulator) override;
};
