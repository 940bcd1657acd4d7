#pragma once

#include <cstdint>
#include <vector>

#include "native/engine/DCSDecoderNative.h"

// A frame decoder for engine tests: records what the frame loop hands it, consumes one byte
// per frame and leaves marks in the channel state, so that priming and rewinds show.
class FakeFrameDecoder : public DCSDecoderNative::DecoderImpl {
public:
    struct Call {
        int channel;  // -1 for a channel record that is not one of the engine's
        uint16_t frameGain;
        uint8_t header0;
        uint16_t bandState0;
        const uint8_t* position;
        int32_t bitCount;
    };

    explicit FakeFrameDecoder(DCSDecoderNative* owner) : DecoderImpl(owner) {}

    // Makes an engine use a fresh fake; returns it (the engine owns it).
    static FakeFrameDecoder* InstallInto(DCSDecoderNative& engine);

    void DecodeFrame(ChannelState& channel, int16_t* accumulator) override;
    // Writes accumulator[0] to every sample, so a test sees what the channels added.
    void InverseTransform(int shift) override;

    std::vector<Call> calls;
    std::vector<int> shifts;
    // Channels whose next decode raises the stop request.
    uint32_t stopMask = 0;
    // Every decode raises the stop request.
    bool stopEveryFrame = false;
};
