#pragma once

#include <cstdint>

#include "native/engine/DCSDecoderNative.h"

// Frame decoder and inverse transform of the 94x stream format, the format of every operating
// system from 1.01 on.
class DCSDecoderNative::DecoderImpl94x : public DCSDecoderNative::DecoderImpl {
public:
    using DecoderImpl::DecoderImpl;

    // Reads the channel's next frame and mixes it into the accumulator; raises the channel's stop
    // request on data it cannot use.
    void DecodeFrame(ChannelState& channel, int16_t* accumulator) override;
    void InverseTransform(int shift) override;
};
