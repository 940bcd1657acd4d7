#include "support/FakeFrameDecoder.h"

#include <algorithm>
#include <memory>

FakeFrameDecoder* FakeFrameDecoder::InstallInto(DCSDecoderNative& engine) {
    auto fake = std::make_unique<FakeFrameDecoder>(&engine);
    FakeFrameDecoder* raw = fake.get();
    engine.decoderImpl = std::move(fake);
    return raw;
}

void FakeFrameDecoder::DecodeFrame(ChannelState& channel, int16_t* accumulator) {
    const int index = static_cast<int>(&channel - owner->channels);
    calls.push_back(Call{index, channel.frameGain, channel.header[0], channel.bandState[0],
                         channel.currentFrame.data, channel.bitCount});
    channel.currentFrame.data += 1;
    channel.bandState[0] = 7;
    channel.bitBuffer = 0xFFFFFFFFu;
    channel.bitCount = 5;
    accumulator[0] = static_cast<int16_t>(accumulator[0] + 100 * (index + 1));
    if ((stopMask & (1u << index)) != 0) {
        channel.stopRequest = 1;
        stopMask &= ~(1u << index);
    }
}

void FakeFrameDecoder::InverseTransform(int shift) {
    shifts.push_back(shift);
    std::fill(std::begin(owner->outputFrame), std::end(owner->outputFrame), owner->accumulator[0]);
}
