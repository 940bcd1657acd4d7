#include "support/FakeFrameDecoder.h"

#include <algorithm>
#include <memory>

FakeFrameDecoder* FakeFrameDecoder::InstallInto(DCSDecoderNative& engine) {
    auto fake = std::make_unique<FakeFrameDecoder>(&engine);
    FakeFrameDecoder* raw = fake.get();
    // The engine takes ownership; the returned pointer stays usable only while the engine keeps
    // this decoder.
    engine.decoderImpl = std::move(fake);
    return raw;
}

void FakeFrameDecoder::DecodeFrame(ChannelState& channel, int16_t* accumulator) {
    // The loop has no break, so a channel matching none of the eight keeps index -1.
    int index = -1;  // a channel record outside the engine's eight, such as a scratch channel
    for (int k = 0; k < DCSDecoderNative::kChannels; ++k) {
        if (&channel == &owner->channels[k]) {
            index = k;
        }
    }
    calls.push_back(Call{index, channel.frameGain, channel.header[0], channel.bandState[0],
                         channel.currentFrame.data, channel.bitCount});
    channel.currentFrame.data += 1;
    channel.bandState[0] = 7;
    channel.bitBuffer = 0xFFFFFFFFu;
    channel.bitCount = 5;
    // Channel 2 adds 300, channel 0 adds 100, and a scratch channel (index -1) adds 0.
    accumulator[0] = static_cast<int16_t>(accumulator[0] + 100 * (index + 1));
    // A stopMask bit fires once: it is cleared when it raises the stop.
    if (index >= 0 && (stopMask & (1u << index)) != 0) {
        channel.stopRequest = 1;
        stopMask &= ~(1u << index);
    }
    if (stopEveryFrame) {
        channel.stopRequest = 1;
    }
}

void FakeFrameDecoder::InverseTransform(int shift) {
    shifts.push_back(shift);
    std::fill(std::begin(owner->outputFrame), std::end(owner->outputFrame), owner->accumulator[0]);
}
