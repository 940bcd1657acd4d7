#pragma once

#include <cstdint>

#include "native/engine/DCSDecoderNative.h"

// Frame decoder and inverse transform of the 1993 band format (operating-system version 1.0b):
// the engine's adapter over the stage functions of FrameDecoder93 and InverseTransform93.
class DCSDecoderNative::DecoderImpl93 : public DCSDecoderNative::DecoderImpl {
public:
    using DecoderImpl::DecoderImpl;

    // Decodes the channel's next frame and mixes it into the accumulator. Raises the channel's
    // stop request only for a type-1 band whose values would be wider than 24 bits.
    void DecodeFrame(ChannelState& channel, int16_t* accumulator) override;
    // Turns the owner's accumulator into 240 output samples, scaled down by `shift`.
    void InverseTransform(int shift) override;

    // Reads one type-1 allocation code from the channel's stream and returns the change of the
    // band's bit count (-16 to 15); half of the codes also toggle `predictorState` between 0 and
    // a non-zero state.
    int DecodeAllocationDelta(ChannelState& channel, int& predictorState);
};
